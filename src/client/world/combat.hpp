#pragma once
// Combat feedback: cast timers and the rising texts over figures.

#include <chrono>
#include <cstdint>
#include <string>

#include "client/world/characters.hpp"
#include "engine/commands.hpp"
#include "game_core/effect.hpp"
#include "protocol/server_msg.hpp"

namespace client::combat {

struct CastTimer {
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::duration duration{};
};

// A rising text over a world position.
struct FloatingText {
  std::string text;
  characters::Vec2 at{};
};

void spawn_hit_text(engine::Commands& commands, const protocol::HitOutcome& outcome, bool on_me,
                    characters::Vec2 at);
void spawn_cast_text(engine::Commands& commands, const std::string& spell, characters::Vec2 at);
void spawn_effect_text(engine::Commands& commands, game_core::effect::Vital vital,
                       std::int64_t amount, protocol::EffectKind kind, characters::Vec2 at);
void spawn_level_up_text(engine::Commands& commands, characters::Vec2 at);

}  // namespace client::combat
