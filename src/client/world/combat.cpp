/*
 * Sends attacks at a limited rate, spawns short-lived floating texts, and keeps the health and
 * cast bars in step with the game state. The spawn functions for texts all end in rise, and
 * float_texts then moves, fades and removes what rise created. The two bar updates work out
 * visibility and fill and leave the writing to set_bars, which expects the bar parts to be direct
 * children of the figure. Character health and the session decide the health bars, while a
 * CastTimer on the figure decides the cast bar.
 */
#include "client/world/combat.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "client/session/network.hpp"
#include "client/session/session.hpp"
#include "protocol/client_msg.hpp"

namespace client::combat {

// The key is read as held, so keeping it down repeats the attack at the limited rate. The message
// carries no target, and nothing is shown from here.
void attack_input(engine::Res<engine::Keyboard> keyboard, engine::Res<keys::KeyBindings> bindings,
                  engine::Res<engine::Time> time, engine::Res<network::Net> net,
                  engine::Query<const characters::Character, engine::With<characters::Me>> mine,
                  engine::Local<std::optional<float>> last) {
  // While a key is awaited for a binding, a press must not count as an attack as well.
  if (bindings->waiting_for || !bindings->key(keys::Action::Attack).held_in(*keyboard)) return;
  const characters::Character* me = mine.single();
  if (!me || me->progress < 1.0f) return;
  // The frame clock in 32 bits, compared with a 32-bit limit, so the rate is exactly 1.05 s.
  const float now = static_cast<float>(time->elapsed());
  // The first attack goes out at once, since no time is stored yet. A refused try returns before
  // the time is updated, so holding the key does not keep pushing the limit back.
  if (*last && now - **last < 1.05f) return;
  *last = now;
  net->send(protocol::ClientMsg{protocol::ClientMsg::Attack{}});
}

namespace {

using engine::Color;

constexpr float kLife = 0.9f;   // seconds a floating text lives
constexpr float kRise = 12.0f;  // world units a second
constexpr Color kGrey = Color::srgb(0.75f, 0.75f, 0.75f);
constexpr Color kGold = Color::srgb(1.0f, 0.85f, 0.2f);

// Starts 8 units above the given point at half scale, so size 24 comes out as 12. Depth 4 lies
// above the 2.0 to 2.5 that figures take on a shown map.
void rise(engine::Commands& commands, std::string text, Color colour, characters::Vec2 at) {
  engine::Text2d t;
  t.text = std::move(text);
  t.font_size = 24;
  t.color = colour;
  t.shadow = engine::TextShadow{};
  commands.spawn(std::move(t), engine::Transform::from_xyz(at[0], at[1] + 8, 4.0f).with_scale(engine::Vec3::splat(0.5f)),
                 FloatingText{});
}

}  // namespace

void spawn_hit_text(engine::Commands& commands, const protocol::HitOutcome& outcome, bool on_me,
                    characters::Vec2 at) {
  using O = protocol::HitOutcome;
  std::string text;
  // Kept by every outcome except damage.
  Color colour = kGrey;
  if (outcome.is<O::Dodge>()) text = "Dodge";
  else if (outcome.is<O::Parry>()) text = "Parry";
  else if (outcome.is<O::Block>()) text = "Block";
  else if (outcome.is<O::Absorbed>()) text = "Absorbed";
  else if (const auto* damage = outcome.get_if<O::Damage>()) {
    text = damage->critical ? fmt::format("{}!", damage->amount) : fmt::format("{}", damage->amount);
    // Critical is tested first, so a critical hit on me is gold and not red: 42 shows as "42!" in
    // gold, a normal 42 on me as "42" in red.
    colour = damage->critical ? kGold : on_me ? Color::srgb(1.0f, 0.35f, 0.3f) : engine::white;
  }
  rise(commands, std::move(text), colour, at);
}

void spawn_cast_text(engine::Commands& commands, const std::string& spell, characters::Vec2 at) {
  rise(commands, fmt::format("Casting {}!", spell), Color::srgb(0.6f, 0.85f, 1.0f), at);
}

void spawn_effect_text(engine::Commands& commands, game_core::effect::Vital vital, std::int64_t amount,
                       protocol::EffectKind kind, characters::Vec2 at) {
  // The fallback, which harm or heal replaces below.
  Color colour = Color::srgb(0.8f, 0.45f, 1.0f);  // special
  if (kind == protocol::EffectKind::Harm) colour = Color::srgb(1.0f, 0.33f, 0.33f);
  // The vital matters only for heals: MP is blue, anything else green.
  if (kind == protocol::EffectKind::Heal)
    colour = vital == game_core::effect::Vital::MP ? Color::srgb(0.33f, 0.33f, 1.0f) : Color::srgb(0.33f, 1.0f, 0.33f);
  // The format always writes a sign: 12 becomes "+12" and -5 stays "-5".
  rise(commands, fmt::format("{:+}", amount), colour, at);
}

void spawn_level_up_text(engine::Commands& commands, characters::Vec2 at) {
  rise(commands, "Level up!", kGold, at);
}

void float_texts(engine::Res<engine::Time> time, engine::Commands& commands,
                 engine::Query<engine::Entity, FloatingText, engine::Transform, engine::Text2d> texts) {
  const float dt = time->delta();
  for (auto [e, floating, transform, text] : texts) {
    floating.age += dt;
    // Checked before the fade, so alpha never falls below 0, and `continue` skips changes to an
    // entity about to go.
    if (floating.age >= kLife) {
      commands.entity(e).despawn();
      continue;
    }
    // Over its whole life a text climbs a little under 11 units.
    transform.translation.y += kRise * dt;
    // Linear: half the life, 0.45 s, leaves half the opacity.
    text.color.a = 1.0f - floating.age / kLife;  // the shadow keeps its own alpha
  }
}

namespace {

// Shows or hides every bar part and sets the fill's width, writing only what differs.
template <class Bars, class Visibilities, class Fills>
void set_bars(const engine::Children& children, bool shown, std::optional<float> fill, const Bars& bars,
              Visibilities& visibility, Fills& fills) {
  const engine::Visibility wanted = shown ? engine::Visibility::Inherited : engine::Visibility::Hidden;
  for (engine::Entity child : children) {
    auto part = bars.get(child);
    // Labels, the status node and the parts of the other bar do not match the query and are
    // skipped.
    if (!part) continue;
    const auto& [seen, transform, is_fill] = *part;
    // Dereferenced unchecked, so `visibility` has to match every child that `bars` matches;
    // callers pass queries with the same bar marker.
    if (seen != wanted) *visibility.get(child) = wanted;
    // With no fill value the old width stays. Only parts with the fill marker are scaled; the
    // background keeps its full width.
    if (is_fill && fill && transform.scale.x != *fill) fills.get(child)->scale.x = *fill;
  }
}

}  // namespace

// Starts from the session's player and monster lists, not from all figures, because the id is
// needed to ask whose health may be seen.
void update_health_bars(
    engine::Res<session::Session> session,
    engine::Query<const characters::Character, const engine::Children> figures,
    engine::Query<const engine::Visibility, const engine::Transform, engine::Opt<const HealthFill>,
                  engine::With<HealthBar>> bars,
    engine::Query<engine::Visibility, engine::With<HealthBar>> visibility,
    engine::Query<engine::Transform, engine::With<HealthFill>> fills) {
  const session::Session& s = *session;
  auto upkeep = [&](const protocol::Who& who, engine::Entity e, bool mine) {
    auto figure = figures.get(e);
    if (!figure) return;
    const auto& [c, children] = *figure;
    const protocol::Health h = c.health;
    bool shown = false;
    std::optional<float> fill;
    // A maximum of 0 means the health is unknown: the bar stays hidden and the division is
    // skipped.
    if (h.max != 0) {
      // In floating point: 50 of 200 is a quarter, not 0.
      fill = std::min(float(double(h.current) / double(h.max)), 1.0f);
      shown = mine ? h.current < h.max : s.sees_health_of(who);
    }
    set_bars(children, shown, fill, bars, visibility, fills);
  };
  // Until my_id is set no player counts as mine.
  for (const auto& [id, e] : s.players) upkeep(protocol::Who::player(id), e, s.my_id && *s.my_id == id);
  for (const auto& [id, e] : s.monsters) upkeep(protocol::Who::monster(id), e, false);
}

void update_cast_bars(
    engine::Res<session::Session> session,
    engine::Query<const engine::Children, engine::Opt<const CastTimer>, engine::With<characters::Character>> figures,
    engine::Query<const engine::Visibility, const engine::Transform, engine::Opt<const CastFill>,
                  engine::With<CastBar>> bars,
    engine::Query<engine::Visibility, engine::With<CastBar>> visibility,
    engine::Query<engine::Transform, engine::With<CastFill>> fills) {
  // Read once, so all bars of this frame are measured against the same moment.
  const auto now = session->now();
  for (auto [children, timer] : figures) {
    // A figure without a timer passes no fill, which hides the bar and leaves its width alone.
    std::optional<float> fill;
    if (timer) {
      using Seconds = std::chrono::duration<double>;
      const double elapsed = Seconds(now - timer->start).count();
      // The lower bound of a millisecond keeps a cast of zero length from dividing by zero.
      const double length = std::max(Seconds(timer->duration).count(), 0.001);
      // One second into a four-second cast gives 0.25. The clamp covers a start that still lies
      // ahead and a cast past its end, whose bar stays full for as long as the timer remains.
      fill = float(std::clamp(elapsed / length, 0.0, 1.0));
    }
    set_bars(children, timer != nullptr, fill, bars, visibility, fills);
  }
}

}  // namespace client::combat
