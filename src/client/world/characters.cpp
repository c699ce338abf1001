#include "client/world/characters.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/session/network.hpp"
#include "client/session/session.hpp"
#include "editor_plugin/view.hpp"
#include "protocol/client_msg.hpp"

namespace client::characters {

namespace {
constexpr float kLungeSeconds = 0.2f;
constexpr float kLungeReach = 8.0f;
constexpr float kJumpDistance = 48.0f;
}  // namespace

Vec2 tile_centre(std::uint16_t x, std::uint16_t y) {
  return {32.0f * float(x) + 16.0f, -(32.0f * float(y) + 16.0f)};
}

void Character::step_to(std::uint16_t tx, std::uint16_t ty, bool run) {
  Vec2 now{from[0] + (to[0] - from[0]) * std::min(progress, 1.0f),
         from[1] + (to[1] - from[1]) * std::min(progress, 1.0f)};
  x = tx;
  y = ty;
  to = tile_centre(tx, ty);
  from = now;
  progress = 0.0f;
  speed = run ? 6.0f : 4.0f;
  if (std::hypot(to[0] - from[0], to[1] - from[1]) > kJumpDistance) {
    from = to;
    progress = 1.0f;
  }
}

Vec2 Character::position() const {
  float p = std::min(progress, 1.0f);
  Vec2 out{from[0] + (to[0] - from[0]) * p, from[1] + (to[1] - from[1]) * p};
  if (lunge > 0.0f) {
    // Out and back: no offset as the lunge starts and ends, the full reach half-way.
    float reach = std::sin((1.0f - lunge / kLungeSeconds) * std::numbers::pi_v<float>) * kLungeReach;
    switch (facing) {
      case game_core::movement::Direction::Up: out[1] += reach; break;
      case game_core::movement::Direction::Down: out[1] -= reach; break;
      case game_core::movement::Direction::Left: out[0] -= reach; break;
      case game_core::movement::Direction::Right: out[0] += reach; break;
    }
  }
  return out;
}

std::uint32_t frame_cell(const Character& c) {
  const std::uint32_t frame = c.lunge > 0.0f ? 2 : c.progress < 0.5f ? 1 : 0;
  return std::uint32_t{c.look} * 12 + static_cast<std::uint32_t>(c.facing) * 3 + frame;
}

void animate(engine::Res<engine::Time> time, engine::Res<editor_plugin::view::ShownMap> shown,
             engine::Query<Character, engine::Transform> figures) {
  const float dt = time->delta();
  // The depth divisor; a map without rows (a resize to 0 applies) counts as no map.
  const float height = shown->map && shown->map->height > 0 ? float(shown->map->height) * 32.0f : 1.0f;
  for (auto [c, transform] : figures) {
    c.progress = std::min(c.progress + dt * c.speed, 1.0f);
    c.lunge = std::max(c.lunge - dt, 0.0f);
    const Vec2 at = c.position();
    transform.translation = {at[0], at[1], 2.0f - 0.5f * at[1] / height};
  }
}

void show_frames(engine::Query<const Character, engine::Sprite> figures) {
  for (auto [c, sprite] : figures)
    if (sprite.atlas) sprite.atlas->index = frame_cell(c);
}

namespace {

using game_core::movement::Direction;

// The first direction, in the order up, down, left, right, one of whose keys is held.
std::optional<Direction> held_direction(const engine::Keyboard& keyboard) {
  using engine::Key;
  struct Keys {
    Direction direction;
    Key letter, arrow;
  };
  static constexpr Keys kTable[] = {{Direction::Up, Key::W, Key::Up},
                                    {Direction::Down, Key::S, Key::Down},
                                    {Direction::Left, Key::A, Key::Left},
                                    {Direction::Right, Key::D, Key::Right}};
  for (const Keys& k : kTable)
    if (keyboard.held(k.letter) || keyboard.held(k.arrow)) return k.direction;
  return std::nullopt;
}

bool stunned(const session::Session& s) {
  const auto now = s.now();
  return std::any_of(s.effects.begin(), s.effects.end(), [&](const auto& effect) {
    return effect.first.kind.template is<protocol::RunningKind::Stun>() && effect.second > now;
  });
}

}  // namespace

void move_input(engine::Res<engine::Keyboard> keyboard, engine::Res<network::Net> net,
                engine::Res<editor_plugin::view::ShownMap> shown,
                engine::ResMut<session::Session> session,
                engine::Query<Character, engine::With<Me>> mine,
                engine::Query<const Character, engine::Without<Me>> others) {
  using protocol::ClientMsg;
  session::Session& s = *session;
  Character* me = mine.single();
  if (!me || me->progress < 1.0f) return;
  const auto direction = held_direction(*keyboard);
  if (!direction) return;
  const bool run = keyboard->any_held({engine::Key::LeftShift, engine::Key::RightShift});
  if (stunned(s) || s.edge_crossing || !s.held_messages.empty()) return;

  // From here on my figure faces the key's way, whatever the map says.
  const Direction facing_before = me->facing;
  me->facing = *direction;
  if (!shown->map) return;
  const game_core::map::Map& map = *shown->map;

  // Taken: a tile another figure stands on or walks to, or a locked door not listed open.
  auto occupied = [&](std::uint16_t x, std::uint16_t y) {
    for (const Character& other : others)
      if (other.x == x && other.y == y) return true;
    const auto* special = map.attribute_at(x, y);
    if (!special || !special->kind.is<game_core::attribute::AttributeKind::LockedDoor>()) return false;
    const game_core::map::TilePos tile{x, y};
    return std::find(s.open_doors.begin(), s.open_doors.end(), tile) == s.open_doors.end();
  };
  const auto outcome = map.try_move(me->x, me->y, *direction, occupied);
  if (const auto to = outcome.moved()) {
    me->step_to(to->x, to->y, run);
    s.predicted_steps.push_back(*to);
    net->send(ClientMsg{ClientMsg::Step{*direction, run}});
  } else if (outcome.blocked() == game_core::movement::BlockReason::Edge && map.edges.beyond(*direction) &&
             s.predicted_steps.empty()) {
    // Over the edge only once every predicted step is confirmed: the server answers with the
    // neighbour map, or with where I stand.
    s.edge_crossing = {*direction, run};
    net->send(ClientMsg{ClientMsg::Step{*direction, run}});
  } else if (*direction != facing_before) {
    net->send(ClientMsg{ClientMsg::Turn{*direction}});
  }
}

engine::Entity spawn(engine::Commands& commands, const sheets::Sheets& sheets,
                     const protocol::PlayerInfo& info) {
  Character c;
  c.x = info.pos.x;
  c.y = info.pos.y;
  c.from = c.to = tile_centre(info.pos.x, info.pos.y);
  return spawn_as(commands, sheets, info, c);
}

engine::Entity spawn_as(engine::Commands& commands, const sheets::Sheets&,
                        const protocol::PlayerInfo& info, Character character) {
  character.look = info.look;
  character.facing = info.facing;
  return commands
      .spawn(std::move(character), Rank{info.role}, Killer{info.killer}, GuildTag{info.guild},
             PlayerName{info.name})
      .id();
}

engine::Entity spawn_monster(engine::Commands& commands, const sheets::Sheets&,
                             const protocol::MonsterInfo& info) {
  Character c;
  c.x = info.pos.x;
  c.y = info.pos.y;
  c.from = c.to = tile_centre(info.pos.x, info.pos.y);
  c.look = info.look;
  c.facing = info.facing;
  if (info.health) c.health = *info.health;
  return commands.spawn(std::move(c), MonsterName{info.name, info.large}).id();
}

}  // namespace client::characters
