#pragma once
// The content of the scripted world, all of it fixed here so that tests can rely on it: the
// classes, the maps, the monsters, the people, the items, spells, shops and quests, and what staff
// see. The live state made from it is in play.hpp.

#include <cstdint>
#include <string_view>
#include <vector>

#include "game_core/map.hpp"
#include "protocol/character.hpp"
#include "protocol/editor.hpp"
#include "protocol/map_package.hpp"
#include "protocol/role.hpp"
#include "protocol/social.hpp"

namespace game_server::world {

// ---- Classes and maps ----

protocol::ClassInfo only_class();
// A walled 20 x 15 field; the player enters at (5, 5).
protocol::MapPackage map_package();
inline constexpr game_core::map::TilePos kStart{5, 5};

// ---- Monsters and combat ----

// ---- Items, shops and the bank ----

// ---- People, quests and rankings ----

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
game_core::ids::ShopId shop_named(std::string_view name);

// What an editing character gets on entering a fresh world: every map, the catalogue's monsters,
// items and shops, the limits and one palette group of all the sheet's pictures.
protocol::EditorLists editor_lists();

}  // namespace game_server::world
