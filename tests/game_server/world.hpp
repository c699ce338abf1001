#pragma once
// The content of the scripted world, all of it fixed here so that tests can rely on it: the
// classes, the maps, the monsters, the people, the items, spells, shops and quests, and what staff
// see. The live state made from it is in play.hpp.

#include <cstdint>

#include "game_core/map.hpp"
#include "protocol/character.hpp"
#include "protocol/editor.hpp"
#include "protocol/map_package.hpp"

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

// What an editing character gets on entering: the maps, one palette group of all the sheet's
// pictures, the catalogue's monsters, items and shops.
protocol::EditorLists editor_lists();

}  // namespace game_server::world
