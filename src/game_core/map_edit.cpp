#include "game_core/map_edit.hpp"

#include <algorithm>
#include <tuple>

namespace game_core::map_edit {

using map::Map;
using map::TilePos;

MapSettings MapSettings::of(const Map& map) {
  return MapSettings{map.label, map.name, map.music, map.zone, map.max_players, map.overflow,
                     map.edges};
}

namespace {

// Each case tells whether it changed the map without copying it; the answer is the same as
// comparing the whole map before and after.

bool apply_edit(const MapEdit::SetTile& e, Map& map) {
  const auto i = map.index_of(e.pos.x, e.pos.y);
  map::Cells& cells = map.cells(e.layer);
  if (!i || *i >= cells.size() || *i >= map.walls.size()) return false;
  const bool changed = cells[*i] != e.tile || map.walls[*i] != e.wall;
  cells[*i] = e.tile;
  map.walls[*i] = e.wall;
  return changed;
}

bool apply_edit(const MapEdit::SetAttribute& e, Map& map) {
  if (!map.contains(e.pos)) return false;
  auto& list = map.attributes;
  const auto here = [&](const attribute::Attribute& a) { return a.pos == e.pos; };
  const auto matches = std::count_if(list.begin(), list.end(), here);
  if (!e.kind) {
    if (matches == 0) return false;
    std::erase_if(list, here);
    return true;
  }
  // Unchanged only when the one entry at pos is already last and of the same kind.
  if (matches == 1 && list.back().pos == e.pos && list.back().kind == *e.kind) return false;
  std::erase_if(list, here);
  list.push_back(attribute::Attribute{e.pos, *e.kind});
  return true;
}

bool apply_edit(const MapEdit::AddMonsterSlot& e, Map& map) {
  if (e.tile && !map.contains(*e.tile)) return false;
  map.monster_slots.push_back(npc::MonsterSlot{e.npc, e.tile, std::nullopt});
  return true;
}

bool apply_edit(const MapEdit::RemoveMonsterSlot& e, Map& map) {
  if (e.index >= map.monster_slots.size()) return false;
  map.monster_slots.erase(map.monster_slots.begin() + static_cast<std::ptrdiff_t>(e.index));
  return true;
}

bool apply_edit(const MapEdit::SetSecondFrame& e, Map& map) {
  if (!map.contains(e.pos)) return false;
  auto& list = map.second_frames;
  const auto here = [&](const map::SecondFrame& f) { return f.layer == e.layer && f.pos == e.pos; };
  if (!e.tile) {
    // Clearing never re-sorts: the map changed exactly when an entry went.
    return std::erase_if(list, here) > 0;
  }
  // Removing the cell's entries and sorting the list with the new one gives back the same
  // list only when it was the one entry of the cell, with the same picture, in a sorted list.
  const auto key = [](const map::SecondFrame& f) { return std::tuple(f.layer, f.pos.y, f.pos.x); };
  std::size_t matches = 0;
  bool same_tile = false;
  bool sorted = true;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (here(list[i])) {
      ++matches;
      same_tile = list[i].tile == *e.tile;
    }
    if (i > 0 && key(list[i]) < key(list[i - 1])) sorted = false;
  }
  if (matches == 1 && same_tile && sorted) return false;
  map.set_second_frame(e.layer, e.pos, e.tile);
  return true;
}

bool apply_edit(const MapEdit::Settings& e, Map& map) {
  const MapSettings& s = *e.settings;
  if (MapSettings::of(map) == s) return false;
  map.label = s.label;
  map.name = s.name;
  map.music = s.music;
  map.zone = s.zone;
  map.max_players = s.max_players;
  map.overflow = s.overflow;
  map.edges = s.edges;
  return true;
}

std::size_t placed_entries(const Map& map) {
  const auto fixed = std::count_if(map.monster_slots.begin(), map.monster_slots.end(),
                                   [](const npc::MonsterSlot& s) { return s.tile.has_value(); });
  return map.attributes.size() + map.second_frames.size() + static_cast<std::size_t>(fixed);
}

bool apply_edit(const MapEdit::Resize& e, Map& map) {
  const bool same_size = e.width == map.width && e.height == map.height;
  const std::size_t before = placed_entries(map);
  if (!map.resize(e.width, e.height)) return false;
  // At the same size only entries that lay outside the map can have gone.
  return !same_size || placed_entries(map) != before;
}

}  // namespace

bool MapEdit::apply(Map& map) const {
  return std::visit([&map](const auto& e) { return apply_edit(e, map); }, value);
}

std::vector<MapEdit> MapEdit::clear_layer(const Map& map, map::Layer layer, bool second) {
  std::vector<MapEdit> edits;
  if (map.width == 0 || map.height == 0) return edits;
  if (!second) {
    const map::Cells& cells = map.cells(layer);
    for (std::uint16_t y = 0; y < map.height; ++y) {
      for (std::uint16_t x = 0; x < map.width; ++x) {
        const std::size_t i = std::size_t{y} * map.width + x;
        if (i < cells.size() && cells[i]) {
          edits.emplace_back().value.emplace<SetTile>(
              SetTile{layer, TilePos{x, y}, std::nullopt, map.wall(x, y)});
        }
      }
    }
    return edits;
  }
  // The tiles with a second picture in the layer, once each, in tile order.
  std::vector<TilePos> tiles;
  for (const auto& f : map.second_frames) {
    if (f.layer == layer && map.contains(f.pos)) tiles.push_back(f.pos);
  }
  const auto row_major = [](TilePos a, TilePos b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); };
  std::sort(tiles.begin(), tiles.end(), row_major);
  tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
  edits.reserve(tiles.size());
  for (TilePos pos : tiles) {
    edits.emplace_back().value.emplace<SetSecondFrame>(SetSecondFrame{layer, pos, std::nullopt});
  }
  return edits;
}

}  // namespace game_core::map_edit
