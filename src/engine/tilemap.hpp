#pragma once
// Tile maps: a tile-map entity per layer (its size in tiles, tile and grid size, one atlas
// texture, the storage of its tile entities, a transform and visibility) and one entity per
// tile (cell, tile map, texture index, visibility, colour, flips). Each tile map is drawn with
// the sprites, all its tiles in one batch at the tile map's depth.
//
// Cell (x, y) has its centre at (x × grid.x, y × grid.y) in the tile map's own units, rows
// growing upwards; the tile map's transform places and scales the whole grid. A texture index
// names an atlas cell of `tile_size`, counted row by row from the image's top left.

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "engine/assets.hpp"
#include "engine/commands.hpp"
#include "engine/math.hpp"
#include "engine/renderer.hpp"
#include "engine/transform.hpp"
#include "engine/world.hpp"

namespace engine {
class App;
}

namespace engine::tilemap {

struct TilePos {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  bool operator==(const TilePos&) const = default;
};

struct TilemapSize {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::size_t count() const { return std::size_t(x) * y; }
  bool operator==(const TilemapSize&) const = default;
};

// Pixels of one tile in the texture.
struct TilemapTileSize {
  float x = 0;
  float y = 0;
  bool operator==(const TilemapTileSize&) const = default;
};

// Distance between cell centres, in the tile map's units.
struct TilemapGridSize {
  float x = 0;
  float y = 0;
  bool operator==(const TilemapGridSize&) const = default;
};

enum class TilemapType : std::uint8_t { Square };

struct TilemapTexture {
  ImageHandle image;
  bool operator==(const TilemapTexture&) const = default;
};

// The tile entity of every cell, row by row from cell (0, 0).
class TileStorage {
 public:
  TileStorage() = default;
  explicit TileStorage(TilemapSize size) : size_(size), tiles_(size.count()) {}

  TilemapSize size() const { return size_; }
  std::optional<Entity> get(TilePos pos) const;
  // Ignored for cells outside the map.
  void set(TilePos pos, Entity tile);
  void remove(TilePos pos);
  // Every stored tile entity.
  std::vector<Entity> entities() const;

 private:
  std::optional<std::size_t> index(TilePos pos) const;
  TilemapSize size_;
  std::vector<std::optional<Entity>> tiles_;
};

// The tile map a tile belongs to.
struct TilemapId {
  Entity map;
  bool operator==(const TilemapId&) const = default;
};

struct TileTextureIndex {
  std::uint32_t index = 0;
  bool operator==(const TileTextureIndex&) const = default;
};

struct TileVisible {
  bool visible = true;
  bool operator==(const TileVisible&) const = default;
};

struct TileColor {
  Color color;
  bool operator==(const TileColor&) const = default;
};

// Mirrors the picture across its vertical (x) or horizontal (y) middle.
struct TileFlip {
  bool x = false;
  bool y = false;
  bool operator==(const TileFlip&) const = default;
};

// Everything a tile-map entity carries.
struct TilemapBundle {
  TilemapSize size;
  TilemapTileSize tile_size;
  TilemapGridSize grid_size;
  TilemapType map_type = TilemapType::Square;
  TilemapTexture texture;
  TileStorage storage;
  Transform transform;
  Visibility visibility = Visibility::Inherited;

  // An rvalue bundle moves its parts in, the storage of a whole map's tiles above all; an
  // lvalue one copies them.
  void insert_into(EntityCommands& entity) const&;
  void insert_into(World& world, Entity e) const&;
  void insert_into(EntityCommands& entity) &&;
  void insert_into(World& world, Entity e) &&;
};

// Everything a tile entity carries.
struct TileBundle {
  TilePos position;
  TilemapId tilemap_id;
  TileTextureIndex texture_index;
  TileVisible visible;
  TileColor color;
  TileFlip flip;

  void insert_into(EntityCommands& entity);
  void insert_into(World& world, Entity e);
};

// Tile maps that cannot be drawn (a tile size of 0, or a texture narrower or lower than one
// tile); each is warned about once (a resource).
struct TilemapWarnings {
  std::set<Entity> warned;
};

// The quads of every visible tile map on `layers`: each map's tiles in a row, at the map's depth,
// with the map's texture. Maps that cannot be drawn add nothing.
void extract_tilemaps(World& world, RenderLayers layers, std::vector<Quad>& out);

// Registers tile maps with the sprite drawing.
struct TilemapPlugin {
  void build(App& app);
};

}  // namespace engine::tilemap
