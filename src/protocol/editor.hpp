#pragma once
// The map editor's choice lists and limits, and the content editors' catalogue records.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "codec/codec.hpp"
#include "game_core/ids.hpp"
#include "game_core/item.hpp"
#include "game_core/npc.hpp"
#include "game_core/shop.hpp"
#include "game_core/tile_group.hpp"

namespace protocol {

struct EditorLists {
  std::vector<std::tuple<game_core::ids::MapId, std::string, std::optional<game_core::ids::GroupId>>> maps;
  std::vector<std::tuple<game_core::ids::NpcId, std::string>> npcs;
  std::vector<std::tuple<game_core::ids::ItemId, std::string, bool>> items;  // bool: stacks
  std::vector<std::tuple<game_core::ids::ShopId, std::string>> shops;
  // Limits as sent; the editor takes each as at least 1. Players come before width and height.
  std::uint16_t max_players = 0;
  std::uint16_t max_width = 0;
  std::uint16_t max_height = 0;
  std::vector<std::pair<std::string, std::vector<game_core::tile_group::TileGroup>>> palette;
  CODEC_FIELDS(maps, npcs, items, shops, max_players, max_width, max_height, palette)
  bool operator==(const EditorLists&) const = default;
};

struct Records {
  // Each record with its revision.
  std::vector<std::tuple<game_core::ids::ItemId, game_core::item::Item, std::uint32_t>> items;
  std::vector<std::tuple<game_core::ids::NpcId, game_core::npc::Npc, std::uint32_t>> npcs;
  std::vector<std::tuple<game_core::ids::ShopId, game_core::shop::Shop, std::uint32_t>> shops;
  std::vector<std::tuple<game_core::ids::ClassId, std::string>> classes;
  std::vector<std::tuple<game_core::ids::SpellId, std::string>> spells;
  bool may_edit_items = false;
  bool may_edit_npcs = false;
  bool may_edit_shops = false;
  CODEC_FIELDS(items, npcs, shops, classes, spells, may_edit_items, may_edit_npcs, may_edit_shops)
  bool operator==(const Records&) const = default;
};

}  // namespace protocol
