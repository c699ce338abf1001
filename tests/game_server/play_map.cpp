// Being on a map: entering and leaving it, steps, turns, map packages, chat, and what the world
// does by itself.

#include "play.hpp"

namespace game_server {

protocol::PlayerInfo player_info(const Client& client) {
  const Character& c = *client.playing;
  protocol::PlayerInfo info;
  info.id = client.player;
  info.name = c.summary.name;
  info.look = c.summary.look;
  info.pos = c.pos;
  info.facing = c.facing;
  info.role = c.summary.role;
  return info;
}

ServerMsg::EnterMap enter_map(Game& game, const MapId& map) {
  const Place& place = game.places.at(map);
  ServerMsg::EnterMap enter{map, place.revision, {}, {}, place.items};
  for (auto& c : game.clients) {
    if (!c->gone && c->playing && c->playing->map == map) enter.players.push_back(player_info(*c));
  }
  for (const auto& monster : place.monsters) enter.monsters.push_back(monster.info);
  return enter;
}

void enter_place(Game& game, Client& client, const MapId& map, TilePos pos) {
  Character& c = *client.playing;
  const MapId from = c.map;
  c.map = map;
  c.pos = pos;
  game.send(client, enter_map(game, map));
  (void)from;
}

void left(Game& game, Client& client) {
  (void)game;
  client.playing = nullptr;
  client.player = 0;
}

bool play_map(Game& game, Client& client, const ClientMsg& msg) {
  Character& c = *client.playing;
  if (auto* m = msg.get_if<ClientMsg::RequestMap>()) {
    auto it = game.places.find(m->map);
    if (it == game.places.end()) {
      game.send(client, ServerMsg::Rejected{"no such map"});
    } else {
      game.send(client, ServerMsg::MapPackage{codec::Box<protocol::MapPackage>(it->second.package)});
    }
    return true;
  }
  if (auto* m = msg.get_if<ClientMsg::Step>()) {
    const auto outcome = game.place_of(c).package.map.try_step(c.pos.x, c.pos.y, m->direction);
    if (auto to = outcome.moved()) c.pos = *to;
    c.facing = m->direction;
    game.send(client, ServerMsg::PlayerMoved{client.player, c.pos, m->direction, m->run});
    return true;
  }
  if (auto* m = msg.get_if<ClientMsg::Chat>()) {
    game.send(client, ServerMsg::Chat{protocol::ChatKind::Say, c.summary.name, m->text});
    return true;
  }
  return false;
}

void populate(Game& game) {
  auto package = world::map_package();
  Place place;
  place.revision = package.revision();
  place.package = std::move(package);
  const MapId id = place.package.map.id;
  game.places.emplace(id, std::move(place));
}

void start_world_clock(Game& game) { (void)game; }

}  // namespace game_server
