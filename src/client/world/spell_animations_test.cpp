// Spell animations: their sheet and cells, following the figure, and their end.
#include "client/world/spell_animations.hpp"

#include <gtest/gtest.h>

#include "client/world/world_testing.hpp"

namespace client::spell_animations {
namespace {

using engine::Entity;
using world_testing::WorldView;

// The spawn in play is only queued, so this finds the animation once with_commands has applied its
// queue.
std::vector<Entity> animations(WorldView& w) {
  std::vector<Entity> out;
  for (Entity e : w.world().entities())
    if (w.world().has<Playing>(e)) out.push_back(e);
  return out;
}

TEST(SpellAnimations, PlayPicksTheSheetByTheFlag) {
  WorldView w({.sheets = true});
  // This frame runs start-up, where the sheets are loaded; w.sheets() has no resource to give
  // before it. Real sheets are needed here, as in an empty Sheets both choices of the flag would
  // look alike.
  w.frame();
  const Entity figure = w.figure(2, 2);
  struct Case {
    std::uint16_t anim;
    bool large;
  };
  for (const Case c : {Case{3, false}, Case{7, true}, Case{65535, false}}) {
    w.with_commands([&](engine::Commands& commands) { play(commands, w.sheets(), figure, c.anim, c.large, {40, -60}); });
    const auto made = animations(w);
    ASSERT_EQ(made.size(), 1u);
    const sheets::Sheet& sheet = c.large ? w.sheets().spells_large : w.sheets().spells;
    // In 32 bits: 65535 × 12 = 786420, past the sheet, draws nothing but is no fault.
    EXPECT_EQ(*w.world().get<engine::Sprite>(made[0]),
              engine::Sprite::from_atlas(sheet.image, sheet.layout, std::uint32_t{c.anim} * 12));
    // No frame has run since play, so the transform is still the point passed in and not yet the
    // figure's.
    EXPECT_EQ(*w.world().get<engine::Transform>(made[0]), engine::Transform::from_xyz(40, -60, 3.5f));
    const Playing& p = *w.world().get<Playing>(made[0]);
    EXPECT_EQ(p.target, figure);
    EXPECT_EQ(p.elapsed, 0.0f);
    EXPECT_EQ(p.anim, c.anim);
    EXPECT_EQ(p.large, c.large);
    // Removed so that the next case again finds exactly one animation.
    w.world().despawn(made[0]);
  }
}

TEST(SpellAnimations, FollowTheFigureThroughTheirFramesAndEnd) {
  WorldView w;
  const Entity figure = w.figure(2, 2);
  w.frame();
  w.with_commands([&](engine::Commands& c) { play(c, w.sheets(), figure, 5, false, {0, 0}); });
  const Entity e = animations(w).at(0);
  // The figure walks during the frames below, so the animation has to follow a moving target.
  w.character(figure).step_to(3, 2, false);
  struct Step {
    double seconds;  // frame time
    std::uint32_t cell;
  };
  // Animation 5 starts at cell 5 × 12 = 60. At 0.32 s, 0.32 / 0.05 = 6.4 gives frame 6 and cell
  // 66. The times stay clear of multiples of 0.05, where float rounding could tip the frame either
  // way.
  const Step steps[] = {{0.02, 60}, {0.05, 61}, {0.25, 66}, {0.25, 71}};  // at 0.02, 0.07, 0.32, 0.57 s
  for (const Step& s : steps) {
    w.frame(s.seconds);
    ASSERT_TRUE(w.world().alive(e));
    EXPECT_EQ(w.world().get<engine::Sprite>(e)->atlas->index, s.cell);
    // Read after the frame: the two agree only if the animation is moved after its figure within
    // the same frame, otherwise it would trail by one step.
    const engine::Vec3 target = w.world().get<engine::Transform>(figure)->translation;
    EXPECT_EQ(w.world().get<engine::Transform>(e)->translation, (target + engine::Vec3{0, 0, 0.15f}));
  }
  // 0.61 / 0.05 = 12.2 gives frame 12, one past the last, so the animation is despawned.
  w.frame(0.04);  // 0.61 s
  EXPECT_FALSE(w.world().alive(e));
}

// Systems that look for changed sprites see an animation's sprite only when its cell moves on.
TEST(SpellAnimations, TheSpriteIsWrittenOnlyWhenItsCellChanges) {
  WorldView w;
  const Entity figure = w.figure(2, 2);
  w.frame();
  w.with_commands([&](engine::Commands& c) { play(c, w.sheets(), figure, 2, false, {0, 0}); });
  const Entity e = animations(w).at(0);
  // The tick of the sprite's last write, which moves even when a write stores the same value.
  auto written = [&] { return w.world().ticks<engine::Sprite>(e)->changed; };
  const engine::Tick spawned = written();
  struct Step {
    double seconds;
    bool new_cell;
  };
  // At 0.01, 0.02, 0.04 s: frame 0, the cell it was spawned with; at 0.06 and 0.11 s new cells.
  const Step steps[] = {{0.01, false}, {0.01, false}, {0.02, false}, {0.02, true}, {0.05, true}, {0.01, false}};
  engine::Tick before = spawned;
  for (const Step& s : steps) {
    w.frame(s.seconds);
    if (s.new_cell) {
      EXPECT_GT(written(), before) << s.seconds;
    } else {
      EXPECT_EQ(written(), before) << s.seconds;
    }
    // Each step is compared with the one before: the last, at 0.12 s, is still frame 2 and must
    // keep the tick from 0.11 s.
    before = written();
  }
  EXPECT_EQ(w.world().get<engine::Sprite>(e)->atlas->index, 24u + 2);
}

TEST(SpellAnimations, WhenTheTargetGoesTheAnimationFinishesInPlace) {
  WorldView w;
  const Entity figure = w.figure(2, 2);
  w.frame();
  w.with_commands([&](engine::Commands& c) { play(c, w.sheets(), figure, 1, true, {0, 0}); });
  const Entity e = animations(w).at(0);
  // Lets the animation take the figure's place once, so that the position kept below is not the
  // one given to play.
  w.frame(0.125);
  const engine::Vec3 last = w.world().get<engine::Transform>(e)->translation;
  w.world().despawn(figure);
  // A new figure takes the old one's slot; the animation does not follow it.
  const Entity newcomer = w.world().spawn(engine::Transform::from_xyz(500, -500, 2));
  // The premise of the test: without a reused slot, the checks below would pass even if entities
  // were matched by index alone.
  EXPECT_EQ(newcomer.index, figure.index);
  w.frame(0.125);
  EXPECT_EQ(w.world().get<engine::Transform>(e)->translation, last);
  EXPECT_EQ(w.world().get<engine::Sprite>(e)->atlas->index, 12u + 5) << "0.25 s: frame 5";
  // At 0.75 s the frame would be 15; a long frame that jumps past the twelfth still ends the
  // animation.
  w.frame(0.5);
  EXPECT_FALSE(w.world().alive(e));
}

}  // namespace
}  // namespace client::spell_animations
