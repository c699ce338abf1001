#pragma once
// Player and monster figures: the figure component the session moves and the view draws, its
// animation, and walking my own figure with the movement keys.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/world/sheets.hpp"
#include "engine/commands.hpp"
#include "engine/input.hpp"
#include "engine/query.hpp"
#include "engine/sprite.hpp"
#include "engine/system.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "game_core/movement.hpp"
#include "game_core/spell.hpp"
#include "protocol/role.hpp"
#include "protocol/who.hpp"
#include "protocol/world.hpp"

namespace client::network {
class Net;
}
namespace client::session {
class Session;
}
namespace editor_plugin::view {
struct ShownMap;
}

namespace client::characters {

using Vec2 = std::array<float, 2>;

// The world centre of a tile: world y grows upwards, map rows downwards.
Vec2 tile_centre(std::uint16_t x, std::uint16_t y);

struct Character {
  std::uint16_t x = 0, y = 0;  // the tile stood on or stepped to
  Vec2 from{}, to{};           // where the step started, and the centre of (x, y)
  float progress = 1.0f;       // 0 to 1, 1 = standing
  float speed = 4.0f;          // steps a second: 4 walking, 6 running
  float lunge = 0.0f;          // seconds left of the attack bump
  protocol::Health health;     // 0 of 0 while unknown
  std::uint16_t look = 0;
  game_core::movement::Direction facing = game_core::movement::Direction::Down;

  // Starts a step to a tile from where the figure is now; a far jump lands at once.
  void step_to(std::uint16_t tx, std::uint16_t ty, bool run);
  // The drawn position: the step interpolated, plus the attack bump towards the facing.
  Vec2 position() const;
};

// My own figure.
struct Me {};
// A figure drawn from the large-monster sheet; its cells follow the same rule.
struct Large {};
struct Killer {
  bool killer = false;
};
struct GuildTag {
  std::optional<protocol::GuildBadge> badge;
};
struct Statuses {
  std::vector<game_core::spell::Status> statuses;
};
struct Rank {
  protocol::Role role;
};
struct PlayerName {
  std::string name;
};
struct MonsterName {
  std::string name;
  bool large = false;
};

// The sheet cell a figure shows: look × 12 + facing × 3 + frame, where the frame is 2 while
// lunging, else 1 in the first half of a step, else 0. Computed in 32 bits, so any look gives
// its own cell (one beyond the sheet draws nothing).
std::uint32_t frame_cell(const Character& c);

// Advances every figure's step and lunge and places it: deeper (drawn later) further down the
// shown map.
void animate(engine::Res<engine::Time> time, engine::Res<editor_plugin::view::ShownMap> shown,
             engine::Query<Character, engine::Transform> figures);
// Writes every figure's atlas cell.
void show_frames(engine::Query<const Character, engine::Sprite> figures);

// Walks, turns or sends my figure over the map edge for a held movement key (W A S D or the
// arrows, either Shift to run), predicting the step at once.
void move_input(engine::Res<engine::Keyboard> keyboard, engine::Res<network::Net> net,
                engine::Res<editor_plugin::view::ShownMap> shown,
                engine::ResMut<session::Session> session,
                engine::Query<Character, engine::With<Me>> mine,
                engine::Query<const Character, engine::Without<Me>> others);

// A player standing on its tile.
engine::Entity spawn(engine::Commands& commands, const sheets::Sheets& sheets,
                     const protocol::PlayerInfo& info);
// A player with a prepared figure; look and facing come from the info.
engine::Entity spawn_as(engine::Commands& commands, const sheets::Sheets& sheets,
                        const protocol::PlayerInfo& info, Character character);
// A monster standing on its tile at walking speed.
engine::Entity spawn_monster(engine::Commands& commands, const sheets::Sheets& sheets,
                             const protocol::MonsterInfo& info);

}  // namespace client::characters
