/*
 * Builds the scripted world's content in code and hands it out by value, so a caller may change
 * what it gets without touching anyone else's copy. Maps start as walled grass, then tiles are
 * carved, walled and given attributes in an order that matters, because later steps overwrite
 * earlier ones. Item views come from one constant table searched by name, and bags, bank, shop and
 * quests are put together from them. The catalogue describes much of the same content again as
 * numbered records, whose ids follow from their place in the lists. Ids are made from fixed bytes,
 * so repeated calls agree.
 */
#include "world.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

namespace game_server::world {

// ---- Classes and maps ----

protocol::ClassInfo only_class() {
  protocol::ClassInfo info;
  // Written out rather than generated, so each call gives the same id and the catalogue can list
  // the class under it.
  info.id.bytes = {0xc1, 0xa5, 0x5e, 0x00, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0, 0, 0, 0, 0, 1};
  info.name = "Wanderer";
  info.description = "Walks the field and talks to everyone.";
  info.looks = {0, 1, 2};
  info.start_stats = {5, 5, 5, 5, 5};
  info.casts_spells = true;
  return info;
}

namespace {

using game_core::attribute::Attribute;
using game_core::attribute::AttributeKind;
using game_core::map::Layer;
using game_core::map::Map;
using game_core::map::TilePos;

// The pictures of the field's sheet.
enum Picture : std::uint16_t { kGrass, kGrass2, kStone, kPath, kDoorShut, kDoorOpen, kSignPost, kWater, kRipple };

// The number goes into two of the bytes, the fourth and the last; the rest are the same for all
// maps. Equal numbers give equal ids and different numbers different ones.
game_core::ids::MapId map_id(std::uint8_t n) {
  game_core::ids::MapId id;
  id.bytes = {0x3a, 0x90, 0x00, n, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0, 0, 0, 0, 0, n};
  return id;
}

// A map of chequered grass, walled all round.
Map walled(std::uint16_t width, std::uint16_t height) {
  Map map = Map::blank(width, height);
  for (std::uint16_t y = 0; y < height; ++y) {
    for (std::uint16_t x = 0; x < width; ++x) {
      // The result is dereferenced unchecked, which holds here because both loops stay below the
      // width and height the map was made with.
      const std::size_t i = *map.index_of(x, y);
      // Gives 0 or 1, which are kGrass and kGrass2 only while those two stay first in Picture: (0,
      // 0) gets 0, (1, 0) gets 1 and (1, 1) gets 0 again.
      map.ground[i] = static_cast<std::uint16_t>((x + y) % 2);
      if (x == 0 || y == 0 || x + 1 == width || y + 1 == height) {
        map.object[i] = kStone;
        map.walls[i] = true;
      }
    }
  }
  return map;
}

// The tile must lie on the map, since the index is used unchecked. The ground is left as it was,
// under the stone.
void wall(Map& map, std::uint16_t x, std::uint16_t y) {
  const std::size_t i = *map.index_of(x, y);
  map.object[i] = kStone;
  map.walls[i] = true;
}

// Undoes wall(): clears the object and the block, but also repaints the ground, so the chequered
// grass is lost unless the caller passes a grass picture. The tile must lie on the map.
void open(Map& map, std::uint16_t x, std::uint16_t y, std::uint16_t ground = kPath) {
  const std::size_t i = *map.index_of(x, y);
  map.object[i] = std::nullopt;
  map.walls[i] = false;
  map.ground[i] = ground;
}

// Adds the attribute and nothing else. The tile's picture and whether it blocks are left alone, so
// callers set those separately, and a second attribute for the same tile would be added beside the
// first.
void special(Map& map, TilePos pos, AttributeKind kind) { map.attributes.push_back(Attribute{pos, std::move(kind)}); }

// A walled map of the field's sheet, for up to 50 players.
protocol::MapPackage walled_package(std::uint16_t width, std::uint16_t height, game_core::ids::MapId id,
                                    std::string label, std::string name, game_core::ids::GroupId group,
                                    std::string music) {
  protocol::MapPackage package;
  auto& map = package.map;
  // Replaces the whole map, so it has to come before the fields below are set; afterwards it would
  // wipe them.
  map = walled(width, height);
  map.id = id;
  map.label = std::move(label);
  map.name = std::move(name);
  map.tile_sheet = "field";
  map.group = group;
  map.max_players = 50;
  map.music = std::move(music);
  package.sheet = {"tiles/field.png", 32, 9, 1, 1};
  return package;
}

}  // namespace

// Having the ids apart from the packages lets the two maps point at each other without either
// being built first.
game_core::ids::MapId field_id() { return map_id(1); }
game_core::ids::MapId meadow_id() { return map_id(2); }

protocol::MapPackage map_package() {
  auto package = walled_package(20, 15, field_id(), "field", "The Field", field_group(), "meadow.wav");
  auto& map = package.map;
  // Only names the neighbour. The border is still solid until tiles on it are opened below.
  map.edges.right = meadow_id();
  // The way east: a path to the gap in the right-hand wall.
  for (std::uint16_t x = 12; x < 20; ++x) open(map, x, 7);
  // Together with the path's last tile at (19, 7) this makes a gap three tiles high. The grass
  // pictures are passed because the default would lay path here too.
  open(map, 19, 6, kGrass);
  open(map, 19, 8, kGrass2);
  // The hut, with its door in the middle of its front wall.
  for (std::uint16_t y = 1; y <= 4; ++y) {
    // The side walls start at y 1 because the map's own border at y 0 serves as the back wall.
    wall(map, 13, y);
    wall(map, 17, y);
  }
  for (std::uint16_t x = 14; x <= 16; ++x) {
    wall(map, x, 4);
    // These tiles are not walls; opening them serves to lay path as the hut's floor, at x 14 to 16
    // and y 1 to 3.
    for (std::uint16_t y = 1; y <= 3; ++y) open(map, x, y);
  }
  // Has to follow the loop above, which walls the whole front including the door's tile. The shut
  // picture comes after it in turn, because open() clears the object.
  open(map, kDoor.x, kDoor.y);
  map.object[*map.index_of(kDoor.x, kDoor.y)] = kDoorShut;
  // The attribute carries the open picture, while the object layer holds the shut one.
  special(map, kDoor, AttributeKind::Door{kDoorOpen});
  // The sign post stands in the way; it is read facing it.
  map.object[*map.index_of(kSign.x, kSign.y)] = kSignPost;
  // Set by hand instead of through wall(), which would draw stone over the post.
  map.walls[*map.index_of(kSign.x, kSign.y)] = true;
  special(map, kSign, AttributeKind::Sign{std::string(kSignText)});
  // This tile, the trap and the warp get no picture of their own, so on the map they look like
  // plain grass.
  special(map, kHeal, AttributeKind::Heal{game_core::effect::Vital::HP, 10});
  special(map, kTrap, AttributeKind::Trap{4});
  // The arrival tile belongs to the meadow's map, not this one, and must stay clear of walls
  // there.
  special(map, kWarp, AttributeKind::Warp{meadow_id(), kMeadowArrival});
  // A pond whose water ripples.
  for (std::uint16_t y = 12; y <= 13; ++y) {
    for (std::uint16_t x = 16; x <= 18; ++x) {
      const std::size_t i = *map.index_of(x, y);
      map.ground[i] = kWater;
      // The water blocks without an object on it, so its ground picture stays in view.
      map.walls[i] = true;
      map.set_second_frame(Layer::Ground, {x, y}, kRipple);
    }
  }
  return package;
}

protocol::MapPackage meadow_package() {
  auto package = walled_package(16, 12, meadow_id(), "meadow", "The Meadow", far_group(), "cave.wav");
  auto& map = package.map;
  map.zone = game_core::zone::Zone::Regular;
  map.edges.left = field_id();
  // The same rows, 6 to 8, as the gap in the field's right wall, so the two openings line up. At x
  // 0 the remainder of y by 2 is what the chequer gives, so the grass runs on unbroken: 0, 1, 0.
  for (std::uint16_t y = 6; y <= 8; ++y) open(map, 0, y, static_cast<std::uint16_t>(y % 2));
  // A pen shut by a locked door, which the plate in front of it opens for a while.
  for (std::uint16_t y = 1; y <= 3; ++y) {
    // As with the hut, the map's top border closes the back; the inside is x 9 to 11, y 1 and 2.
    wall(map, 8, y);
    wall(map, 12, y);
  }
  for (std::uint16_t x = 9; x <= 11; ++x) wall(map, x, 3);
  // Comes after the front wall is built, or the wall would cover the door again.
  open(map, kLockedDoor.x, kLockedDoor.y);
  map.object[*map.index_of(kLockedDoor.x, kLockedDoor.y)] = kDoorShut;
  special(map, kLockedDoor, AttributeKind::LockedDoor{});
  // The plate names its door by position, so both use the same constant and move together.
  special(map, kPlate, AttributeKind::Plate{kLockedDoor});
  open(map, kPlate.x, kPlate.y);
  // Blue flowers that grow again once picked, a market stall and a strongbox.
  special(map, kFlowers, AttributeKind::Item{{}, 3});
  // The stall and the strongbox get path under them and no object, and neither tile blocks.
  open(map, 12, 9);
  special(map, {12, 9}, AttributeKind::Shop{});
  open(map, 14, 9);
  special(map, {14, 9}, AttributeKind::Bank{});
  return package;
}

// The stack is made with a count of 1, while the meadow's flower tile is set up with 3 in its own
// attribute.
protocol::ItemView flower_stack() {
  return {"Blue flower", "It smells of rain.", 20, 1, std::nullopt};
}

protocol::PlayerInfo scripted_player() {
  protocol::PlayerInfo info;
  info.id = kScriptedPlayer;
  info.name = std::string(kScriptedPlayerName);
  // One of the looks that only_class() offers.
  info.look = 1;
  info.pos = kScriptedPlayerPos;
  info.facing = game_core::movement::Direction::Left;
  return info;
}

// ---- Monsters and combat ----

std::vector<Foe> field_foes() {
  using protocol::HitOutcome;
  using game_core::movement::Direction;
  // Takes one hit point figure and uses it for both halves of the health, so a monster starts at
  // full.
  const auto figure = [](protocol::MonsterId id, std::string name, std::uint16_t look, bool large,
                         TilePos pos, Direction facing, std::uint32_t hp) {
    return protocol::MonsterInfo{id, std::move(name), look, large, pos, facing, protocol::Health{hp, hp}};
  };
  std::vector<Foe> foes;

  Foe rat;
  rat.info = figure(kRat, "Rat", 30, false, kRatPos, Direction::Up, 12);
  // The outcomes add up to the rat's 12 hit points, 5 + 0 + 7, so the third attack kills it.
  // Changing either the damage or the health breaks that count.
  rat.takes = {HitOutcome::Damage{5, false}, HitOutcome::Dodge{}, HitOutcome::Damage{7, true}};
  rat.blows = {HitOutcome::Damage{2, false}, HitOutcome::Parry{}};
  rat.experience = kRatExperience;
  rat.drop = protocol::ItemView{"Rat tail", "Long, pink and of no use to anyone but the alchemist.", 12, 1, std::nullopt};
  // The rat has to stay first and keep its drop: catalogue() reads the tail from the front of this
  // list without checking.
  foes.push_back(std::move(rat));

  Foe shaman;
  shaman.info = figure(kShaman, "Goblin shaman", 3, true, kShamanPos, Direction::Down, 40);
  // One round of four does 4 + 0 + 0 + 6 = 10 damage, so its 40 hit points last four rounds, or 16
  // attacks.
  shaman.takes = {HitOutcome::Damage{4, false}, HitOutcome::Block{}, HitOutcome::Absorbed{}, HitOutcome::Damage{6, true}};
  // With a spell set, the blows are left empty.
  shaman.spell = "Hex";
  shaman.spell_damage = 3;
  shaman.spell_ms = 1200;
  shaman.experience = 60;
  foes.push_back(std::move(shaman));

  Foe crow;
  crow.info = figure(kCrow, "Crow", 40, false, kCrowPos, Direction::Left, 6);
  // Every second attack does 3, so its 6 hit points are gone at the fourth. It has neither blows
  // nor a spell and does not answer.
  crow.takes = {HitOutcome::Dodge{}, HitOutcome::Damage{3, false}};
  crow.experience = 10;
  crow.lines = {"Caw!", "Something shiny lies east of here.", "Caw, caw."};
  foes.push_back(std::move(crow));
  return foes;
}

// The ull constants make the sum 64 bits wide from the first product on. That is needed: level
// 65535 gives about 214.7 billion, far past 32 bits. Level 0 gives 0.
std::uint64_t experience_for(std::uint16_t level) { return 50ull * level * (level + 1ull); }

std::vector<Spell> first_spells() {
  using game_core::spell::SpellAnimation;
  Spell mend;
  // The numbers 1 and 2 are also those that mend_spell() and spark_spell() build their catalogue
  // ids from, so keep them in step. They are one more than the spell's place in the returned list.
  mend.number = 1;
  mend.view = {"Mend", "Closes your wounds.", 4, 3, 1, 800, 3000, 0, 0, false};
  mend.heal = 8;
  mend.animation = SpellAnimation::Normal{1};
  Spell spark;
  spark.number = 2;
  spark.view = {"Spark", "A crackling bolt at your target.", 7, 2, 1, 600, 1500, 5, 0, true};
  spark.damage = 6;
  spark.animation = SpellAnimation::Normal{2};
  return {mend, spark};
}

// ---- Items, shops and the bank ----

namespace {

using game_core::item::WornSlot;

// The kind keeps views of the name and description, not copies, so both must outlive it; the
// literals and kGold passed below do. What is not set here keeps its default: not worn, no wear,
// no healing.
ItemKind thing(std::string_view name, std::string_view description, std::uint16_t picture, std::uint32_t price) {
  ItemKind kind;
  kind.name = name;
  kind.description = description;
  kind.picture = picture;
  kind.price = price;
  return kind;
}

// Takes a kind and returns it with the gear fields filled, so calls nest around thing(). food()
// and charter() work the same way.
ItemKind gear(ItemKind kind, WornSlot slot, std::uint16_t durability, std::uint32_t repair_price,
              game_core::stats::Stats bonus) {
  kind.worn = slot;
  kind.durability = durability;
  kind.repair_price = repair_price;
  kind.bonus = bonus;
  return kind;
}

ItemKind food(ItemKind kind, std::uint32_t heals) {
  kind.heals = heals;
  return kind;
}

ItemKind charter(ItemKind kind) {
  kind.charter = true;
  return kind;
}

// Every item of the world, by name.
const std::array<ItemKind, 9>& item_kinds() {
  // Made once, at the first call, and constant from then on, so the pointers item_kind() gives out
  // stay good while the program runs. The array's size must follow the number of entries: with too
  // few, the rest would be kinds without a name.
  static const std::array<ItemKind, 9> kinds{
      thing(kGold, "The coin of the realm.", 0, 1),
      gear(thing("Short sword", "A plain blade.", 1, 40), WornSlot::Weapon, 40, 100, {.strength = 2, .agility = 1}),
      gear(thing("Leather armour", "Stiff and scuffed.", 2, 30), WornSlot::Armour, 50, 60, {.endurance = 2}),
      gear(thing("Iron cap", "Keeps the rain off.", 3, 20), WornSlot::Helmet, 40, 40, {.endurance = 1}),
      gear(thing("Wooden shield", "Round and light.", 4, 25), WornSlot::Shield, 30, 50, {.endurance = 1, .agility = 1}),
      food(thing("Healing potion", "Restores 10 hit points.", 5, 10), 10),
      thing("Arrow", "Fletched with goose feathers.", 6, 1),
      charter(thing("Guild charter", "Use it to found a guild.", 7, 100)),
      food(thing("Red apple", "Crisp. Restores 2 hit points.", 8, 2), 2),
  };
  return kinds;
}

}  // namespace

const ItemKind* item_kind(std::string_view name) {
  const auto& kinds = item_kinds();
  // The name must match exactly, capitals included.
  const auto it = std::find_if(kinds.begin(), kinds.end(), [&](const ItemKind& k) { return k.name == name; });
  return it == kinds.end() ? nullptr : &*it;
}

protocol::ItemView item(std::string_view name, std::uint32_t count) {
  const ItemKind* kind = item_kind(name);
  protocol::ItemView view;
  view.name = std::string(name);
  view.count = count;
  // A name missing from the table still gives a view, with only its name and count set. "Rat tail"
  // is one such name; its full view is written out in field_foes().
  if (!kind) return view;
  view.description = std::string(kind->description);
  view.picture = kind->picture;
  // Kinds with durability 0 get none at all, so an arrow's view has no durability while a new
  // short sword shows 40 of 40.
  if (kind->durability != 0) view.durability = protocol::Durability{kind->durability, kind->durability, kind->repair_price};
  return view;
}

namespace {

// Only for names of gear: the durability is used without a check, and other kinds have none. The
// given value is not held to the maximum either.
protocol::ItemView worn_down(std::string_view name, std::uint16_t current) {
  auto view = item(name);
  view.durability->current = current;
  return view;
}

}  // namespace

std::vector<std::optional<protocol::ItemView>> starting_bag() {
  // All slots exist from the start, the unused ones empty, so a slot's number is its place in the
  // vector.
  std::vector<std::optional<protocol::ItemView>> bag(kBagSlots);
  bag[0] = item(kGold, 120);
  bag[1] = worn_down("Short sword", 30);
  bag[2] = item("Healing potion", 3);
  bag[3] = item("Arrow", 12);
  bag[4] = item("Guild charter");
  return bag;
}

std::vector<std::pair<WornSlot, protocol::ItemView>> starting_worn() {
  // The armour starts at 20 of 50 and the cap at 35 of 40. No weapon is worn; the sword is in the
  // bag.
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
  // Half the item's price: a short sword worth 40 brings 20.
  view.buy_percent = 50;
  view.currency = std::string(kGold);
  // Each entry pairs the goods with their cost, both as stacks: five arrows for two coins. The
  // apple's cost is a stack of no coins. catalogue() states the same offers again by id, so a
  // change here belongs there too.
  view.entries = {{item("Healing potion"), item(kGold, 10)},
                  {item("Arrow", 5), item(kGold, 2)},
                  {item("Wooden shield"), item(kGold, 25)},
                  {item("Red apple"), item(kGold, 0)}};
  return view;
}

// ---- People, quests and rankings ----

protocol::MonsterInfo quest_giver() {
  protocol::MonsterInfo info;
  // The field's monsters use 1 to 3.
  info.id = 901;
  info.name = std::string(kQuestGiver);
  info.look = 6;
  info.pos = kQuestGiverTile;
  info.facing = game_core::movement::Direction::Right;
  return info;
}

std::vector<Quest> quests() {
  // Same scheme as the map ids: the quest's number sits in two of the bytes and alone tells the
  // ids apart.
  const auto id = [](std::uint8_t n) {
    game_core::ids::QuestId q;
    q.bytes = {0x9e, 0x57, 0x00, n, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0, 0, 0, 0, 0, n};
    return q;
  };
  Quest rats;
  rats.view.id = id(1);
  rats.view.name = "Rat trouble";
  rats.view.description = "A rat is at my cabbages again. Chase it off for me.";
  // Spelled as the rat's name in field_foes(). The wolves' quest below names a monster that is not
  // among the field's.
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
  // The level stands here and in the status above; the two must agree. The rats' quest keeps the
  // default level 1.
  wolves.level = 5;
  return {rats, wolves};
}

std::vector<protocol::ItemView> scripted_offer() { return {item("Red apple", 3)}; }

// Written in falling order of level, 12, 9, 4, 2, and not sorted by code, so a change to
// kScriptedLevel may call for moving its line.
std::vector<protocol::Ranking> famous() {
  return {{"Aldra", "Knight", 12},
          {"Brannoc", "Mage", 9},
          {std::string(kScriptedPlayerName), only_class().name, kScriptedLevel},
          {"Wren", only_class().name, 2}};
}

// ---- Staff and editing ----

namespace {

// Catalogue ids: "ca7a" then the kind (1 items, 2 monsters, 3 shops) and the record's number.
template <class Id>
Id catalogue_id(std::uint8_t kind, std::uint8_t n) {
  Id id;
  // The kind byte keeps records of different sorts apart: item 1 and shop 1 differ there and
  // nowhere else. With a one-byte number, a kind has room for 255 records counted from 1.
  id.bytes = {0xca, 0x7a, kind, n, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0, 0, 0, 0, 0, n};
  return id;
}

// The ids of the spell book's spells, which the spell views do not carry.
game_core::ids::SpellId spell_id(std::uint8_t n) {
  game_core::ids::SpellId id;
  id.bytes = {0x5b, 0xe1, 0x10, n, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0, 0, 0, 0, 0, n};
  return id;
}
game_core::ids::SpellId mend_spell() { return spell_id(1); }
game_core::ids::SpellId spark_spell() { return spell_id(2); }

// Goes through id, record and revision triples and returns the id of the first record with this
// name. A name that is not found gives a default-made id and no error. Id appears only as the
// result, so callers must spell out the template arguments.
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
  // Relies on the order of the Role values: those above Mapper get both groups, those below it get
  // none.
  if (role > protocol::Role::Mapper) return {field_group(), far_group()};
  if (role == protocol::Role::Mapper) return {field_group()};
  return {};
}

std::vector<protocol::StaffBan> bans() {
  return {
      {{"Grimwald"}, "grimwald", "botting", "for good", "Orla"},
      {{}, "spam4sale", "spam", "until March", "Ilse"},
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

  // Within this function, item and ItemKind mean the catalogue's own record and kind and hide the
  // world's item() and ItemKind, which describe the same things for play.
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
  // The world's items (those of the bags, the bank, the shop and the ground), a scroll and a
  // retired axe.
  std::vector<Item> items = {
      item("Gold coin", "The coin of the realm.", 0, 1, ItemKind::Currency{}),
      item("Short sword", "A plain blade.", 1, 40, ItemKind::Weapon{4, 900, 40}),
      item("Leather armour", "Stiff and scuffed.", 2, 30, ItemKind::Armour{2, 50}),
      item("Iron cap", "Keeps the rain off.", 3, 20, ItemKind::Helmet{1, 40}),
      item("Wooden shield", "Round and light.", 4, 25, ItemKind::Shield{1, 10}),
      item("Healing potion", "Restores 10 hit points.", 5, 10,
           ItemKind::Consumable{{effect::Effect::Heals{effect::Vital::HP, 10}}, 0}),
      item("Arrow", "Fletched with goose feathers.", 6, 1, ItemKind::Currency{}),  // stacks
      item("Guild charter", "Use it to found a guild.", 7, 100, ItemKind::GuildCharter{}),
      item("Lucky stone", "Smooth, and warm in the hand.", 8, 5, ItemKind::Key{false}),
      item("Red apple", "Crisp. Restores 2 hit points.", 9, 2,
           ItemKind::Consumable{{effect::Effect::Heals{effect::Vital::HP, 2}}, 0}),
  };
  // Copied out, because the list of foes is gone at the end of this statement.
  const auto rat_tail = *field_foes().front().drop;
  const auto blue_flower = flower_stack();
  items.push_back(item(rat_tail.name, rat_tail.description, rat_tail.picture, 2, ItemKind::Key{true}));
  items.push_back(item(blue_flower.name, blue_flower.description, blue_flower.picture, 1, ItemKind::Consumable{}));
  items.push_back(item("Scroll of Spark", "Teaches Spark.", 10, 40, ItemKind::SpellScroll{spark_spell()}));
  Item old_axe = item("Old axe", "Blunt with age.", 11, 12, ItemKind::Weapon{3, 1200, 20});
  // A retired item stays in the catalogue, with an id like the others.
  old_axe.retired = true;
  items.push_back(old_axe);
  std::uint8_t n = 0;
  // Ids are numbered from 1 in list order: the gold coin is 1, the rat tail 11, the old axe 14. An
  // item put in the middle shifts the ids of those after it, so add at the end to keep them. The
  // records are moved out, so the list above is not to be read after this.
  for (auto& i : items) records.items.emplace_back(catalogue_id<ItemId>(1, ++n), std::move(i), 1);
  // Searches the finished records, so it is of use only once the loop above has filled them.
  const auto id_of = [&](std::string_view name) { return named<decltype(records.items), ItemId>(records.items, name); };
  const ItemId gold = id_of("Gold coin");

  const ShopId shop = catalogue_id<ShopId>(3, 1);
  game_core::shop::Shop store;
  store.name = "General store";
  store.buys_at = 50;
  store.pays_in = gold;
  // An entry is the goods, how many, the money and the price, matching the offers of shop().
  store.entries = {{id_of("Healing potion"), 1, gold, 10},
                   {id_of("Arrow"), 5, gold, 2},
                   {id_of("Wooden shield"), 1, gold, 25},
                   {id_of("Red apple"), 1, gold, 0}};
  records.shops = {{shop, store, 1}};

  // The field's monsters as their catalogue records, and its people.
  n = 0;
  for (const auto& foe : field_foes()) {
    game_core::npc::Npc npc;
    npc.name = foe.info.name;
    npc.picture = foe.info.look;
    npc.large = foe.info.large;
    npc.level = 1;
    // The 1 stands in for a figure without health; field_foes() gives health to all of its
    // monsters.
    npc.full_hp = foe.info.health ? foe.info.health->max : 1;
    npc.experience = foe.experience;
    npc.behaviour = game_core::npc::Behaviour::FightsBack;
    npc.notices_within = 3;
    npc.attack_every_ms = 1500;
    // From milliseconds to whole seconds: 20,000 becomes 20, and a part of a second would be
    // dropped.
    npc.comes_back_after_s = static_cast<std::uint32_t>(kRespawn.count() / 1000);
    // The drop is found by name, so it must be among the items added above, as the rat tail is.
    if (foe.drop) npc.drops = {{id_of(foe.drop->name), 1, 1}};
    // The record has room for one saying, so the crow keeps just its first, "Caw!".
    if (!foe.lines.empty()) npc.says = foe.lines.front();
    records.npcs.emplace_back(catalogue_id<NpcId>(2, ++n), npc, 1);
  }
  // Gives the three townspeople the same level and health; what sets one apart is added after the
  // call.
  const auto person = [](std::string name, std::uint16_t picture, game_core::npc::Behaviour behaviour) {
    game_core::npc::Npc npc;
    npc.name = std::move(name);
    npc.picture = picture;
    npc.level = 10;
    npc.full_hp = 100;
    npc.behaviour = behaviour;
    return npc;
  };
  auto keeper = person("Shopkeeper", 4, game_core::npc::Behaviour::Shopkeeper);
  // Ties the keeper to the shop record by the id it was stored under.
  keeper.keeps_shop = shop;
  keeper.says = "Fair prices, all of them.";
  // The count goes on from the foes: with three of them, the keeper is 4, the banker 5 and Old
  // Maren 6. Another foe would shift all three.
  records.npcs.emplace_back(catalogue_id<NpcId>(2, ++n), keeper, 1);
  records.npcs.emplace_back(catalogue_id<NpcId>(2, ++n), person("Banker", 5, game_core::npc::Behaviour::Banker), 1);
  records.npcs.emplace_back(catalogue_id<NpcId>(2, ++n), person("Old Maren", 6, game_core::npc::Behaviour::Friendly), 1);

  records.classes = {{only_class().id, only_class().name}};
  records.spells = {{mend_spell(), "Mend"}, {spark_spell(), "Spark"}};
  return records;
}

game_core::ids::ItemId item_named(std::string_view name) {
  // Builds the whole catalogue anew for one lookup. The id still fits records from another call,
  // because numbering depends only on the order of the lists. An unknown name gives a default-made
  // id.
  return named<decltype(protocol::Records::items), game_core::ids::ItemId>(catalogue().items, name);
}
game_core::ids::NpcId npc_named(std::string_view name) {
  return named<decltype(protocol::Records::npcs), game_core::ids::NpcId>(catalogue().npcs, name);
}

protocol::EditorLists editor_lists() {
  // Kept in a variable because the palette below needs its sheet name as well.
  const auto package = map_package();
  const auto records = catalogue();
  protocol::EditorLists lists;
  for (const auto& p : {package, meadow_package()}) lists.maps.emplace_back(p.map.id, p.map.name, p.map.group);
  for (const auto& [id, npc, revision] : records.npcs) lists.npcs.emplace_back(id, npc.name);
  // Retired items are not left out, so the old axe is listed too.
  for (const auto& [id, item, revision] : records.items) lists.items.emplace_back(id, item.name, item.stacks());
  for (const auto& [id, shop, revision] : records.shops) lists.shops.emplace_back(id, shop.name);
  lists.max_players = kMaxPlayers;
  lists.max_width = kMaxWidth;
  lists.max_height = kMaxHeight;
  // One palette entry is enough, since both maps are drawn from the same sheet.
  lists.palette = {{package.map.tile_sheet, {game_core::tile_group::TileGroup{"Field", {{0, 0}}, {}, {}}}}};
  return lists;
}

}  // namespace game_server::world
