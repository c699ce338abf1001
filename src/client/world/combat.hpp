#pragma once
// Combat: the attack key, the rising texts over figures, and the health and cast bars under them.

#include <chrono>
#include <cstdint>
#include <string>

#include "client/world/characters.hpp"
#include "client/shell/keys.hpp"
#include "engine/commands.hpp"
#include "engine/text2d.hpp"
#include "engine/transform.hpp"
#include "game_core/effect.hpp"
#include "protocol/server_msg.hpp"

namespace client::network {
class Net;
}
namespace client::session {
class Session;
}

namespace client::combat {

// Sends an attack while the attack key is held and my figure stands, at most once every
// 1.05 s of the frame clock; `last` is when the last one went out.
void attack_input(engine::Res<engine::Keyboard> keyboard, engine::Res<keys::KeyBindings> bindings,
                  engine::Res<engine::Time> time, engine::Res<network::Net> net,
                  engine::Query<const characters::Character, engine::With<characters::Me>> mine,
                  engine::Local<std::optional<float>> last);

// On a casting figure, from the cast's start to its end (a monotonic instant, not the frame clock).
struct CastTimer {
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::duration duration{};
};

// Children of a figure: both parts of the health bar bear HealthBar, its fill also HealthFill;
// likewise CastBar and CastFill.
struct HealthBar {};
struct HealthFill {};
struct CastBar {};
struct CastFill {};

// A text rising over a figure for 0.9 s while it fades.
struct FloatingText {
  float age = 0;  // seconds since it was spawned
};

// The rising texts, 8 units above a world point (normally Character::position of the figure).
void spawn_hit_text(engine::Commands& commands, const protocol::HitOutcome& outcome, bool on_me,
                    characters::Vec2 at);
void spawn_cast_text(engine::Commands& commands, const std::string& spell, characters::Vec2 at);
void spawn_effect_text(engine::Commands& commands, game_core::effect::Vital vital,
                       std::int64_t amount, protocol::EffectKind kind, characters::Vec2 at);
void spawn_level_up_text(engine::Commands& commands, characters::Vec2 at);

// Ages, raises and fades every floating text; removes it at 0.9 s.
void float_texts(engine::Res<engine::Time> time, engine::Commands& commands,
                 engine::Query<engine::Entity, FloatingText, engine::Transform, engine::Text2d> texts);

// The bars of the figures the session lists. Visibility and fill are written only when they
// differ, so an unchanged bar is not marked changed.
void update_health_bars(
    engine::Res<session::Session> session,
    engine::Query<const characters::Character, const engine::Children> figures,
    engine::Query<const engine::Visibility, const engine::Transform, engine::Opt<const HealthFill>,
                  engine::With<HealthBar>> bars,
    engine::Query<engine::Visibility, engine::With<HealthBar>> visibility,
    engine::Query<engine::Transform, engine::With<HealthFill>> fills);
// Shown while the figure bears a CastTimer, filling over its duration by the session's clock.
void update_cast_bars(
    engine::Res<session::Session> session,
    engine::Query<const engine::Children, engine::Opt<const CastTimer>, engine::With<characters::Character>> figures,
    engine::Query<const engine::Visibility, const engine::Transform, engine::Opt<const CastFill>,
                  engine::With<CastBar>> bars,
    engine::Query<engine::Visibility, engine::With<CastBar>> visibility,
    engine::Query<engine::Transform, engine::With<CastFill>> fills);

}  // namespace client::combat
