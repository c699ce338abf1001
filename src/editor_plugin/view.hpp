#pragma once
// The map on screen: the shown map record with its tile sheet, and the three tile-map layers
// that draw it (open doors and second frames included).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/assets.hpp"
#include "engine/commands.hpp"
#include "engine/system.hpp"
#include "engine/time.hpp"
#include "game_core/map.hpp"
#include "protocol/map_package.hpp"

namespace editor_plugin::view {

using game_core::map::Layer;
using game_core::map::TilePos;
using Picture = std::optional<std::uint16_t>;
// One flag per layer, indexed by Layer.
using LayerFlags = std::array<bool, 3>;

// Marker of the camera that shows the map.
struct MapCamera {};

// Whether a tile sheet path given by the server names a file inside the asset folder: a
// relative path of plain segments (no root, no "..", no ".", no empty segment, no '\', ':' or
// NUL).
bool inside_asset_folder(std::string_view path);

// The spawned layers of one map.
struct DrawnMap {
  // The tile-map entity of Ground, Object and Fringe.
  std::array<engine::Entity, 3> layers{};
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  // The tile entity of map tile (x, y) of each layer at (layer × height + y) × width + x: keyed
  // by map coordinates, not by the flipped tile-map row.
  std::vector<engine::Entity> tiles;

  std::optional<engine::Entity> tile(Layer layer, std::uint16_t x, std::uint16_t y) const;

  // Spawns the three layers with each tile's own picture. A tile size of 0 spawns them unscaled
  // and without a texture (nothing to divide by, nothing to cut from the sheet).
  static DrawnMap spawn(engine::Commands& commands, const game_core::map::Map& map,
                        engine::ImageHandle image, std::uint16_t tile_size);
  // Despawns every tile entity and the three tile-map entities.
  void despawn(engine::Commands& commands);
  // Shows a picture (or nothing) on one tile; does nothing for a tile without an entity.
  void set_tile(engine::Commands& commands, Layer layer, std::uint16_t x, std::uint16_t y,
                Picture tile) const;
};

struct ShownMap {
  std::vector<TilePos> open_doors;  // door tiles drawn open, as last given to show_open_doors
  std::optional<game_core::map::Map> map;
  std::optional<protocol::TileSheet> tile_sheet;
  std::optional<DrawnMap> drawn;
  std::optional<engine::ImageHandle> sheet;  // the sheet image; absent when its path is refused
  std::uint8_t phase = 0;                    // 1 shows second frames
  LayerFlags hidden{};                       // layers hidden by the editor, as last applied
  // The map whose sheet problems were last warned about: a redraw does not warn again.
  std::optional<game_core::ids::MapId> warned;

  // Draws a map with its sheet in place of the one drawn before; forgets the open doors.
  void show(engine::Commands& commands, engine::Assets& assets, game_core::map::Map m,
            protocol::TileSheet s);
  // Nothing drawn, no map and no tile sheet; the image, doors, phase and hidden layers stay.
  void clear(engine::Commands& commands);
  // Redraws the Object tiles whose open state changed; nothing when the list is the same.
  void show_open_doors(engine::Commands& commands, const std::vector<TilePos>& doors);
  // Sets one tile's picture of a layer and the tile's wall flag, and redraws it; false when no
  // map is shown or the tile lies outside it.
  bool set_tile(engine::Commands& commands, Layer layer, std::uint16_t x, std::uint16_t y,
                Picture tile, bool wall);
  // Respawns the layers from the shown map (after a resize); needs the map, the tile sheet and
  // the image. Kept open doors are drawn open again.
  void redraw(engine::Commands& commands);
  // Hides or shows each layer; nothing when the flags are unchanged.
  void hide_layers(engine::Commands& commands, LayerFlags flags);
};

// The picture a tile shows: an open door's open picture on the Object layer, else in phase 1
// its second picture when it has one, else the layer's own picture; none outside the map.
Picture shown_tile(const game_core::map::Map& map, Layer layer, std::uint16_t x, std::uint16_t y,
                   std::uint8_t phase, const std::vector<TilePos>& open_doors);

// Flips the animation phase every 250 ms and redraws the tiles that have a second frame.
void animate_tiles(engine::Res<engine::Time> time, engine::ResMut<ShownMap> shown,
                   engine::Commands& commands);

}  // namespace editor_plugin::view
