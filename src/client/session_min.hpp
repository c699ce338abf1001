#pragma once
// STAND-IN: the least of the session and of the map view that the reconnect system needs,
// until `client::session::Session` (client/session.hpp) and `editor_plugin::view::ShownMap`
// land. Both are replaced by the real ones; nothing else depends on this file.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/account.hpp"
#include "client/map_cache.hpp"
#include "engine/commands.hpp"
#include "engine/world.hpp"
#include "game_core/map.hpp"

namespace client::session {

struct Session {
  account::Account account;
  map_cache::MapCache map_cache;
  std::int32_t utc_offset = 0;  // seconds east of UTC
  // The figure and ground-item entities by live id.
  std::unordered_map<std::uint32_t, engine::Entity> players;
  std::unordered_map<std::uint16_t, engine::Entity> monsters;
  std::unordered_map<std::uint32_t, engine::Entity> ground_items;

  // A session with everything empty but the map cache and the account.
  static Session connecting(map_cache::MapCache cache, account::Account account) {
    Session s;
    s.map_cache = std::move(cache);
    s.account = std::move(account);
    return s;
  }
};

// Despawns every figure and ground item and empties the three maps.
inline void forget_everyone(engine::Commands& commands, Session& session) {
  for (auto& [id, e] : session.players) commands.entity(e).despawn();
  for (auto& [id, e] : session.monsters) commands.entity(e).despawn();
  for (auto& [id, e] : session.ground_items) commands.entity(e).despawn();
  session.players.clear();
  session.monsters.clear();
  session.ground_items.clear();
}

}  // namespace client::session

namespace editor_plugin::view {

struct ShownMap {
  std::optional<game_core::map::Map> map;
  std::vector<engine::Entity> tiles;  // the drawn layers

  // Despawns the drawn layers and leaves no map shown.
  void clear(engine::Commands& commands) {
    for (auto e : tiles) commands.entity(e).despawn();
    tiles.clear();
    map.reset();
  }
};

}  // namespace editor_plugin::view
