#include "world.hpp"

#include <optional>
#include <string>
#include <utility>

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

// ---- People, quests and rankings ----

// ---- Staff and editing ----

namespace {

// Catalogue ids: "ca7a" then the kind (1 items, 2 monsters, 3 shops) and the record's number.
template <class Id>
Id catalogue_id(std::uint8_t kind, std::uint8_t n) {
  Id id;
  id.bytes = {0xca, 0x7a, kind, n, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0, 0, 0, 0, 0, n};
  return id;
}

game_core::ids::SpellId spark_spell() {
  game_core::ids::SpellId id;
  id.bytes = {0x5b, 0xe1, 0x10, 0x01, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0, 0, 0, 0, 0, 1};
  return id;
}

template <class List, class Id>
Id named(const List& list, std::string_view name) {
  for (const auto& [id, record, revision] : list)
    if (record.name == name) return id;
  return Id{};
}

}  // namespace

game_core::ids::GroupId field_group() {
  game_core::ids::GroupId id;
  id.bytes = {0x96, 0x0f, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0, 0, 0, 0, 0, 1};
  return id;
}

game_core::ids::GroupId far_group() {
  game_core::ids::GroupId id;
  id.bytes = {0x96, 0x0f, 0x00, 0x02, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0, 0, 0, 0, 0, 2};
  return id;
}

std::vector<game_core::ids::GroupId> map_groups(protocol::Role role) {
  if (role > protocol::Role::Mapper) return {field_group(), far_group()};
  if (role == protocol::Role::Mapper) return {field_group()};
  return {};
}

std::vector<protocol::StaffBan> bans() {
  return {
      {{"Grimwald"}, "grimwald", "botting on the field", "for good", "Admin Orla"},
      {{}, "spam4sale", "advertising", "until 2027-03-01", "Moderator Ilse"},
  };
}

protocol::Records catalogue() {
  using game_core::ids::ItemId;
  using game_core::ids::NpcId;
  using game_core::ids::ShopId;
  using game_core::item::Item;
  using game_core::item::ItemKind;
  namespace effect = game_core::effect;
  protocol::Records records;

  const auto item = [](std::string name, std::string description, std::uint16_t picture,
                       std::uint32_t price, ItemKind kind) {
    Item i;
    i.name = std::move(name);
    i.description = std::move(description);
    i.picture = picture;
    i.price = price;
    i.kind = std::move(kind);
    return i;
  };
  const ItemId gold = catalogue_id<ItemId>(1, 1), sword = catalogue_id<ItemId>(1, 2),
               cap = catalogue_id<ItemId>(1, 3), potion = catalogue_id<ItemId>(1, 4),
               scroll = catalogue_id<ItemId>(1, 5), axe = catalogue_id<ItemId>(1, 6);
  Item old_axe = item("Old axe", "Blunt with age.", 6, 12, ItemKind::Weapon{3, 1200, 20});
  old_axe.retired = true;
  records.items = {
      {gold, item("Gold coin", "The field's money.", 0, 1, ItemKind::Currency{}), 1},
      {sword, item("Wooden sword", "A first blade.", 1, 30, ItemKind::Weapon{4, 900, 60}), 1},
      {cap, item("Leather cap", "Keeps the rain off.", 2, 20, ItemKind::Helmet{1, 40}), 1},
      {potion,
       item("Red potion", "Gives 20 hit points back.", 3, 5,
            ItemKind::Consumable{{effect::Effect::Heals{effect::Vital::HP, 20}}, 0}),
       1},
      {scroll, item("Scroll of Spark", "Teaches Spark.", 4, 40, ItemKind::SpellScroll{spark_spell()}), 1},
      {axe, old_axe, 1},
  };

  const ShopId shop = catalogue_id<ShopId>(3, 1);
  game_core::shop::Shop field_shop;
  field_shop.name = "Field shop";
  field_shop.buys_at = 50;
  field_shop.pays_in = gold;
  field_shop.entries = {{sword, 1, gold, 30}, {cap, 1, gold, 20}, {potion, 1, gold, 5}};
  records.shops = {{shop, field_shop, 1}};

  game_core::npc::Npc rat;
  rat.name = "Field rat";
  rat.picture = 1;
  rat.level = 1;
  rat.stats = {2, 2, 1, 1, 1};
  rat.full_hp = 12;
  rat.experience = 60;
  rat.behaviour = game_core::npc::Behaviour::FightsBack;
  rat.notices_within = 3;
  rat.attack_every_ms = 1500;
  rat.comes_back_after_s = 30;
  rat.drops = {{potion, 1, 2}};
  rat.says = "Squeak!";
  game_core::npc::Npc trader;
  trader.name = "Hanne the trader";
  trader.picture = 2;
  trader.level = 10;
  trader.full_hp = 100;
  trader.behaviour = game_core::npc::Behaviour::Shopkeeper;
  trader.keeps_shop = shop;
  trader.says = "Fair prices, all of them.";
  records.npcs = {{catalogue_id<NpcId>(2, 1), rat, 1}, {catalogue_id<NpcId>(2, 2), trader, 1}};

  records.classes = {{only_class().id, only_class().name}};
  records.spells = {{spark_spell(), "Spark"}};
  return records;
}

game_core::ids::ItemId item_named(std::string_view name) {
  return named<decltype(protocol::Records::items), game_core::ids::ItemId>(catalogue().items, name);
}
game_core::ids::NpcId npc_named(std::string_view name) {
  return named<decltype(protocol::Records::npcs), game_core::ids::NpcId>(catalogue().npcs, name);
}
game_core::ids::ShopId shop_named(std::string_view name) {
  return named<decltype(protocol::Records::shops), game_core::ids::ShopId>(catalogue().shops, name);
}

protocol::EditorLists editor_lists() {
  const auto package = map_package();
  const auto records = catalogue();
  protocol::EditorLists lists;
  lists.maps = {{package.map.id, package.map.name, package.map.group}};
  for (const auto& [id, npc, revision] : records.npcs) lists.npcs.emplace_back(id, npc.name);
  for (const auto& [id, item, revision] : records.items) lists.items.emplace_back(id, item.name, item.stacks());
  for (const auto& [id, shop, revision] : records.shops) lists.shops.emplace_back(id, shop.name);
  lists.max_players = kMaxPlayers;
  lists.max_width = kMaxWidth;
  lists.max_height = kMaxHeight;
  lists.palette = {{package.map.tile_sheet, {game_core::tile_group::TileGroup{"Field", {{0, 0}}, {}, {}}}}};
  return lists;
}

}  // namespace game_server::world
