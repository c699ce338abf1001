/*
 * Draws a map as three tilemap layers and keeps the drawn entities in step with the map's data.
 * ShownMap holds the map, its sheet and the spawned DrawnMap: show() replaces them all, redraw()
 * respawns the layers from the kept map, and the smaller setters touch only the tiles or layers
 * that changed. Changes to entities are queued as commands, so their order matters. A tile shows
 * its open-door picture first, else its second frame in phase 1, else its plain picture;
 * animate_tiles flips the phase every 250 ms.
 */
#include "editor_plugin/view.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/tilemap.hpp"
#include "engine/transform.hpp"

namespace editor_plugin::view {

namespace tm = engine::tilemap;

namespace {

// Indexed by the layer's number, so the order has to follow the Layer enum.
constexpr float kLayerZ[] = {0.0f, 1.0f, 3.0f};  // Fringe above the figures at 2

bool listed(const std::vector<TilePos>& list, TilePos p) {
  return std::find(list.begin(), list.end(), p) != list.end();
}

// The open picture of a plain door drawn open on the Object layer.
Picture open_door(const game_core::map::Map& map, Layer layer, std::uint16_t x, std::uint16_t y,
                  const std::vector<TilePos>& open_doors) {
  // No value means that the tile has no open picture and the caller falls back to its usual one.
  // That includes a listed position whose special tile is something other than a Door.
  if (layer != Layer::Object || !listed(open_doors, {x, y})) return std::nullopt;
  const auto* attribute = map.attribute_at(x, y);
  if (!attribute) return std::nullopt;
  const auto* door = attribute->kind.get_if<game_core::attribute::AttributeKind::Door>();
  if (!door) return std::nullopt;
  return door->open_tile;
}

engine::Visibility visibility(bool hidden) {
  return hidden ? engine::Visibility::Hidden : engine::Visibility::Inherited;
}

// For layers just spawned: it only hides and cannot show a layer again, which hide_layers() does
// by writing both states.
void apply_hidden(engine::Commands& commands, const DrawnMap& drawn, const LayerFlags& hidden) {
  for (std::size_t i = 0; i < drawn.layers.size(); ++i)
    if (hidden[i]) commands.entity(drawn.layers[i]).insert(visibility(true));
}

}  // namespace

// Accepts a relative path with forward slashes, judged by its text alone without looking at the
// disk. Empty segments are refused, which rules out "/a", "a//b" and "a/", as are "." and "..".
bool inside_asset_folder(std::string_view path) {
  if (path.empty()) return false;
  std::size_t start = 0;
  // The test is <= so that a trailing slash is caught: for "a/" the start moves to 2, the path's
  // size, and one more round finds an empty segment. A path without one ends with the start at
  // size + 1.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    // Backslash and colon are separators and drive marks on Windows, and a zero byte would end the
    // path early in C calls.
    for (char c : segment)
      if (c == '\\' || c == ':' || c == '\0') return false;
    start = end + 1;
  }
  return true;
}

// --- the drawn layers

std::optional<engine::Entity> DrawnMap::tile(Layer layer, std::uint16_t x, std::uint16_t y) const {
  if (x >= width || y >= height) return std::nullopt;
  // Layer by layer, then row by row from the top, the order in which spawn() fills the list. On a
  // 4 × 3 map, layer 2 at (1, 2) is (2 * 3 + 2) * 4 + 1 = 33 of 36.
  const std::size_t at = (std::size_t(layer) * height + y) * width + x;
  // After despawn() the list is empty while width and height remain, so this check is what turns
  // such a lookup into no value.
  if (at >= tiles.size()) return std::nullopt;
  return tiles[at];
}

