#include "client/world/combat.hpp"

#include <fmt/format.h>

namespace client::combat {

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
