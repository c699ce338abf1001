#include "world.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace game_server::world {

// ---- Classes and maps ----

protocol::ClassInfo only_class() {
  protocol::ClassInfo info;
  info.id.bytes = {0xc1, 0xa5, 0x5e, 0x00, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0, 0, 0, 0, 0, 1};
  info.name = "Wanderer";
  info.description = "Walks the field and talks to everyone.";
  info.looks = {0, 1, 2};
  return info;
}

protocol::MapPackage map_package() {
  protocol::MapPackage package;
  auto& map = package.map;
  map = game_core::map::Map::blank(20, 15);
  map.id.bytes = {0x3a, 0x90, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0, 0, 0, 0, 0, 1};
  map.label = "field";
  map.name = "The Field";
  map.tile_sheet = "field";
  map.max_players = 50;
  map.music = "meadow.wav";
  for (std::uint16_t y = 0; y < map.height; ++y) {
    for (std::uint16_t x = 0; x < map.width; ++x) {
      const std::size_t i = *map.index_of(x, y);
      const bool border = x == 0 || y == 0 || x + 1 == map.width || y + 1 == map.height;
      map.ground[i] = static_cast<std::uint16_t>((x + y) % 2);
      if (border) {
        map.object[i] = 2;
        map.walls[i] = true;
      }
    }
  }
  package.sheet = {"tiles/field.png", 32, 4, 1, 1};
  return package;
}

// ---- Monsters and combat ----

// ---- Items, shops and the bank ----

namespace {

using game_core::item::WornSlot;

// Every item of the world, by name.
const std::array<ItemKind, 10>& item_kinds() {
  static const std::array<ItemKind, 10> kinds{{
      {kGold, "The coin of the realm.", 0, 1},
      {"Short sword", "A plain blade.", 1, 40, WornSlot::Weapon, 40, 100, {2, 0, 0, 1, 0}},
      {"Leather armour", "Stiff and scuffed.", 2, 30, WornSlot::Armour, 50, 60, {0, 2, 0, 0, 0}},
      {"Iron cap", "Keeps the rain off.", 3, 20, WornSlot::Helmet, 40, 40, {0, 1, 0, 0, 0}},
      {"Wooden shield", "Round and light.", 4, 25, WornSlot::Shield, 30, 50, {0, 1, 0, 1, 0}},
      {"Healing potion", "Restores 10 hit points.", 5, 10, {}, 0, 0, {}, 10},
      {"Arrow", "Fletched with goose feathers.", 6, 1},
      {"Guild charter", "Use it to found a guild.", 7, 100, {}, 0, 0, {}, 0, true},
      {"Lucky stone", "Smooth, and warm in the hand.", 8, 5},
      {"Red apple", "Crisp. Restores 2 hit points.", 9, 2, {}, 0, 0, {}, 2},
  }};
  return kinds;
}

}  // namespace

const ItemKind* item_kind(std::string_view name) {
  const auto& kinds = item_kinds();
  const auto it = std::find_if(kinds.begin(), kinds.end(), [&](const ItemKind& k) { return k.name == name; });
  return it == kinds.end() ? nullptr : &*it;
}

protocol::ItemView item(std::string_view name, std::uint32_t count) {
  const ItemKind* kind = item_kind(name);
  protocol::ItemView view;
  view.name = std::string(name);
  view.count = count;
  if (!kind) return view;
  view.description = std::string(kind->description);
  view.picture = kind->picture;
  if (kind->durability != 0) view.durability = protocol::Durability{kind->durability, kind->durability, kind->repair_price};
  return view;
}

namespace {

protocol::ItemView worn_down(std::string_view name, std::uint16_t current) {
  auto view = item(name);
  view.durability->current = current;
  return view;
}

}  // namespace

std::vector<std::optional<protocol::ItemView>> starting_bag() {
  std::vector<std::optional<protocol::ItemView>> bag(kBagSlots);
  bag[0] = item(kGold, 120);
  bag[1] = worn_down("Short sword", 30);
  bag[2] = item("Healing potion", 3);
  bag[3] = item("Arrow", 12);
  bag[4] = item("Guild charter");
  return bag;
}