// The entity ids are known at once, but the components arrive when the commands run. Later changes
// to these tiles must therefore be queued after this call.
DrawnMap DrawnMap::spawn(engine::Commands& commands, const game_core::map::Map& map,
                         engine::ImageHandle image, std::uint16_t tile_size) {
  DrawnMap drawn;
  drawn.width = map.width;
  drawn.height = map.height;
  drawn.tiles.reserve(3 * map.cell_count());
  const tm::TilemapSize size{map.width, map.height};
  const float cell = float(tile_size);
  // Brings every sheet to 32 world units a tile: tiles of 16 pixels are scaled by 2. Size 0 would
  // divide by zero, so it gets scale 1, and the layer gets no image below.
  const float scale = tile_size == 0 ? 1.0f : 32.0f / cell;
  const float last_row = map.height == 0 ? 0.0f : float(map.height - 1);

  for (Layer layer : game_core::map::kLayers) {
    const engine::Entity layer_entity = commands.spawn().id();
    drawn.layers[std::size_t(layer)] = layer_entity;
    tm::TilemapBundle bundle;
    bundle.size = size;
    bundle.tile_size = {cell, cell};
    bundle.grid_size = {cell, cell};
    bundle.texture = {tile_size == 0 ? engine::ImageHandle{} : image};
    bundle.storage = tm::TileStorage(size);
    // Places the centre of the bottom left tile, since the tilemap counts rows upwards. With 3
    // rows the bottom one is at y = -(64 + 16) = -80, which leaves the top row at -16 and the
    // map's top left corner at the origin.
    bundle.transform = {{16.0f, -(32.0f * last_row + 16.0f), kLayerZ[std::size_t(layer)]},
                        {scale, scale, 1.0f}};

    // The tiles are spawned together and their components go in with one command per layer,
    // a column per component.
    std::vector<engine::Entity> ids = commands.spawn_batch(map.cell_count());
    drawn.tiles.insert(drawn.tiles.end(), ids.begin(), ids.end());
    std::vector<tm::TilePos> positions;
    std::vector<tm::TileTextureIndex> indices;
    std::vector<tm::TileVisible> visible;
    positions.reserve(ids.size());
    indices.reserve(ids.size());
    visible.reserve(ids.size());
    const auto& cells = map.cells(layer);
    for (std::uint16_t y = 0; y < map.height; ++y) {
      for (std::uint16_t x = 0; x < map.width; ++x) {
        const std::size_t i = std::size_t(y) * map.width + x;
        // A layer may hold fewer cells than the map's size asks for; the missing ones count as
        // empty.
        const bool shown = i < cells.size() && cells[i].has_value();
        // Turns the map's rows, counted from the top, into the tilemap's, counted from the bottom:
        // with 4 rows, row 0 becomes 3.
        positions.push_back({x, std::uint32_t(map.height - 1 - y)});
        // Index 0 is only a filler for an empty tile, which the visible flag below keeps from
        // being drawn.
        indices.push_back({shown ? std::uint32_t(*cells[i]) : 0u});
        visible.push_back({shown});
        bundle.storage.set(positions.back(), ids[i]);
      }
    }
    // The columns are moved into the command, which is why the ids were copied to drawn.tiles
    // beforehand. Every column must have one entry per id, in the same order.
    commands.add([layer_entity, bundle = std::move(bundle), ids = std::move(ids),
                  positions = std::move(positions), indices = std::move(indices),
                  visible = std::move(visible)](engine::World& w) mutable {
      const std::size_t n = ids.size();
      w.insert_batch(ids, std::move(positions), std::vector(n, tm::TilemapId{layer_entity}),
                     std::move(indices), std::move(visible),
                     std::vector(n, tm::TileColor{engine::white}), std::vector(n, tm::TileFlip{}));
      std::move(bundle).insert_into(w, layer_entity);
    });
  }
  return drawn;
}

// The layer entities join the tiles so that one batch removes everything. The list is cleared
// because a moved-from vector has no defined content. The layers array keeps its old ids, so
// callers drop or replace the DrawnMap afterwards.
void DrawnMap::despawn(engine::Commands& commands) {
  tiles.insert(tiles.end(), layers.begin(), layers.end());
  commands.despawn_batch(std::move(tiles));
  tiles.clear();
}

