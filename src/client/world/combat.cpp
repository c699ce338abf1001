#include "client/world/combat.hpp"

#include <fmt/format.h>

#include "client/session/network.hpp"
#include "protocol/client_msg.hpp"

namespace client::combat {

void attack_input(engine::Res<engine::Keyboard> keyboard, engine::Res<keys::KeyBindings> bindings,
                  engine::Res<engine::Time> time, engine::Res<network::Net> net,
                  engine::Query<const characters::Character, engine::With<characters::Me>> mine,
                  engine::Local<std::optional<float>> last) {
  if (bindings->waiting_for || !bindings->key(keys::Action::Attack).held_in(*keyboard)) return;
  const characters::Character* me = mine.single();
  if (!me || me->progress < 1.0f) return;
  // The frame clock in 32 bits, compared with a 32-bit limit, so the rate is exactly 1.05 s.
  const float now = static_cast<float>(time->elapsed());
  if (*last && now - **last < 1.05f) return;
  *last = now;
  net->send(protocol::ClientMsg{protocol::ClientMsg::Attack{}});
}

namespace {
constexpr float kAbove = 24.0f;
void rise(engine::Commands& commands, std::string text, characters::Vec2 at) {
  commands.spawn(FloatingText{std::move(text), {at[0], at[1] + kAbove}});
}
}  // namespace

void spawn_hit_text(engine::Commands& commands, const protocol::HitOutcome& outcome, bool on_me,
                    characters::Vec2 at) {
  (void)on_me;
  std::string text = std::visit(
      [](const auto& o) -> std::string {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, protocol::HitOutcome::Dodge>) return "Dodge";
        else if constexpr (std::is_same_v<T, protocol::HitOutcome::Parry>) return "Parry";
        else if constexpr (std::is_same_v<T, protocol::HitOutcome::Block>) return "Block";
        else if constexpr (std::is_same_v<T, protocol::HitOutcome::Absorbed>) return "Absorbed";
        else return o.critical ? fmt::format("{}!", o.amount) : fmt::format("{}", o.amount);
      },
      outcome.value);
  rise(commands, std::move(text), at);
}

void spawn_cast_text(engine::Commands& commands, const std::string& spell, characters::Vec2 at) {
  rise(commands, fmt::format("Casting {}!", spell), at);
}

void spawn_effect_text(engine::Commands& commands, game_core::effect::Vital, std::int64_t amount,
                       protocol::EffectKind, characters::Vec2 at) {
  rise(commands, fmt::format("{:+}", amount), at);
}

void spawn_level_up_text(engine::Commands& commands, characters::Vec2 at) {
  rise(commands, "Level up!", at);
}

}  // namespace client::combat
