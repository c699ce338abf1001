#pragma once
// The content of the scripted world, all of it fixed here so that tests can rely on it: the
// classes, the maps, the monsters, the people, the items, spells, shops and quests, and what staff
// see. The live state made from it is in play.hpp.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game_core/ids.hpp"
#include "game_core/item.hpp"
#include "game_core/map.hpp"
#include "game_core/stats.hpp"
#include "protocol/character.hpp"
#include "protocol/editor.hpp"
#include "protocol/map_package.hpp"
#include "protocol/role.hpp"
#include "protocol/server_msg.hpp"
#include "protocol/social.hpp"
#include "protocol/world.hpp"

namespace game_server::world {

// ---- Classes and maps ----

protocol::ClassInfo only_class();

// The first map, "The Field": a walled 20 x 15 field whose right edge, at rows 6 to 8, opens
// onto the second map. The player enters at kStart. Walls: the border, and a hut at x 13 to 17,
// y 1 to 4 whose door is kDoor. The tiles x 1 to 11, y 1 to 7 hold nothing but the sign and the
// scripted player: room for the other areas' people.
protocol::MapPackage map_package();
game_core::ids::MapId field_id();
inline constexpr game_core::map::TilePos kStart{5, 5};
// The second map, "The Meadow", beyond the field's right edge; its left edge leads back.
protocol::MapPackage meadow_package();
game_core::ids::MapId meadow_id();

// Special tiles of the field: a door that opens when walked into or interacted with and closes
// again by itself; a sign read by interacting facing it; a heal and a trap; a warp to the
// meadow. The meadow holds the others: an item stack, a shop, a bank, a locked door and the
// plate that opens it.
inline constexpr game_core::map::TilePos kDoor{15, 4};
inline constexpr game_core::map::TilePos kSign{2, 2};
inline constexpr std::string_view kSignText = "Welcome to the Field. The meadow lies east.";
inline constexpr game_core::map::TilePos kHeal{2, 12};
inline constexpr game_core::map::TilePos kTrap{4, 12};
inline constexpr game_core::map::TilePos kWarp{1, 13};
inline constexpr game_core::map::TilePos kMeadowArrival{3, 7};  // where the warp lands
inline constexpr game_core::map::TilePos kLockedDoor{10, 3};    // on the meadow
inline constexpr game_core::map::TilePos kPlate{10, 6};          // on the meadow
inline constexpr game_core::map::TilePos kFlowers{5, 3};         // on the meadow
// What grows on an item tile: a stack of "Blue flower" (of the tile's count).
protocol::ItemView flower_stack();

// The scripted second player, standing on the field two tiles right of kStart, facing left:
// one step right from kStart puts it in front of the player.
inline constexpr game_core::PlayerId kScriptedPlayer = 1'000'000;
inline constexpr std::string_view kScriptedPlayerName = "Tamsin";
inline constexpr game_core::map::TilePos kScriptedPlayerPos{7, 5};
protocol::PlayerInfo scripted_player();

// ---- Monsters and combat ----

// A monster of the field and how it fights: what each attack on it does, in turn and over
// again; what it does back at its attacker after each attack; what it gives when it dies.
struct Foe {
  protocol::MonsterInfo info;                   // its figure, at full health
  std::vector<protocol::HitOutcome> takes;      // the outcome of each attack on it
  std::vector<protocol::HitOutcome> blows;      // its answer to each attack; none: it answers not
  std::string spell;                            // cast back at its attacker in place of blows
  std::uint32_t spell_damage = 0;
  std::uint32_t spell_ms = 0;
  std::uint64_t experience = 0;
  std::optional<protocol::ItemView> drop;       // laid on its tile when it dies
  std::vector<std::string> lines;               // said in turn, one each kSpeechEvery, when heard
};

// The monsters of the field, by their live ids. The rat stands four tiles below kStart: three
// steps down from kStart face it. It dies of three attacks (a hit, a dodge, a critical hit),
// gives kRatExperience (a level up for a new character) and drops a "Rat tail" on its tile. The
// shaman casts at whoever attacks it; the crow speaks now and then to whoever stands within
// kHearing of it. The dead come back after kRespawn.
inline constexpr protocol::MonsterId kRat = 1;
inline constexpr protocol::MonsterId kShaman = 2;
inline constexpr protocol::MonsterId kCrow = 3;
inline constexpr game_core::map::TilePos kRatPos{5, 9};
inline constexpr game_core::map::TilePos kShamanPos{9, 11};
inline constexpr game_core::map::TilePos kCrowPos{15, 11};
inline constexpr std::uint64_t kRatExperience = 100;
inline constexpr std::chrono::milliseconds kRespawn{20'000};
inline constexpr std::chrono::milliseconds kSpeechEvery{6'000};
inline constexpr int kHearing = 4;  // tiles (on both axes) from a speaking monster
inline constexpr std::chrono::milliseconds kBlowAfter{400};
std::vector<Foe> field_foes();

// The experience that reaches the next level from `level`: 100 from level 1, then 300, 600...
std::uint64_t experience_for(std::uint16_t level);

// One spell of the book, with the number the hotbar and cooldowns name it by.
struct Spell {
  std::uint16_t number = 0;
  protocol::SpellView view;
  std::uint32_t heal = 0;    // to the caster
  std::uint32_t damage = 0;  // to the target
  game_core::spell::SpellAnimation animation;
};
// The spell book of a new character: "Mend" (heals the caster, in slot 0) and "Spark" (hits the
// targeted monster within reach, in slot 1).
std::vector<Spell> first_spells();
inline constexpr std::size_t kHotbarSlots = 12;

// ---- Items, shops and the bank ----

// What an item is beyond its view, looked up by its name: its worth, where it is worn and what
// it gives there, what using it does.
struct ItemKind {
  std::string_view name;
  std::string_view description;
  std::uint16_t picture = 0;
  std::uint32_t price = 0;  // in gold coins; the shop buys at its percentage of it
  std::optional<game_core::item::WornSlot> worn;
  std::uint16_t durability = 0;    // when new; 0: it does not wear
  std::uint32_t repair_price = 0;  // a full repair from 0 costs half of it
  game_core::stats::Stats bonus;   // while worn
  std::uint32_t heals = 0;         // hit points one use gives
  bool charter = false;            // using it opens the form to found a guild
};

// The item of this name, or null for a name the world does not know.
const ItemKind* item_kind(std::string_view name);
// A new stack of `count` items of a known name, at full durability.
protocol::ItemView item(std::string_view name, std::uint32_t count = 1);

// The money of the world: the shop sells and pays in it.
inline constexpr std::string_view kGold = "Gold coin";
inline constexpr std::size_t kBagSlots = 21;
inline constexpr std::size_t kBankSlots = 22;

// What a new character carries (money, a sword to wear, potions, a stack of arrows, a guild
// charter), wears (worn armour and cap, to repair) and keeps in the bank.
std::vector<std::optional<protocol::ItemView>> starting_bag();
std::vector<std::pair<game_core::item::WornSlot, protocol::ItemView>> starting_worn();
std::vector<std::optional<protocol::ItemView>> starting_bank();

// The shop that the meadow's market stall (its shop tile) opens; the strongbox (its bank tile)
// opens the bank. Interacting while facing either opens it.
protocol::ShopView shop();

// ---- People, quests and rankings ----

// The quest giver, a figure on the field: from kStart two steps up and a turn left face her. Her
// live monster id is kept clear of the monsters'.
inline constexpr game_core::map::TilePos kQuestGiverTile{4, 3};
inline constexpr std::string_view kQuestGiver = "Old Maren";
protocol::MonsterInfo quest_giver();

// The scripted player's side of a trade, the same each time, and how it shows in a party.
std::vector<protocol::ItemView> scripted_offer();
inline constexpr std::uint16_t kScriptedLevel = 4;
inline constexpr protocol::Health kScriptedHp{40, 40};
inline constexpr protocol::Health kScriptedMp{12, 12};

// The quest giver's kill quests, in the order she offers them.
struct Quest {
  protocol::QuestView view;  // kills and status as for a character that has not taken it
  std::uint16_t level = 1;   // the character level it may be taken from
};
std::vector<Quest> quests();

// The characters the rankings list besides those of the players (the scripted player among
// them), with their classes.
std::vector<protocol::Ranking> famous();

// The longest guild; the rules of names and tags are those the "Found a guild" form shows.
inline constexpr std::uint16_t kGuildMembers = 20;

// ---- Staff and editing ----

// The map groups: the field's builders' (a mapper's one group; maps made from the field join it)
// and that of the maps beyond.
game_core::ids::GroupId field_group();
game_core::ids::GroupId far_group();
// The groups whose maps a character of this role may edit, with the role's own rule: a mapper
// the field's, developers and admins every group.
std::vector<game_core::ids::GroupId> map_groups(protocol::Role role);

// The editors' limits: players on a map, and the size of a map in tiles.
inline constexpr std::uint16_t kMaxPlayers = 100;
inline constexpr std::uint16_t kMaxWidth = 200;
inline constexpr std::uint16_t kMaxHeight = 200;

// The bans the world starts with: an account with a character, and one without any.
std::vector<protocol::StaffBan> bans();

// The content catalogue at its first revisions: items, monsters and shops, the classes and the
// spells; the rights are left false (they go by role).
protocol::Records catalogue();
// Catalogue records by name, for tests.
game_core::ids::ItemId item_named(std::string_view name);
game_core::ids::NpcId npc_named(std::string_view name);

// What an editing character gets on entering a fresh world: every map, the catalogue's monsters,
// items and shops, the limits and one palette group of all the sheet's pictures.
protocol::EditorLists editor_lists();

}  // namespace game_server::world
