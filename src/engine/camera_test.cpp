/*
 * Checks the conversions between window positions and world points against numbers worked out by
 * hand, in both directions, and that positions outside the viewport and views with no area give no
 * result. Viewports are given in physical pixels but cursors in logical ones, so each test that
 * varies the scale factor multiplies the viewport by it and leaves the cursor alone. Window y
 * grows downwards and world y upwards, which is why the expected y values change sign.
 */
#include "engine/camera.hpp"

#include <gtest/gtest.h>

namespace engine {
namespace {

// The map camera: a 512 × 384 logical view at the window's top left, centred on (256, -192),
// so the view shows world x 0..512 and y -384..0.
Camera2d map_camera(float scale_factor) {
  Camera2d c;
  // At scale factor 1.25 the viewport is 640 × 480 physical pixels. The products are whole for the
  // factors used here, so the casts drop nothing.
  c.viewport = Viewport{0, 0, std::uint32_t(512 * scale_factor), std::uint32_t(384 * scale_factor)};
  return c;
}

TEST(Camera, WindowPositionsToWorldThroughTheMapViewport) {
  const GlobalTransform at{{256, -192, 0}};
  struct Case {
    float scale_factor;
    Vec2 cursor;  // logical
    Vec2 world;
  };
  const Case cases[] = {
      {1, {0, 0}, {0, 0}},      {1, {511, 383}, {511, -383}}, {1, {48, 16}, {48, -16}},
      {2, {48, 16}, {48, -16}}, {1.25f, {100, 50}, {100, -50}},
  };
  for (const Case& c : cases) {
    WindowGeometry window{{1108, 686}, c.scale_factor};
    auto world = viewport_to_world_2d(map_camera(c.scale_factor), at, window, c.cursor);
    ASSERT_TRUE(world);
    EXPECT_NEAR(world->x, c.world.x, 1e-3) << c.scale_factor;
    EXPECT_NEAR(world->y, c.world.y, 1e-3) << c.scale_factor;
    // The way back starts from the computed point, not the expected one, so it tests that the two
    // conversions undo each other.
    auto back = world_to_viewport(map_camera(c.scale_factor), at, window, *world);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->x, c.cursor.x, 1e-3);
    EXPECT_NEAR(back->y, c.cursor.y, 1e-3);
  }
}

TEST(Camera, OnlyPointsInsideTheViewportConvert) {
  // A 512 × 384 logical viewport 64, 32 logical pixels into the window, showing world x 0..512
  // and y -384..0: its edges lie at logical x 64 and 576, y 32 and 416.
  const GlobalTransform at{{256, -192, 0}};
  struct Case {
    const char* what;
    Vec2 edge;   // logical
    Vec2 nudge;  // in half physical pixels
    bool inside;
  };
  const Case cases[] = {
      {"on the left edge", {64, 200}, {0, 0}, true},
      {"just left of it", {64, 200}, {-1, 0}, false},
      {"on the top edge", {300, 32}, {0, 0}, true},
      {"just above it", {300, 32}, {0, -1}, false},
      {"just left of the right edge", {576, 200}, {-1, 0}, true},
      {"on the right edge", {576, 200}, {0, 0}, false},
      {"just above the bottom edge", {300, 416}, {0, -1}, true},
      {"on the bottom edge", {300, 416}, {0, 0}, false},
  };
  for (float scale_factor : {1.0f, 2.0f})
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << " at scale factor " << scale_factor);
      Camera2d camera;
      const auto physical = [scale_factor](float logical) { return std::uint32_t(logical * scale_factor); };
      camera.viewport = Viewport{physical(64), physical(32), physical(512), physical(384)};
      // Half a physical pixel is 0.5 / scale_factor logical pixels: one nudge left of 576 is 575.5
      // at factor 1 and 575.75 at factor 2, both still inside.
      const Vec2 cursor = c.edge + c.nudge * (0.5f / scale_factor);
      auto world = viewport_to_world_2d(camera, at, WindowGeometry{{1108, 686}, scale_factor}, cursor);
      ASSERT_EQ(world.has_value(), c.inside);
      if (!world) continue;
      // The viewport's corner at (64, 32) shows world (0, 0), so the cursor (300, 415.5) gives
      // (236, -383.5).
      EXPECT_NEAR(world->x, cursor.x - 64, 1e-3);
      EXPECT_NEAR(world->y, -(cursor.y - 32), 1e-3);
    }
}

TEST(Camera, ViewFollowsCameraPositionViewportOffsetAndScale) {
  WindowGeometry window{{800, 600}, 1};
  Camera2d c;
  c.viewport = Viewport{100, 50, 200, 100};
  // At scale 2 the 200 × 100 viewport shows 400 × 200 world units around (1000, -500). Its offset
  // in the window does not move that rectangle, only the window positions that map to it.
  c.projection.scale = 2;
  auto view = camera_view(c, GlobalTransform{{1000, -500, 0}}, window);
  ASSERT_TRUE(view);
  EXPECT_FLOAT_EQ(view->left, 800);
  EXPECT_FLOAT_EQ(view->right, 1200);
  EXPECT_FLOAT_EQ(view->bottom, -600);
  EXPECT_FLOAT_EQ(view->top, -400);
  // The viewport's top left corner shows the view's top left corner.
  auto world = viewport_to_world_2d(c, GlobalTransform{{1000, -500, 0}}, window, {100, 50});
  ASSERT_TRUE(world);
  EXPECT_FLOAT_EQ(world->x, 800);
  EXPECT_FLOAT_EQ(world->y, -400);
}

TEST(Camera, WholeWindowCameraAndEmptyViews) {
  // Without a viewport the camera covers the whole window, so the window's centre shows the
  // camera's own position.
  Camera2d gui;
  WindowGeometry window{{800, 600}, 1};
  auto world = viewport_to_world_2d(gui, GlobalTransform{}, window, {400, 300});
  ASSERT_TRUE(world);
  EXPECT_FLOAT_EQ(world->x, 0);
  EXPECT_FLOAT_EQ(world->y, 0);

  // A view can have no area through a viewport without width, a zero scale, or a window of size
  // zero behind a whole-window camera.
  Camera2d empty;
  empty.viewport = Viewport{0, 0, 0, 384};
  EXPECT_FALSE(viewport_to_world_2d(empty, GlobalTransform{}, window, {1, 1}));
  Camera2d zero_scale;
  zero_scale.projection.scale = 0;
  EXPECT_FALSE(viewport_to_world_2d(zero_scale, GlobalTransform{}, window, {1, 1}));
  EXPECT_FALSE(viewport_to_world_2d(gui, GlobalTransform{}, WindowGeometry{{0, 0}, 1}, {1, 1}));
}

}  // namespace
}  // namespace engine
