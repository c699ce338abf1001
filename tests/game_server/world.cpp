#include "world.hpp"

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

// ---- People, quests and rankings ----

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
