#pragma once
// The content of the scripted world, all of it fixed here so that tests can rely on it: the
// classes, the maps, the monsters, the people, the items, spells, shops and quests, and what staff
// see. The live state made from it is in play.hpp.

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
#include "protocol/social.hpp"
#include "protocol/world.hpp"

namespace game_server::world {

// ---- Classes and maps ----

protocol::ClassInfo only_class();
// A walled 20 x 15 field; the player enters at (5, 5).
protocol::MapPackage map_package();
inline constexpr game_core::map::TilePos kStart{5, 5};

// ---- Monsters and combat ----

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

// The shop and the bank stand on the first map, two steps up from kStart and one to either side:
// interacting with their figures opens them.
inline constexpr game_core::map::TilePos kShopTile{4, 3};
inline constexpr game_core::map::TilePos kBankTile{6, 3};
protocol::ShopView shop();
// An item lies on the first map from the start, one step up from kStart, to pick up.
inline constexpr game_core::map::TilePos kLooseItemTile{5, 4};
protocol::ItemView loose_item();

// ---- People, quests and rankings ----

// The figures of the first map's people: the shopkeeper, the banker and the quest giver, who
// stands between them. Their live monster ids are kept clear of the monsters'.
inline constexpr game_core::map::TilePos kQuestGiverTile{5, 2};
std::vector<protocol::MonsterInfo> people();
inline constexpr std::string_view kQuestGiver = "Old Maren";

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

// What an editing character gets on entering: the maps, one palette group of all the sheet's
// pictures, the catalogue's monsters, items and shops.
protocol::EditorLists editor_lists();

}  // namespace game_server::world
