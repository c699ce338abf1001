#pragma once
// The sign or talk window kept in the session.

#include <optional>
#include <string>
#include <utility>

#include "game_core/ids.hpp"
#include "game_core/tile.hpp"

namespace client::session {
class Session;
}

namespace client::sign {

struct OpenSign {
  std::string title;
  std::string text;
  // Where I stood when it first showed; it closes when I leave that tile or map.
  std::optional<std::pair<game_core::ids::MapId, game_core::map::TilePos>> read_at;
  bool operator==(const OpenSign&) const = default;
};

// Where I stand: the current map and my tile.
using Position = std::pair<game_core::ids::MapId, game_core::map::TilePos>;

// The sign or talk window of `session.sign`; a step away from where it first showed closes it.
void window(session::Session& session, const std::optional<Position>& position);

}  // namespace client::sign
