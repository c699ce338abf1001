#pragma once
// The map on screen: the shown map with its tile sheet and the door tiles drawn open.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "editor_plugin/assets.hpp"
#include "engine/commands.hpp"
#include "game_core/map.hpp"
#include "protocol/map_package.hpp"

namespace editor_plugin::view {

// Marker of the camera that shows the map.
struct MapCamera {};

struct ShownMap {
  std::optional<game_core::map::Map> map;
  std::optional<protocol::TileSheet> sheet;
  // The sheet image being drawn; absent without a sheet or when its path leaves the asset folder.
  std::optional<std::filesystem::path> image;
  std::vector<game_core::map::TilePos> open_doors;  // as last given to show_open_doors
  std::vector<game_core::map::TilePos> redrawn;     // tiles redrawn by the last door change
  std::uint64_t draws = 0;                           // whole-map draws, for the editors' upkeep

  // Draws a map with its sheet in place of the one drawn before; forgets the open doors.
  void show(engine::Commands& commands, const assets::AssetServer& assets, game_core::map::Map m,
            protocol::TileSheet s);
  // Leaves nothing drawn: no map, no sheet.
  void clear(engine::Commands& commands);
  // Redraws the door tiles whose open state changed; nothing when the list is the same.
  void show_open_doors(engine::Commands& commands, const std::vector<game_core::map::TilePos>& doors);
};

}  // namespace editor_plugin::view
