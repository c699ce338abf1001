#pragma once
// Combat: the attack key, cast timers and the rising texts over figures.

#include <chrono>
#include <cstdint>
#include <string>

#include "client/world/characters.hpp"
#include "client/shell/keys.hpp"
#include "engine/commands.hpp"
#include "game_core/effect.hpp"
#include "protocol/server_msg.hpp"

namespace client::network {
class Net;
}

namespace client::combat {

// Sends an attack while the attack key is held and my figure stands, at most once every
// 1.05 s of the frame clock; `last` is when the last one went out.
void attack_input(engine::Res<engine::Keyboard> keyboard, engine::Res<keys::KeyBindings> bindings,
                  engine::Res<engine::Time> time, engine::Res<network::Net> net,
                  engine::Query<const characters::Character, engine::With<characters::Me>> mine,
                  engine::Local<std::optional<float>> last);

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
