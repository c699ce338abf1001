// The figure component, its animation and frames (walking with the movement keys in
// move_input_test.cpp).
#include "client/world/characters.hpp"

#include <gtest/gtest.h>

#include "client/world/world_testing.hpp"

namespace client::characters {
namespace {

using game_core::map::TilePos;
using game_core::movement::Direction;
using world_testing::standing_on;
using world_testing::WorldView;

// Each case starts at the centre of (1, 1), which is (48, -48), optionally part-way into a step to
// (2, 1), and checks every field that step_to sets except through the drawn position.
TEST(Figure, StepsWalkOrJumpFromWhereTheFigureIs) {
  struct Case {
    const char* what;
    float progress_before;  // of a first step from (1, 1) to (2, 1), or none below 0
    std::uint16_t x, y;
    bool run;
    Vec2 from;
    float progress, speed;
  };
  const Case cases[] = {
      {"one tile walks", -1, 2, 1, false, {48, -48}, 0, 4},
      {"running", -1, 1, 2, true, {48, -48}, 0, 6},
      {"a diagonal (45.3) walks", -1, 2, 2, false, {48, -48}, 0, 4},
      {"two tiles jump", -1, 3, 1, false, {112, -48}, 1, 4},
      {"two tiles down jump", -1, 1, 3, true, {48, -112}, 1, 6},
      {"half-way on: from the point reached, 48 away, walks", 0.5f, 3, 1, false, {64, -48}, 0, 4},
      {"half-way back", 0.5f, 1, 1, false, {64, -48}, 0, 4},
      {"three quarters on, then back past the start: 56 away, jumps", 0.75f, 0, 1, false, {16, -48}, 1, 4},
      {"to the tile stood on: length 0, walks", -1, 1, 1, false, {48, -48}, 0, 4},
  };
  for (const Case& c : cases) {
    Character f = standing_on(1, 1);
    // A negative value skips the first step, so the figure is simply standing.
    if (c.progress_before >= 0) {
      f.step_to(2, 1, false);
      // Set by hand instead of by running frames: 0.5 puts the figure at x 64 and 0.75 at x 72,
      // from where the second step is measured.
      f.progress = c.progress_before;
    }
    f.step_to(c.x, c.y, c.run);
    // Exact comparison works because these coordinates and fractions have exact float values.
    EXPECT_EQ(f.from, c.from) << c.what;
    EXPECT_EQ(f.to, tile_centre(c.x, c.y)) << c.what;
    // The outer parentheses stop the macro from splitting the braced values at their comma.
    EXPECT_EQ((TilePos{f.x, f.y}), (TilePos{c.x, c.y})) << c.what;
    EXPECT_EQ(f.progress, c.progress) << c.what;
    EXPECT_EQ(f.speed, c.speed) << c.what;
  }
}

TEST(Figure, TheLungeGoesOutAndBackTowardsTheFacing) {
  struct Case {
    Direction facing;
    Vec2 peak;  // the offset with 0.1 s left
  };
  const Case cases[] = {{Direction::Up, {0, 8}}, {Direction::Down, {0, -8}}, {Direction::Left, {-8, 0}},
                        {Direction::Right, {8, 0}}};
  for (const Case& c : cases) {
    Character f = standing_on(3, 2, c.facing);
    // The figure stands still, so `to` is its position without any bump.
    const Vec2 base = f.to;
    auto offset = [&](float lunge) {
      f.lunge = lunge;
      Vec2 at = f.position();
      return Vec2{at[0] - base[0], at[1] - base[1]};
    };
    const Vec2 start = offset(0.2f), peak = offset(0.1f), end = offset(0.0f);
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(start[i], 0, 1e-4) << int(c.facing);
      // Compared with a tolerance, as the peak comes from a float sine.
      EXPECT_NEAR(peak[i], c.peak[i], 1e-4) << int(c.facing);
      // Exact, because a lunge of 0 skips the offset altogether.
      EXPECT_EQ(end[i], 0) << int(c.facing);
    }
  }
}

TEST(Figure, AnimateAdvancesClampsAndGivesTheDepth) {
  WorldView w;
  const engine::Entity walker = w.figure(0, 0);
  w.character(walker).step_to(1, 0, false);
  w.character(walker).lunge = 0.2f;
  // This frame adds no time: the values below come from the 0.1 s frame alone, 0.1 × 4 = 0.4 of a
  // step and 0.2 - 0.1 left of the lunge.
  w.frame();
  w.frame(0.1);
  EXPECT_FLOAT_EQ(w.character(walker).progress, 0.4f);
  EXPECT_FLOAT_EQ(w.character(walker).lunge, 0.1f);
  // Far longer than both the step and the lunge, so either would overshoot without its clamp.
  w.frame(10);  // one long frame
  EXPECT_EQ(w.character(walker).progress, 1.0f);
  EXPECT_EQ(w.character(walker).lunge, 0.0f);

  // Depth: 2.0 - 0.5 × y / H with H the shown map's height × 32, or 1 without rows or map.
  struct Case {
    const char* what;
    std::optional<std::uint16_t> map_height;
    std::uint16_t row;
    float depth;
  };
  // Row 7 of 8 has y -240 and H 256, so 2 + 120 / 256 = 2.46875. Without a map the divisor is 1,
  // so row 2 with y -80 gives 42.
  const Case cases[] = {
      {"row 0 of 8", 8, 0, 2.03125f},      {"row 7 of 8", 8, 7, 2.46875f},
      {"no map, row 0", std::nullopt, 0, 2.0f + 0.5f * 16},  {"no map, row 2", std::nullopt, 2, 2.0f + 0.5f * 80},
      {"a map of height 0", 0, 2, 2.0f + 0.5f * 80},
  };
  for (const Case& c : cases) {
    // A height of 0 still counts as a value here, so that case shows a map without rows instead of
    // removing the map.
    if (c.map_height)
      w.show(10, *c.map_height);
    else
      w.shown().map.reset();
    const engine::Entity e = w.figure(4, c.row);
    w.frame(0.016);
    const auto& t = *w.world().get<engine::Transform>(e);
    EXPECT_FLOAT_EQ(t.translation.z, c.depth) << c.what;
    // Column 4 has its centre at 4 × 32 + 16.
    EXPECT_EQ(t.translation.x, 144.0f) << c.what;
    EXPECT_EQ(t.translation.y, -(32.0f * c.row + 16)) << c.what;
    w.world().despawn(e);
  }
}

TEST(Figure, FramesFollowTheStepAndTheLunge) {
  WorldView w;
  struct Case {
    const char* what;
    std::uint16_t look;
    Direction facing;
    float progress, lunge;
    bool large;
    std::uint32_t cell;
  };
  // Look 5 facing Left starts at 5 × 12 + 2 × 3 = 66, with 1 added while walking and 2 while
  // lunging. Look 65535 gives 786420 + 9 + 2 = 786431, which 16 bits could not hold.
  const Case cases[] = {
      {"walking, first half", 5, Direction::Left, 0.49f, 0, false, 67},
      {"walking, at half", 5, Direction::Left, 0.5f, 0, false, 66},
      {"standing", 5, Direction::Left, 1, 0, false, 66},
      {"lunging", 5, Direction::Left, 1, 0.1f, false, 68},
      {"lunging mid-step", 5, Direction::Left, 0.2f, 0.05f, false, 68},
      {"large, standing", 3, Direction::Right, 1, 0, true, 45},
      {"look 65535 lunging: past the sheet, not wrapped", 65535, Direction::Right, 1, 0.1f, false, 786431},
      {"look 0 up standing", 0, Direction::Up, 1, 0, false, 0},
  };
  for (const Case& c : cases) {
    Character f = standing_on(1, 1, c.facing);
    f.look = c.look;
    f.progress = c.progress;
    f.lunge = c.lunge;
    EXPECT_EQ(frame_cell(f), c.cell) << c.what;
    // The sprite needs an atlas, as show_frames skips sprites without one.
    const engine::Entity e = w.world().spawn(f, engine::Sprite::from_atlas({}, {}, 0));
    if (c.large) w.world().insert(e, Large{});
    // Adds no time, so a progress of 0.49 is still in the first half when the frame is chosen.
    w.frame();
    // The value above came from calling frame_cell directly; this one has gone through the system
    // that writes it to the sprite.
    EXPECT_EQ(w.world().get<engine::Sprite>(e)->atlas->index, c.cell) << c.what;
    w.world().despawn(e);
  }

  // A step to the tile stood on takes 1 / speed seconds, frame 1 for its first half.
  const engine::Entity me = w.figure(2, 2);
  w.world().insert(me, engine::Sprite::from_atlas({}, {}, 0));
  w.character(me).step_to(2, 2, false);
  w.frame();
  EXPECT_EQ(w.world().get<engine::Sprite>(me)->atlas->index, 4u);  // look 0, Down, mid-step
  // At 4 steps a second this is exactly a quarter of the step. The next frame reaches 0.5, where
  // the standing frame begins, and the last 0.125 s completes it.
  w.frame(0.0625);
  EXPECT_EQ(w.world().get<engine::Sprite>(me)->atlas->index, 4u);
  w.frame(0.0625);
  EXPECT_EQ(w.world().get<engine::Sprite>(me)->atlas->index, 3u);
  EXPECT_EQ(w.character(me).progress, 0.5f);
  w.frame(0.125);
  EXPECT_EQ(w.character(me).progress, 1.0f);
}

}  // namespace
}  // namespace client::characters
