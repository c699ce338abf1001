/*
 * Stores tile entities by cell and turns each visible tile map into textured quads for the sprite
 * renderer. The bundles put the components on map and tile entities; TilemapPlugin adds
 * extract_tilemaps to the view extractors. Extraction then walks from a map's TileStorage to its
 * tile entities, reading the atlas and placement from the map and the cell, picture, colour and
 * flips from the tile. It reads GlobalTransform and InheritedVisibility, so these must be up to
 * date before it runs.
 */
#include "engine/tilemap.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

#include "engine/app.hpp"
#include "engine/scene.hpp"

namespace engine::tilemap {

std::optional<std::size_t> TileStorage::index(TilePos pos) const {
  // Both axes are checked: in a 3 × 2 map, (3, 0) would otherwise become index 3, which is cell
  // (0, 1). A valid cell such as (2, 1) gives 1 × 3 + 2 = 5.
  if (pos.x >= size_.x || pos.y >= size_.y) return std::nullopt;
  return std::size_t(pos.y) * size_.x + pos.x;
}

std::optional<Entity> TileStorage::get(TilePos pos) const {
  auto i = index(pos);
  // An empty cell and a cell outside the map both give nullopt, so callers can't tell them apart.
  return i ? tiles_[*i] : std::nullopt;
}

void TileStorage::set(TilePos pos, Entity tile) {
  if (auto i = index(pos)) tiles_[*i] = tile;
}

void TileStorage::remove(TilePos pos) {
  if (auto i = index(pos)) tiles_[*i].reset();
}

// Empty cells are skipped and the rest keep their row-by-row order, which is also the order of the
// quads.
std::vector<Entity> TileStorage::entities() const {
  std::vector<Entity> out;
  for (const auto& t : tiles_)
    if (t) out.push_back(*t);
  return out;
}

// A copied bundle goes in as a moved copy: one list of parts.
void TilemapBundle::insert_into(EntityCommands& entity) const& { TilemapBundle(*this).insert_into(entity); }

// The temporary copy is an rvalue, so this picks the && overload and doesn't call itself.
void TilemapBundle::insert_into(World& world, Entity e) const& { TilemapBundle(*this).insert_into(world, e); }

void TilemapBundle::insert_into(EntityCommands& entity) && {
  entity.insert(size, tile_size, grid_size, map_type, texture, std::move(storage), transform, visibility);
}

void TilemapBundle::insert_into(World& world, Entity e) && {
  world.insert(e, size, tile_size, grid_size, map_type, texture, std::move(storage), transform, visibility);
}

void TileBundle::insert_into(EntityCommands& entity) {
  entity.insert(position, tilemap_id, texture_index, visible, color, flip);
}

void TileBundle::insert_into(World& world, Entity e) {
  world.insert(e, position, tilemap_id, texture_index, visible, color, flip);
}

namespace {

// Missing components don't hide an entity: without InheritedVisibility it counts as visible, and
// without RenderLayers it is on the default layers.
bool shown(const World& world, Entity e, RenderLayers camera_layers) {
  const InheritedVisibility* vis = world.get<InheritedVisibility>(e);
  if (vis && !vis->visible) return false;
  const RenderLayers* layers = world.get<RenderLayers>(e);
  return (layers ? *layers : RenderLayers{}).intersects(camera_layers);
}

void warn_once(World& world, Entity map, const char* why, TilemapTileSize tile, const Image& image) {
  auto& warnings = world.init_resource<TilemapWarnings>();
  // The key is the map alone, so a map that later fails for a different reason stays silent.
  if (!warnings.warned.insert(map).second) return;
  spdlog::warn("tile map {}v{} is not drawn: {} (tiles of {}x{} in an image of {}x{})", map.index,
               map.generation, why, tile.x, tile.y, image.width, image.height);
}

}  // namespace

void extract_tilemaps(World& world, RenderLayers layers, std::vector<Quad>& out) {
  auto* maps = world.find_storage<TileStorage>();
  const Assets* assets = world.get_resource<Assets>();
  if (!maps || !assets) return;
  std::vector<Entity> entities = maps->entities();
  for (Entity map : entities) {
    const GlobalTransform* at = world.get<GlobalTransform>(map);
    const TilemapTileSize* tile = world.get<TilemapTileSize>(map);
    const TilemapGridSize* grid = world.get<TilemapGridSize>(map);
    const TilemapTexture* texture = world.get<TilemapTexture>(map);
    // This is asked of the map only; a single tile is hidden through its TileVisible.
    if (!at || !tile || !grid || !texture || !shown(world, map, layers)) continue;
    const Image* image = assets->image(texture->image);
    if (!image || image->width <= 0 || image->height <= 0) continue;  // not loaded
    // The negated comparison also turns away NaN, which `<= 0` would let through.
    if (!(tile->x > 0) || !(tile->y > 0)) {
      warn_once(world, map, "its tile size is 0", *tile, *image);
      continue;
    }
    // The cast drops a partial cell at the edge: an image 40 wide with tiles of 16 has 2 columns.
    // The check for 0 below also guards the divisions by `columns`.
    const auto columns = std::uint32_t(float(image->width) / tile->x);
    const auto rows = std::uint32_t(float(image->height) / tile->y);
    if (columns == 0 || rows == 0) {
      warn_once(world, map, "its image is smaller than one tile", *tile, *image);
      continue;
    }
    const float du = tile->x / float(image->width);
    const float dv = tile->y / float(image->height);
    const std::uint32_t key = image_texture_key(texture->image.id);

    for (Entity e : world.get<TileStorage>(map)->entities()) {
      const TilePos* pos = world.get<TilePos>(e);
      const TileTextureIndex* index = world.get<TileTextureIndex>(e);
      if (!pos || !index) continue;
      if (const TileVisible* v = world.get<TileVisible>(e); v && !v->visible) continue;
      // With 2 columns and 2 rows, index 3 is column 1 of row 1, while index 4 gives row 2 and is
      // skipped.
      if (index->index / columns >= rows) continue;  // outside the atlas
      float u0 = float(index->index % columns) * du;
      float v0 = float(index->index / columns) * dv;
      float u1 = u0 + du;
      float v1 = v0 + dv;
      if (const TileFlip* f = world.get<TileFlip>(e)) {
        // Swapping the texture edges mirrors the picture while the quad's corners stay where they
        // are.
        if (f->x) std::swap(u0, u1);
        if (f->y) std::swap(v0, v1);
      }
      const float cx = float(pos->x) * grid->x;
      const float cy = float(pos->y) * grid->y;
      // Only two opposite corners are transformed and the quad is the upright rectangle between
      // them, so a map's transform should move and scale, not rotate.
      Vec3 lo = at->apply({cx - tile->x / 2, cy - tile->y / 2, 0});
      Vec3 hi = at->apply({cx + tile->x / 2, cy + tile->y / 2, 0});
      Quad q = Quad::rect(lo.x, lo.y, hi.x, hi.y);
      // The bottom corners take the bottom of the picture (larger v).
      q.u0 = u0;
      q.v0 = v1;
      q.u1 = u1;
      q.v1 = v0;
      if (const TileColor* c = world.get<TileColor>(e)) q.color = c->color;
      // Every tile takes the map's own depth, which keeps the map together when quads are sorted
      // by z.
      q.z = at->translation.z;
      q.texture = key;
      out.push_back(q);
    }
  }
}

void TilemapPlugin::build(App& app) {
  app.init_resource<TilemapWarnings>();
  auto& extractors = app.world().init_resource<ViewExtractors>();
  // Building the plugin twice must not list the extractor twice, or each tile would be drawn
  // twice.
  if (std::find(extractors.list.begin(), extractors.list.end(), &extract_tilemaps) == extractors.list.end())
    extractors.list.push_back(&extract_tilemaps);
}

}  // namespace engine::tilemap