std::vector<std::pair<WornSlot, protocol::ItemView>> starting_worn() {
  return {{WornSlot::Armour, worn_down("Leather armour", 20)}, {WornSlot::Helmet, worn_down("Iron cap", 35)}};
}

std::vector<std::optional<protocol::ItemView>> starting_bank() {
  std::vector<std::optional<protocol::ItemView>> bank(kBankSlots);
  bank[0] = item(kGold, 500);
  bank[1] = item("Red apple", 4);
  return bank;
}

protocol::ShopView shop() {
  protocol::ShopView view;
  view.name = "General store";
  view.buy_percent = 50;
  view.currency = std::string(kGold);
  view.entries = {{item("Healing potion"), item(kGold, 10)},
                  {item("Arrow", 5), item(kGold, 2)},
                  {item("Wooden shield"), item(kGold, 25)},
                  {item("Red apple"), item(kGold, 0)}};
  return view;
}

protocol::ItemView loose_item() { return item("Lucky stone"); }

// ---- People, quests and rankings ----

std::vector<protocol::MonsterInfo> people() {
  const auto person = [](protocol::MonsterId id, std::string name, std::uint16_t look, game_core::map::TilePos pos,
                         game_core::movement::Direction facing) {
    protocol::MonsterInfo info;
    info.id = id;
    info.name = std::move(name);
    info.look = look;
    info.pos = pos;
    info.facing = facing;
    return info;
  };
  using game_core::movement::Direction;
  return {person(901, "Shopkeeper Tam", 4, kShopTile, Direction::Right),
          person(902, "Banker Ilse", 5, kBankTile, Direction::Left),
          person(903, std::string(kQuestGiver), 6, kQuestGiverTile, Direction::Down)};
}

std::vector<Quest> quests() {
  const auto id = [](std::uint8_t n) {
    game_core::ids::QuestId q;
    q.bytes = {0x9e, 0x57, 0x00, n, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0, 0, 0, 0, 0, n};
    return q;
  };
  Quest rats;
  rats.view.id = id(1);
  rats.view.name = "Rat trouble";
  rats.view.description = "A rat is at my cabbages again. Chase it off for me.";
  rats.view.monster = "Rat";
  rats.view.needed = 1;
  rats.view.experience = 20;
  rats.view.rewards = {item("Healing potion", 2)};
  rats.view.status = game_core::quest::QuestStatus::Available{};
  Quest wolves;
  wolves.view.id = id(2);
  wolves.view.name = "The grey pack";
  wolves.view.description = "Wolves howl beyond the east gate.";
  wolves.view.monster = "Wolf";
  wolves.view.needed = 3;
  wolves.view.experience = 150;
  wolves.view.rewards = {item(kGold, 50)};
  wolves.view.repeatable = true;
  wolves.view.status = game_core::quest::QuestStatus::NeedsLevel{5};
  wolves.level = 5;
  return {rats, wolves};
}

std::vector<protocol::ItemView> scripted_offer() { return {item("Red apple", 3)}; }

std::vector<protocol::Ranking> famous() {
  return {{"Aldra", "Knight", 12},
          {"Brannoc", "Mage", 9},
          {std::string(kScriptedPlayerName), only_class().name, kScriptedLevel},
          {"Wren", only_class().name, 2}};
}

// ---- Staff and editing ----

protocol::EditorLists editor_lists() {
  const auto package = map_package();
  protocol::EditorLists lists;
  lists.maps = {{package.map.id, package.map.name, std::nullopt}};
  lists.max_players = 100;
  lists.max_width = 200;
  lists.max_height = 200;
  lists.palette = {{package.map.tile_sheet, {game_core::tile_group::TileGroup{"Field", {{0, 0}}, {}, {}}}}};
  return lists;
}


}  // namespace game_server::world