// Changes only the entity, not the map. A position outside the drawn map is ignored.
void DrawnMap::set_tile(engine::Commands& commands, Layer layer, std::uint16_t x, std::uint16_t y,
                        Picture picture) const {
  if (auto e = tile(layer, x, y))
    commands.entity(*e).insert(tm::TileTextureIndex{picture.value_or(0)},
                               tm::TileVisible{picture.has_value()});
}

// --- the shown map

Picture shown_tile(const game_core::map::Map& map, Layer layer, std::uint16_t x, std::uint16_t y,
                   std::uint8_t phase, const std::vector<TilePos>& open_doors) {
  if (auto open = open_door(map, layer, x, y, open_doors)) return open;
  if (phase == 1) return map.tile_on_second_frame(layer, x, y);
  return map.tile(layer, x, y);
}

// Takes the map and sheet by value and moves them into place last, because the warnings and
// spawn() still read them.
void ShownMap::show(engine::Commands& commands, engine::Assets& assets, game_core::map::Map m,
                    protocol::TileSheet s) {
  if (drawn) drawn->despawn(commands);
  drawn.reset();
  map.reset();
  tile_sheet.reset();

  std::optional<engine::ImageHandle> image;
  const bool path_ok = inside_asset_folder(s.path);
  if (path_ok) image = assets.load_image(s.path);
  // The id of the map last warned about is kept, so showing the same faulty map again logs nothing
  // new. A usable sheet clears it, and a later problem is logged again.
  if (path_ok && s.tile_size != 0) {
    warned.reset();
  } else if (warned != m.id) {
    warned = m.id;
    if (!path_ok)
      spdlog::warn("map {}: tile sheet path \"{}\" is not a file of the asset folder; drawing no sheet",
                   m.describe(), s.path);
    if (s.tile_size == 0)
      spdlog::warn("map {}: tile sheet \"{}\" has tiles of size 0; drawing its layers without pictures",
                   m.describe(), s.path);
  }

  // Without an image the layers are spawned all the same, with a default handle, so tile and layer
  // changes still have entities to work on.
  drawn = DrawnMap::spawn(commands, m, image.value_or(engine::ImageHandle{}), s.tile_size);
  apply_hidden(commands, *drawn, hidden);
  // spawn() draws plain pictures and closed doors, so phase and open_doors must be reset to match.
  // Otherwise a later call would compare with a state that is not on screen and skip the update.
  phase = 0;
  open_doors.clear();
  map = std::move(m);
  tile_sheet = std::move(s);
  // Has no value when the path was refused, and redraw() then leaves the drawing as it is.
  sheet = image;
}

// Leaves the hidden flags in place, so the next map shown starts with the same layers hidden.
void ShownMap::clear(engine::Commands& commands) {
  if (drawn) drawn->despawn(commands);
  drawn.reset();
  map.reset();
  tile_sheet.reset();
}

void ShownMap::show_open_doors(engine::Commands& commands, const std::vector<TilePos>& doors) {
  if (doors == open_doors) return;
  // Collects the doors found in only one of the two lists: going from {A, B} to {B, C} redraws C
  // and A and leaves B alone.
  std::vector<TilePos> changed;
  for (TilePos p : doors)
    if (!listed(open_doors, p)) changed.push_back(p);
  for (TilePos p : open_doors)
    if (!listed(doors, p)) changed.push_back(p);
  // Stored before drawing because shown_tile() below decides by the new list.
  open_doors = doors;
  if (!map || !drawn) return;
  for (TilePos p : changed)
    drawn->set_tile(commands, Layer::Object, p.x, p.y,
                    shown_tile(*map, Layer::Object, p.x, p.y, phase, open_doors));
}

