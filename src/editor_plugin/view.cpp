#include "editor_plugin/view.hpp"

#include <algorithm>

#include <spdlog/spdlog.h>

namespace editor_plugin::view {

void ShownMap::show(engine::Commands&, const assets::AssetServer& assets, game_core::map::Map m,
                    protocol::TileSheet s) {
  image = assets.inside(s.path);
  if (!image) {
    spdlog::warn("map {}: tile sheet path \"{}\" is not a file of the asset folder; drawing no sheet",
                 m.describe(), s.path);
  }
  map = std::move(m);
  sheet = std::move(s);
  open_doors.clear();
  redrawn.clear();
  ++draws;
}

void ShownMap::clear(engine::Commands&) {
  map.reset();
  sheet.reset();
  image.reset();
  open_doors.clear();
  redrawn.clear();
}

void ShownMap::show_open_doors(engine::Commands&, const std::vector<game_core::map::TilePos>& doors) {
  if (doors == open_doors) {
    redrawn.clear();
    return;
  }
  auto has = [](const std::vector<game_core::map::TilePos>& list, game_core::map::TilePos p) {
    return std::find(list.begin(), list.end(), p) != list.end();
  };
  redrawn.clear();
  for (auto p : doors)
    if (!has(open_doors, p)) redrawn.push_back(p);
  for (auto p : open_doors)
    if (!has(doors, p)) redrawn.push_back(p);
  open_doors = doors;
}

}  // namespace editor_plugin::view
