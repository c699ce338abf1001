// Combat feedback: the rising texts, and the health and cast bars under the figures.
#include "client/world/combat.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "client/world/world_testing.hpp"

namespace client::combat {
namespace {

using engine::Color;
using engine::Entity;
using game_core::effect::Vital;
using protocol::EffectKind;
using protocol::HitOutcome;
using world_testing::WorldView;

constexpr Color kGrey = Color::srgb(0.75f, 0.75f, 0.75f);
constexpr Color kGold = Color::srgb(1.0f, 0.85f, 0.2f);

std::vector<Entity> floating(WorldView& w) {
  std::vector<Entity> out;
  for (Entity e : w.world().entities())
    if (w.world().has<FloatingText>(e)) out.push_back(e);
  return out;
}

TEST(FloatingTexts, WhatEachSpawnerSaysAndInWhichColour) {
  using Spawn = std::function<void(engine::Commands&, characters::Vec2)>;
  // The closures copy their arguments, because they run from the loop after these parameters have
  // gone; the place is left open until then.
  auto hit = [](HitOutcome o, bool on_me) -> Spawn {
    return [=](engine::Commands& c, characters::Vec2 at) { spawn_hit_text(c, o, on_me, at); };
  };
  auto effect = [](Vital v, std::int64_t amount, EffectKind k) -> Spawn {
    return [=](engine::Commands& c, characters::Vec2 at) { spawn_effect_text(c, v, amount, k, at); };
  };
  struct Case {
    const char* what;
    Spawn spawn;
    std::string text;
    Color colour;
  };
  // 4294967295 is the largest unsigned 32-bit value and would read -1 if it passed through a
  // signed one. The lowest 64-bit amount has no positive counterpart, so printing a minus sign and
  // then the negated number would overflow on it. Effects carry their sign, a plus from zero
  // upwards, while hits show a bare number. A critical is gold whomever it struck; harm has one
  // red for both vitals, whereas healing is green on hit points and blue on mana.
  const Case cases[] = {
      {"dodge", hit(HitOutcome::Dodge{}, false), "Dodge", kGrey},
      {"parry", hit(HitOutcome::Parry{}, true), "Parry", kGrey},
      {"block", hit(HitOutcome::Block{}, false), "Block", kGrey},
      {"absorbed", hit(HitOutcome::Absorbed{}, false), "Absorbed", kGrey},
      {"critical on someone", hit(HitOutcome::Damage{37, true}, false), "37!", kGold},
      {"critical on me: gold too", hit(HitOutcome::Damage{37, true}, true), "37!", kGold},
      {"damage on me", hit(HitOutcome::Damage{12, false}, true), "12", Color::srgb(1.0f, 0.35f, 0.3f)},
      {"damage on someone", hit(HitOutcome::Damage{4294967295u, false}, false), "4294967295", engine::white},
      {"cast", [](engine::Commands& c, characters::Vec2 at) { spawn_cast_text(c, "Fire", at); }, "Casting Fire!",
       Color::srgb(0.6f, 0.85f, 1.0f)},
      {"heal on hit points", effect(Vital::HP, 5, EffectKind::Heal), "+5", Color::srgb(0.33f, 1.0f, 0.33f)},
      {"heal on mana", effect(Vital::MP, 5, EffectKind::Heal), "+5", Color::srgb(0.33f, 0.33f, 1.0f)},
      {"harm", effect(Vital::HP, -3, EffectKind::Harm), "-3", Color::srgb(1.0f, 0.33f, 0.33f)},
      {"harm on mana", effect(Vital::MP, -3, EffectKind::Harm), "-3", Color::srgb(1.0f, 0.33f, 0.33f)},
      {"special", effect(Vital::MP, 2, EffectKind::Special), "+2", Color::srgb(0.8f, 0.45f, 1.0f)},
      {"zero has a plus sign", effect(Vital::HP, 0, EffectKind::Heal), "+0", Color::srgb(0.33f, 1.0f, 0.33f)},
      {"the lowest amount, whole", effect(Vital::HP, std::numeric_limits<std::int64_t>::min(), EffectKind::Harm),
       "-9223372036854775808", Color::srgb(1.0f, 0.33f, 0.33f)},
      {"the highest amount, whole", effect(Vital::HP, std::numeric_limits<std::int64_t>::max(), EffectKind::Heal),
       "+9223372036854775807", Color::srgb(0.33f, 1.0f, 0.33f)},
      {"level up", [](engine::Commands& c, characters::Vec2 at) { spawn_level_up_text(c, at); }, "Level up!", kGold},
  };
  WorldView w;
  w.frame();
  for (const Case& c : cases) {
    w.with_commands([&](engine::Commands& commands) { c.spawn(commands, {100, -50}); });
    const auto made = floating(w);
    // Fatal, since made[0] is read below.
    ASSERT_EQ(made.size(), 1u) << c.what;
    // Fields not set here keep their defaults, and the whole struct is compared, so a spawner that
    // touched another one would fail too.
    engine::Text2d expected;
    expected.text = c.text;
    expected.font_size = 24;
    expected.color = c.colour;
    expected.shadow = engine::TextShadow{Color::srgb(0, 0, 0, 0.75f), {2, -2}};
    EXPECT_EQ(*w.world().get<engine::Text2d>(made[0]), expected) << c.what;
    // The text starts 8 units above the point, -50 + 8 = -42, and the half scale shows size 24 as
    // 12.
    EXPECT_EQ(*w.world().get<engine::Transform>(made[0]),
              engine::Transform::from_xyz(100, -42, 4.0f).with_scale(engine::Vec3::splat(0.5f)))
        << c.what;
    EXPECT_EQ(w.world().get<FloatingText>(made[0])->age, 0.0f) << c.what;
    // Leaves the world without texts, or the next case would count two.
    w.world().despawn(made[0]);
  }
}

TEST(FloatingTexts, RiseFadeAndGoAtNineTenths) {
  WorldView w;
  w.frame();
  w.with_commands([](engine::Commands& c) { spawn_level_up_text(c, {10, 20}); });
  const Entity e = floating(w).at(0);
  // Half of the 0.9 s life, so alpha is 1 - 0.45 / 0.9 = 0.5.
  w.frame(0.45);
  const engine::Text2d& text = *w.world().get<engine::Text2d>(e);
  EXPECT_EQ(text.color.a, 0.5f);
  // The fade is written to the text's own colour alone; the shadow keeps the alpha it was spawned
  // with.
  EXPECT_EQ(text.shadow->color.a, 0.75f);
  // Spawned at 20 + 8 = 28 and risen 5.4 in 0.45 s, which is 12 units a second.
  EXPECT_FLOAT_EQ(w.world().get<engine::Transform>(e)->translation.y, 28 + 5.4f);
  EXPECT_EQ(w.world().get<FloatingText>(e)->age, 0.45f);
  w.frame(0.45);  // 0.45f + 0.45f is 0.9f
  // The limit is inclusive: an age equal to 0.9 already removes the text. The reference taken
  // above must not be read from here on, as its entity has gone.
  EXPECT_FALSE(w.world().alive(e));
}

// Figures spawned as the session spawns them, listed in its maps: player 1 is me.
struct Bars : ::testing::Test {
  WorldView w;
  Entity spawn_player(game_core::PlayerId id) {
    protocol::PlayerInfo info;
    info.id = id;
    info.name = "P";
    const Entity e = w.with_commands([&](engine::Commands& c) { return characters::spawn(c, w.sheets(), info); });
    w.session().players[id] = e;
    return e;
  }
  Entity spawn_monster(protocol::MonsterId id, bool listed = true) {
    protocol::MonsterInfo info;
    info.id = id;
    const Entity e = w.with_commands([&](engine::Commands& c) { return characters::spawn_monster(c, w.sheets(), info); });
    if (listed) w.session().monsters[id] = e;
    return e;
  }
  // Adds a running effect that reveals `who` up to, but not including, `until`.
  void reveal(protocol::Who who, session::Instant until) {
    protocol::RunningView v;
    v.kind = protocol::RunningKind::Reveal{who};
    w.session().effects.emplace_back(v, until);
  }
  // The bar parts of a figure marked T: their visibility (equal for both) and the fill's width.
  template <class T, class Fill>
  std::pair<bool, float> bar(Entity figure) {
    // Empty until the first part is met, so that only a second part is compared with it.
    std::optional<bool> shown;
    // A width that no bar has: a figure without a fill part then matches no expected value.
    float fill = -1;
    for (Entity part : w.world().children(figure)) {
      if (!w.world().has<T>(part)) continue;
      const bool visible = *w.world().get<engine::Visibility>(part) == engine::Visibility::Inherited;
      EXPECT_TRUE(visible || *w.world().get<engine::Visibility>(part) == engine::Visibility::Hidden);
      if (shown) {
        EXPECT_EQ(*shown, visible) << "both parts alike";
      }
      shown = visible;
      if (w.world().has<Fill>(part)) fill = w.world().get<engine::Transform>(part)->scale.x;
    }
    return {shown.value_or(false), fill};
  }
  // Change ticks of each child's visibility and transform, in child order, so two equal lists mean
  // that nothing was written in between, not even an equal value. The label and the status entity
  // are children too and are covered with the bars.
  std::vector<engine::Tick> bar_ticks(Entity figure) {
    std::vector<engine::Tick> out;
    for (Entity part : w.world().children(figure)) {
      if (auto t = w.world().ticks<engine::Visibility>(part)) out.push_back(t->changed);
      if (auto t = w.world().ticks<engine::Transform>(part)) out.push_back(t->changed);
    }
    return out;
  }
};

TEST_F(Bars, HealthBarsByFigureAndHealth) {
  const Entity me = spawn_player(1), member = spawn_player(2), stranger = spawn_player(3);
  const Entity revealed = spawn_monster(5), was_revealed = spawn_monster(6);
  const Entity unlisted = spawn_monster(9, false);
  protocol::PartyMember m;
  m.id = 2;
  w.session().party.push_back(m);
  reveal(protocol::Who::monster(5), *w.now + std::chrono::seconds(5));
  reveal(protocol::Who::monster(6), *w.now);  // ends now: expired
  w.frame();

  struct Health {
    const char* what;
    protocol::Health health;
  };
  const Health healths[] = {{"0/0", {0, 0}}, {"full", {200, 200}}, {"50 of 200", {50, 200}}, {"above", {300, 200}}};
  struct Figure {
    const char* what;
    Entity e;
    bool shown[4];  // by health, in the order above
  };
  const Figure figures[] = {{"me", me, {false, false, true, false}},
                            {"party member", member, {false, true, true, true}},
                            {"revealed", revealed, {false, true, true, true}},
                            {"reveal expired", was_revealed, {false, false, false, false}},
                            {"anyone else", stranger, {false, false, false, false}}};
  // 50 / 200 gives 0.25, and 300 / 200 is held at 1. The same width is expected of hidden bars:
  // the fill follows the health of a listed figure, shown or not.
  const float fills[] = {1, 1, 0.25f, 1};  // 0/0 leaves the fill as spawned
  // 0/0 has to come first, as it leaves the last width in place; after 50 of 200 that would be
  // 0.25, not 1.
  for (std::size_t h = 0; h < 4; ++h) {
    for (const Figure& f : figures) w.character(f.e).health = healths[h].health;
    // Health that would give 0.25 if the system reached this figure; its fill has to stay at 1.
    w.character(unlisted).health = {50, 200};
    w.frame();
    for (const Figure& f : figures) {
      const auto [shown, fill] = bar<HealthBar, HealthFill>(f.e);
      EXPECT_EQ(shown, f.shown[h]) << f.what << ", " << healths[h].what;
      EXPECT_EQ(fill, fills[h]) << f.what << ", " << healths[h].what;
    }
    EXPECT_EQ((bar<HealthBar, HealthFill>(unlisted)), std::make_pair(false, 1.0f)) << "unlisted, left alone";
    // Another frame changes nothing and writes nothing.
    std::vector<std::vector<engine::Tick>> before;
    for (const Figure& f : figures) before.push_back(bar_ticks(f.e));
    w.frame();
    for (std::size_t i = 0; i < std::size(figures); ++i)
      EXPECT_EQ(bar_ticks(figures[i].e), before[i]) << figures[i].what << ", " << healths[h].what;
  }
}

TEST_F(Bars, CastBarsFillByTheSessionsClockAndHideWhenTheTimerGoes) {
  // The second cast gets no length, so its fraction cannot come from a plain division.
  const Entity caster = spawn_monster(5), quick = spawn_monster(6);
  w.frame();
  EXPECT_EQ((bar<CastBar, CastFill>(caster)), std::make_pair(false, 0.0f));
  w.world().insert(caster, CastTimer{*w.now, std::chrono::seconds(2)});
  w.world().insert(quick, CastTimer{*w.now, std::chrono::seconds(0)});
  // The clock still stands at the start, so both fills are 0, even where the duration is 0 as
  // well.
  w.frame();
  EXPECT_EQ((bar<CastBar, CastFill>(caster)), std::make_pair(true, 0.0f));
  EXPECT_EQ((bar<CastBar, CastFill>(quick)), std::make_pair(true, 0.0f));
  *w.now += std::chrono::milliseconds(1);
  w.frame();
  EXPECT_EQ((bar<CastBar, CastFill>(quick)), std::make_pair(true, 1.0f)) << "a cast of length 0, 1 ms on";
  *w.now += std::chrono::milliseconds(999);
  // 1 ms and 999 ms make 1 s of the 2 s cast.
  w.frame();
  EXPECT_EQ((bar<CastBar, CastFill>(caster)), std::make_pair(true, 0.5f)) << "half-way";
  *w.now += std::chrono::seconds(5);
  // 6 s into a 2 s cast would give 3, held at 1.
  w.frame();
  EXPECT_EQ((bar<CastBar, CastFill>(caster)), std::make_pair(true, 1.0f)) << "full after the duration";
  const auto ticks = bar_ticks(caster);
  w.frame();
  EXPECT_EQ(bar_ticks(caster), ticks) << "a full bar is not written again";
  // The end of a cast only hides the bar; the fill is written while a timer is there.
  w.world().remove<CastTimer>(caster);
  w.frame();
  EXPECT_EQ((bar<CastBar, CastFill>(caster)), std::make_pair(false, 1.0f)) << "hidden, keeping its fill";
}

}  // namespace
}  // namespace client::combat
