#pragma once
// Changes to one map that the editor makes and the server reports, replayed on every copy of
// the map; an edit that breaks a rule is skipped.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/codec.hpp"
#include "game_core/attribute.hpp"
#include "game_core/ids.hpp"
#include "game_core/map.hpp"
#include "game_core/tile.hpp"
#include "game_core/variant.hpp"
#include "game_core/zone.hpp"

namespace game_core::map_edit {

// The map properties that the settings window changes as a whole. The field order differs
// from the map's.
struct MapSettings {
  std::string label;
  std::string name;
  std::optional<std::string> music;
  zone::Zone zone = zone::Zone::Safe;
  std::uint16_t max_players = 0;
  map::Overflow overflow = map::Overflow::Standard;
  map::Edges edges;
  CODEC_FIELDS(label, name, music, zone, max_players, overflow, edges)
  bool operator==(const MapSettings&) const = default;

  static MapSettings of(const map::Map& map);
};

namespace map_edit_cases {
struct SetTile {  // the picture of one cell (absent = empty) and the tile's wall flag
  map::Layer layer = map::Layer::Ground;
  map::TilePos pos;
  std::optional<std::uint16_t> tile;
  bool wall = false;
  CODEC_FIELDS(layer, pos, tile, wall)
  bool operator==(const SetTile&) const = default;
};
struct SetAttribute {  // replaces the special tile at pos (absent = removes it)
  map::TilePos pos;
  std::optional<attribute::AttributeKind> kind;
  CODEC_FIELDS(pos, kind)
  bool operator==(const SetAttribute&) const = default;
};
struct AddMonsterSlot {  // on a fixed tile or (absent) anywhere
  ids::NpcId npc;
  std::optional<map::TilePos> tile;
  CODEC_FIELDS(npc, tile)
  bool operator==(const AddMonsterSlot&) const = default;
};
struct RemoveMonsterSlot {  // the slot at this position of the list, from 0
  std::uint64_t index = 0;
  CODEC_FIELDS(index)
  bool operator==(const RemoveMonsterSlot&) const = default;
};
struct SetSecondFrame {  // sets or (absent) clears the second picture of one cell
  map::Layer layer = map::Layer::Ground;
  map::TilePos pos;
  std::optional<std::uint16_t> tile;
  CODEC_FIELDS(layer, pos, tile)
  bool operator==(const SetSecondFrame&) const = default;
};
struct Settings {
  codec::Box<MapSettings> settings;
  CODEC_FIELDS(settings)
  bool operator==(const Settings&) const = default;
};
struct Resize {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  CODEC_FIELDS(width, height)
  bool operator==(const Resize&) const = default;
};
}  // namespace map_edit_cases

struct MapEdit {
  using SetTile = map_edit_cases::SetTile;
  using SetAttribute = map_edit_cases::SetAttribute;
  using AddMonsterSlot = map_edit_cases::AddMonsterSlot;
  using RemoveMonsterSlot = map_edit_cases::RemoveMonsterSlot;
  using SetSecondFrame = map_edit_cases::SetSecondFrame;
  using Settings = map_edit_cases::Settings;
  using Resize = map_edit_cases::Resize;
  GAME_CORE_VARIANT(MapEdit, SetTile, SetAttribute, AddMonsterSlot, RemoveMonsterSlot,
                    SetSecondFrame, Settings, Resize)

  // Applies the edit in place; true when the map now differs from what it was before, false
  // when the edit was skipped or changed nothing.
  bool apply(map::Map& map) const;

  // The edits that, applied in order, empty a layer's pictures (second = false, keeping every
  // wall flag) or its second pictures (second = true), in tile order.
  static std::vector<MapEdit> clear_layer(const map::Map& map, map::Layer layer, bool second);
};

}  // namespace game_core::map_edit
