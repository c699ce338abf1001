// Being on a map: entering and leaving it, steps, turns and the edge crossing, the special tiles
// walked onto, doors and signs, map packages, plain chat, and what the world does by itself.

#include <algorithm>
#include <cstdlib>

#include "play.hpp"

namespace game_server {

namespace {

using game_core::attribute::AttributeKind;

// Also the pause between attempts to shut a door that somebody is standing in.
constexpr auto kDoorOpenFor = std::chrono::milliseconds(3000);
constexpr auto kPlateOpensFor = std::chrono::milliseconds(5000);

// The order matters: the character is looked at only once it is known that the client has one.
bool on_map(const Client& c, const MapId& map) { return !c.gone && c.playing && c.on_map && c.playing->map == map; }

// Whether a figure stands on the tile: a client's, a scripted player's or a monster.
bool occupied(const Game& game, const MapId& map, TilePos pos) {
  // Figures are kept in three separate lists, and a tile is free only if none of them has anyone
  // on it. The map must exist, as the lookup below throws otherwise.
  for (const auto& c : game.clients)
    if (on_map(*c, map) && c->playing->pos == pos) return true;
  const Place& place = game.places.at(map);
  for (const auto& p : place.people)
    if (p.pos == pos) return true;
  for (const auto& m : place.monsters)
    if (m.info.pos == pos) return true;
  return false;
}

bool door_open(const Place& place, TilePos pos) { return place.open_doors.count({pos.x, pos.y}) != 0; }

// Opens the door for `how_long`, then shuts it once nobody stands in it.
void open_door(Game& game, const MapId& map, TilePos pos, std::chrono::milliseconds how_long) {
  Place& place = game.places.at(map);
  // The message goes out only if the door was shut before. The timer below is started in either
  // case, and earlier timers aren't cancelled: opened at 0 s and again at 2 s, a door still shuts
  // at 3 s if nobody stands in it.
  if (place.open_doors.insert({pos.x, pos.y}).second) game.to_map(map, ServerMsg::DoorOpened{pos});
  // Holds its own copies of the map id and position, because it runs long after this call has
  // returned, and looks the place up again each time.
  struct Shut {
    MapId map;
    TilePos pos;
    std::chrono::milliseconds wait;
    void operator()(Game& game) const {
      Place& place = game.places.at(map);
      // Someone may have shut the door by hand, or another timer may have done so first; then
      // there is nothing left to do or announce.
      if (!door_open(place, pos)) return;
      // Schedules a copy of itself for another try. A door opened by a plate first waits 5 s, but
      // these retries come every 3 s.
      if (occupied(game, map, pos)) return game.after(wait, *this);
      place.open_doors.erase({pos.x, pos.y});
      game.to_map(map, ServerMsg::DoorClosed{pos});
    }
  };
  game.after(how_long, Shut{map, pos, kDoorOpenFor});
}

// Shutting by hand. A door with someone in it stays open, and the others are told only when an
// open door was really removed from the set.
void shut_door(Game& game, const MapId& map, TilePos pos) {
  if (occupied(game, map, pos)) return;
  if (game.places.at(map).open_doors.erase({pos.x, pos.y}) != 0) game.to_map(map, ServerMsg::DoorClosed{pos});
}

// Whether the tile may be walked onto: free, and no shut locked door.
bool walkable(const Game& game, const MapId& map, TilePos pos) {
  const Place& place = game.places.at(map);
  const auto* special = place.package.map.attribute_at(pos.x, pos.y);
  // Only locked doors block while shut; a plain door lets the walker in and opens on arrival.
  // Walls aren't looked at here, so callers check those themselves.
  if (special && special->kind.is<AttributeKind::LockedDoor>() && !door_open(place, pos)) return false;
  return !occupied(game, map, pos);
}

// What the tile the character has just stepped onto does.
void arrived(Game& game, Client& client) {
  // Runs after a step within a map only. Entering a place by warp or over an edge doesn't come
  // through here, so the tile a character lands on then has no effect, and warps don't chain.
  Character& c = *client.playing;
  const auto* special = game.place_of(c).package.map.attribute_at(c.pos.x, c.pos.y);
  if (!special) return;
  const auto& kind = special->kind;
  if (kind.is<AttributeKind::Door>()) {
    open_door(game, c.map, c.pos, kDoorOpenFor);
  } else if (const auto* plate = kind.get_if<AttributeKind::Plate>()) {
    // The door that opens is the one the plate names, not the plate's own tile.
    open_door(game, c.map, plate->door, kPlateOpensFor);
  } else if (const auto* heal = kind.get_if<AttributeKind::Heal>()) {
    restore(game, client, heal->vital, heal->amount);
  } else if (const auto* trap = kind.get_if<AttributeKind::Trap>()) {
    harm(game, client, trap->damage);
  } else if (const auto* warp = kind.get_if<AttributeKind::Warp>()) {
    // The map must be known before its tile is tested, since walkable throws for a missing map. If
    // the arrival tile is taken, the character just stays on the warp.
    if (game.places.count(warp->map) && walkable(game, warp->map, warp->arrival)) enter_place(game, client, warp->map, warp->arrival);
  }
}

// A step over the map's edge onto the neighbouring map, at the same row or column.
void cross(Game& game, Client& client, Direction side, const MapId& to) {
  Character& c = *client.playing;
  const auto& there = game.places.at(to).package.map;
  TilePos pos = c.pos;
  switch (side) {
    // Leaving at the top means arriving on the bottom row: on a map 20 high that is row 19.
    case Direction::Up: pos.y = static_cast<std::uint16_t>(there.height - 1); break;
    case Direction::Down: pos.y = 0; break;
    case Direction::Left: pos.x = static_cast<std::uint16_t>(there.width - 1); break;
    case Direction::Right: pos.x = 0; break;
  }
  // The neighbour may be smaller, so the kept coordinate is pulled inside: column 25 becomes 19 on
  // a map 20 wide.
  pos.x = std::min<std::uint16_t>(pos.x, static_cast<std::uint16_t>(there.width - 1));
  pos.y = std::min<std::uint16_t>(pos.y, static_cast<std::uint16_t>(there.height - 1));
  // The step was tried against the old map only, so the new one's walls have to be checked here
  // too.
  if (there.wall(pos.x, pos.y) || !walkable(game, to, pos)) {
    // Where I stand: the client ends its crossing.
    return game.send(client, ServerMsg::PlayerMoved{client.player, c.pos, side, false});
  }
  enter_place(game, client, to, pos);
}

void step(Game& game, Client& client, const ClientMsg::Step& m) {
  Character& c = *client.playing;
  // The character turns even if the step then fails.
  c.facing = m.direction;
  const auto& map = game.place_of(c).package.map;
  const auto outcome = map.try_step(c.pos.x, c.pos.y, m.direction);
  if (auto to = outcome.moved()) {
    if (!walkable(game, c.map, *to)) {
      // Someone stands there: the client learns where it still is; the others see a turn.
      game.to_map(c.map, ServerMsg::PlayerMoved{client.player, c.pos, m.direction, m.run});
      return;
    }
    // The position changes before the broadcast and before arrived, which both read it.
    c.pos = *to;
    game.to_map(c.map, ServerMsg::PlayerMoved{client.player, c.pos, m.direction, m.run});
    return arrived(game, client);
  }
  // Only the map's edge can lead to a neighbour. With no neighbour there, or one the game doesn't
  // hold, the step ends like any other blocked one.
  if (outcome.blocked() == game_core::movement::BlockReason::Edge) {
    if (const auto& beyond = map.edges.beyond(m.direction); beyond && game.places.count(*beyond))
      return cross(game, client, m.direction, *beyond);
  }
  // The position is the old one, so this shows a turn on the spot.
  game.to_map(c.map, ServerMsg::PlayerMoved{client.player, c.pos, m.direction, m.run});
}

// Interacting with the tile in front: a door opens or shuts, a sign is read.
bool interact(Game& game, Client& client) {
  Character& c = *client.playing;
  const auto front = game.front(c);
  // Each path returns true, even when there is nothing to do, so an interaction always ends here.
  if (!front) return true;
  Place& place = game.place_of(c);
  const auto* special = place.package.map.attribute_at(front->x, front->y);
  if (!special) return true;
  if (special->kind.is<AttributeKind::Door>()) {
    // A plain door toggles. Opening it by hand also starts the timer that shuts it again.
    if (door_open(place, *front)) {
      shut_door(game, c.map, *front);
    } else {
      open_door(game, c.map, *front, kDoorOpenFor);
    }
  } else if (special->kind.is<AttributeKind::LockedDoor>() && !door_open(place, *front)) {
    line(game, client, "The door is locked.");
  } else if (const auto* sign = special->kind.get_if<AttributeKind::Sign>()) {
    game.send(client, ServerMsg::Sign{sign->text});
  }
  return true;
}

// The flower patches: a stack lies on each item tile, and grows again a while after it is taken.
void regrow(Game& game) {
  for (auto& [id, place] : game.places) {
    for (const auto& special : place.package.map.attributes) {
      const auto* item = special.kind.get_if<AttributeKind::Item>();
      if (!item) continue;
      // Any item on the tile holds back new growth, including one a player dropped there.
      const bool lying = std::any_of(place.items.begin(), place.items.end(),
                                     [&](const auto& i) { return i.pos == special.pos; });
      if (lying) continue;
      protocol::GroundItemInfo info{next_ground_item(place), special.pos, world::flower_stack()};
      // The tile's own amount replaces the count that the flower stack came with.
      info.item.count = item->count;
      place.items.push_back(info);
      game.to_map(id, ServerMsg::GroundItemAppeared{info});
    }
  }
}

// A monster with lines says the next one while a player stands within kHearing of it.
void speak(Game& game, std::size_t line) {
  // Monsters speak on the field map only. The running number is shared by all of them.
  const MapId field = world::field_id();
  bool said = false;
  for (const auto& m : game.places.at(field).monsters) {
    if (m.foe.lines.empty()) continue;
    const bool heard = std::any_of(game.clients.begin(), game.clients.end(), [&](const auto& c) {
      if (!on_map(*c, field)) return false;
      const auto at = c->playing->pos;
      // Distance is the larger of the two offsets, so the hearing range is a square: from (3, 4)
      // to (5, 9) it is 5.
      return std::max(std::abs(at.x - m.info.pos.x), std::abs(at.y - m.info.pos.y)) <= world::kHearing;
    });
    if (!heard) continue;
    // Each monster wraps the shared number to its own list: number 5 with 3 lines picks index 2.
    // One player in range is enough for the whole map to get the message.
    game.to_map(field, ServerMsg::MonsterSays{m.info.id, m.foe.lines[line % m.foe.lines.size()]});
    said = true;
  }
  // The number moves on only if something was said, so no line is skipped while nobody listens.
  // The timer is renewed either way, or speech would stop for good.
  game.after(world::kSpeechEvery, [next = line + (said ? 1 : 0)](Game& g) { speak(g, next); });
}

// Checks all tiles at a fixed beat, so a taken stack comes back at the next beat, at most one
// kRespawn later, and not a full interval after it was taken.
void regrow_often(Game& game) {
  regrow(game);
  game.after(world::kRespawn, regrow_often);
}

}  // namespace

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
    // enter_place marks the client as on the map before calling this, so the entering player is in
    // the list as well.
    if (on_map(*c, map)) enter.players.push_back(player_info(*c));
  }
  enter.players.insert(enter.players.end(), place.people.begin(), place.people.end());
  for (const auto& monster : place.monsters) enter.monsters.push_back(monster.info);
  return enter;
}

