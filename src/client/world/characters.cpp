#include "client/world/characters.hpp"

#include <cmath>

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
    float reach = kLungeReach * (lunge / kLungeSeconds);
    switch (facing) {
      case game_core::movement::Direction::Up: out[1] += reach; break;
      case game_core::movement::Direction::Down: out[1] -= reach; break;
      case game_core::movement::Direction::Left: out[0] -= reach; break;
      case game_core::movement::Direction::Right: out[0] += reach; break;
    }
  }
  return out;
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