// Returns false without a map or for a position outside it. The map gets the new plain picture and
// wall, but the tile is drawn with whatever it shows now, so an open door or a second frame stays
// in view.
bool ShownMap::set_tile(engine::Commands& commands, Layer layer, std::uint16_t x, std::uint16_t y,
                        Picture tile, bool wall) {
  if (!map) return false;
  const auto i = map->index_of(x, y);
  if (!i) return false;
  auto& cells = map->cells(layer);
  if (*i < cells.size()) cells[*i] = tile;
  if (*i < map->walls.size()) map->walls[*i] = wall;
  if (drawn) drawn->set_tile(commands, layer, x, y, shown_tile(*map, layer, x, y, phase, open_doors));
  return true;
}

// Needed after changes to the map that did not go through set_tile(). Unlike show(), it keeps the
// open doors. The phase goes back to 0 to match the plain pictures that spawn() draws.
void ShownMap::redraw(engine::Commands& commands) {
  if (!map || !tile_sheet || !sheet) return;
  if (drawn) drawn->despawn(commands);
  drawn = DrawnMap::spawn(commands, *map, *sheet, tile_sheet->tile_size);
  apply_hidden(commands, *drawn, hidden);
  phase = 0;
  // The respawned layers draw every door closed; the kept ones are drawn open again.
  for (TilePos p : open_doors)
    drawn->set_tile(commands, Layer::Object, p.x, p.y,
                    shown_tile(*map, Layer::Object, p.x, p.y, phase, open_doors));
}

void ShownMap::hide_layers(engine::Commands& commands, LayerFlags flags) {
  // Lets a caller pass the flags every frame without queueing commands when nothing changed.
  if (flags == hidden) return;
  // Kept even when nothing is drawn, because show() and redraw() apply the flags to the layers
  // they spawn.
  hidden = flags;
  if (!drawn) return;
  for (std::size_t i = 0; i < drawn->layers.size(); ++i)
    commands.entity(drawn->layers[i]).insert(visibility(hidden[i]));
}

void animate_tiles(engine::Res<engine::Time> time, engine::ResMut<ShownMap> shown_res,
                   engine::Commands& commands) {
  // Whole milliseconds; the small margin keeps a sum of deltas such as 0.249 + 0.001 from
  // falling just short of 250.
  const auto ms = static_cast<std::uint64_t>(std::floor(time->elapsed() * 1000.0 + 1e-6));
  // 0 to 249 ms is phase 0, 250 to 499 is phase 1, and at 500 it is 0 again.
  const auto phase = static_cast<std::uint8_t>((ms / 250) % 2);
  if (phase == shown_res->phase) return;
  ShownMap& shown = *shown_res;
  // Recorded even when no map is drawn, so the work below runs only on a flip.
  shown.phase = phase;
  if (!shown.map || !shown.drawn) return;
  const auto& map = *shown.map;
  // The first entry of a tile is the picture it shows in phase 1; later entries of the same
  // tile are skipped, so a flip is linear in the list.
  std::vector<bool> seen(3 * map.cell_count());
  for (const auto& frame : map.second_frames) {
    const auto i = map.index_of(frame.pos.x, frame.pos.y);
    // An entry for a position outside the map is skipped; it has no cell and would give no usable
    // key.
    if (!i) continue;
    // One flag per tile and layer: on a 6 × 4 map, layer 2 and cell 5 give 2 * 24 + 5 = 53 of 72.
    const std::size_t key = std::size_t(frame.layer) * map.cell_count() + *i;
    if (seen[key]) continue;
    seen[key] = true;
    // Same priority as in shown_tile(): a door drawn open keeps its open picture through both
    // phases.
    Picture picture = open_door(map, frame.layer, frame.pos.x, frame.pos.y, shown.open_doors);
    if (!picture) picture = phase == 1 ? Picture(frame.tile) : map.tile(frame.layer, frame.pos.x, frame.pos.y);
    shown.drawn->set_tile(commands, frame.layer, frame.pos.x, frame.pos.y, picture);
  }
}

}  // namespace editor_plugin::view