void enter_place(Game& game, Client& client, const MapId& map, TilePos pos) {
  Character& c = *client.playing;
  // Fighting ends and the departure is announced while the character still has its old map; after
  // the assignments below, the message would go to the wrong one.
  stop_fighting(game, client);
  if (client.on_map) game.to_map(c.map, ServerMsg::PlayerLeft{client.player}, &client);
  c.map = map;
  c.pos = pos;
  client.on_map = true;
  game.send(client, enter_map(game, map));
  // The map message says nothing about open doors, so they follow one by one, after the client has
  // the map they belong to.
  for (const auto& [x, y] : game.places.at(map).open_doors) game.send(client, ServerMsg::DoorOpened{{x, y}});
  game.to_map(map, ServerMsg::PlayerAppeared{player_info(client)}, &client);
}

ServerMsg::Presence presence(const Character& c, bool entered) {
  return {c.summary.name, c.sheet.level, c.summary.class_name, std::nullopt, std::nullopt, entered};
}

void left(Game& game, Client& client) {
  // Leaving without a character does nothing, so a second call is harmless.
  if (!client.playing) return;
  Character& c = *client.playing;
  stop_fighting(game, client);
  if (client.on_map) game.to_map(c.map, ServerMsg::PlayerLeft{client.player}, &client);
  game.to_playing(presence(c, false), &client);
  // Cleared only after the farewells above, which still need the character's map and the player
  // id.
  client.on_map = false;
  client.playing = nullptr;
  client.player = 0;
  left_society(game, c.summary.id);
}

