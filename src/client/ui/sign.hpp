#pragma once
// The sign or talk window kept in the session.

#include <optional>
#include <string>
#include <utility>

#include "game_core/ids.hpp"
#include "game_core/tile.hpp"

namespace client::sign {

struct OpenSign {
  std::string title;
  std::string text;
  // Where I stood when it first showed; it closes when I leave that tile or map.
  std::optional<std::pair<game_core::ids::MapId, game_core::map::TilePos>> read_at;
  bool operator==(const OpenSign&) const = default;
};

}  // namespace client::sign
