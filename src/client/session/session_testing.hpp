#pragma once
// Test support: a headless app with a session, an offline network channel and a set clock.

#include <chrono>
#include <memory>
#include <vector>

#include "client/session/session.hpp"
#include "engine/app.hpp"

namespace client::session::testing {

template <class IdType>
IdType id_of(std::uint8_t n) {
  IdType id;
  id.bytes[0] = n;
  return id;
}

inline protocol::PlayerInfo player_at(game_core::PlayerId id, std::uint16_t x, std::uint16_t y) {
  protocol::PlayerInfo p;
  p.id = id;
  p.name = "P" + std::to_string(id);
  p.pos = {x, y};
  return p;
}

inline protocol::MonsterInfo monster_at(protocol::MonsterId id, std::uint16_t x, std::uint16_t y) {
  protocol::MonsterInfo m;
  m.id = id;
  m.name = "M" + std::to_string(id);
  m.pos = {x, y};
  return m;
}

inline protocol::MapPackage package_of(std::uint8_t n, std::uint16_t width = 4,
                                       std::uint16_t height = 4) {
  protocol::MapPackage p;
  p.map = game_core::map::Map::blank(width, height);
  p.map.id = id_of<game_core::ids::MapId>(n);
  p.map.name = "Map " + std::to_string(n);
  p.sheet.path = "tiles/outside.png";
  p.sheet.tile_size = 32;
  return p;
}

// Inserts a Net without a connection and gives the resource, which keeps its address.
inline network::Net& offline_net(engine::App& app) {
  app.insert_resource(network::Net::offline());
  return app.world().resource<network::Net>();
}

struct Harness {
  engine::App app;
  network::Net& net = offline_net(app);
  std::shared_ptr<Instant> now = std::make_shared<Instant>(Instant{} + std::chrono::hours(1));

  // The set-up, the tear-down (the whole app) and the frame functions are compiled once, in
  // session_testing.cpp.
  explicit Harness(protocol::Role role = protocol::Role::Player);
  ~Harness();

  engine::World& world() { return app.world(); }
  Session& session() { return world().resource<Session>(); }
  editor_plugin::view::ShownMap& shown() { return world().resource<editor_plugin::view::ShownMap>(); }
  editor_plugin::draft::Draft& draft() { return world().resource<editor_plugin::draft::Draft>(); }
  editor_plugin::tools::Editor& editor() { return world().resource<editor_plugin::tools::Editor>(); }

  // One frame with these batches arriving before it.
  void frame(std::vector<std::vector<protocol::ServerMsg>> batches = {});
  void batch(std::vector<protocol::ServerMsg> messages);
  void close(std::string reason);

  // In the world as player `me` on map 1, standing at (1, 1), everyone spawned.
  void enter(game_core::PlayerId me, std::vector<protocol::PlayerInfo> others = {},
             std::vector<protocol::MonsterInfo> monsters = {});

  engine::Entity player(game_core::PlayerId id) { return session().players.at(id); }
  engine::Entity monster(protocol::MonsterId id) { return session().monsters.at(id); }
  characters::Character& character(engine::Entity e) {
    return *world().get_mut<characters::Character>(e);
  }
  template <class T>
  std::size_t count() {
    std::size_t n = 0;
    for (auto e : world().entities()) n += world().has<T>(e) ? 1 : 0;
    return n;
  }
};

}  // namespace client::session::testing