// One above the highest id lying here, or 1 on an empty place: 1, 2 and 5 give 6. Ids are thus
// unique among the items now on the ground, but a number can return once its item is gone.
game_core::ground::GroundItemId next_ground_item(const Place& place) {
  game_core::ground::GroundItemId next = 1;
  for (const auto& i : place.items) next = std::max(next, i.id + 1);
  return next;
}

bool play_map(Game& game, Client& client, const ClientMsg& msg) {
  Character& c = *client.playing;
  if (auto* m = msg.get_if<ClientMsg::RequestMap>()) {
    // Any map the game holds may be requested, not just the one the character is on.
    auto it = game.places.find(m->map);
    if (it == game.places.end()) {
      game.send(client, ServerMsg::Rejected{"no such map"});
    } else {
      game.send(client, ServerMsg::MapPackage{codec::Box<protocol::MapPackage>(it->second.package)});
    }
    return true;
  }
  if (auto* m = msg.get_if<ClientMsg::Step>()) {
    step(game, client, *m);
    return true;
  }
  if (auto* m = msg.get_if<ClientMsg::Turn>()) {
    c.facing = m->direction;
    game.to_map(c.map, ServerMsg::PlayerMoved{client.player, c.pos, c.facing, false}, &client);
    return true;
  }
  if (msg.is<ClientMsg::Interact>()) return interact(game, client);
  if (auto* m = msg.get_if<ClientMsg::Chat>()) {
    // Empty text must stop here, as the next line reads its first character.
    if (m->text.empty()) return true;
    if (m->text.front() == '/') {
      // Cuts at the first space, so "/dance now" reports "/dance"; without a space the whole text
      // is taken.
      const std::string command = m->text.substr(0, m->text.find(' '));
      line(game, client, "Unknown command: " + command);
    } else {
      game.to_map(c.map, ServerMsg::Chat{protocol::ChatKind::Say, c.summary.name, m->text});
    }
    return true;
  }
  return false;
}

void populate(Game& game) {
  for (auto package : {world::map_package(), world::meadow_package()}) {
    Place place;
    // The revision and the id are read before the objects they come from are moved away.
    place.revision = package.revision();
    place.package = std::move(package);
    const MapId id = place.package.map.id;
    game.places.emplace(id, std::move(place));
  }
  // Needs the loop above to have added the field, as the lookup throws otherwise.
  Place& field = game.places.at(world::field_id());
  field.people.push_back(world::scripted_player());
  for (auto& foe : world::field_foes()) field.monsters.push_back(Monster{foe.info, foe});
  // Grows the first stacks at once, so players don't have to wait a full kRespawn for them.
  regrow(game);
}

// Starts the two timers that then renew themselves without end. One call is enough; a second would
// run everything twice. The places must be filled before the first timer fires, because speak
// looks up the field.
void start_world_clock(Game& game) {
  game.after(world::kSpeechEvery, [](Game& g) { speak(g, 0); });
  game.after(world::kRespawn, regrow_often);
}

}  // namespace game_server
