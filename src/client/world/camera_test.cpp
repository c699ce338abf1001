// The cameras: the map view's size at each scale factor and the camera following my figure.
#include "client/world/camera.hpp"

#include <gtest/gtest.h>

#include "client/world/world_testing.hpp"
#include "engine/gui.hpp"

namespace client::camera {
namespace {

using engine::Entity;
using world_testing::WorldView;

// Returns the first entity marked MapCamera, or the null entity when setup has not run.
Entity map_camera(WorldView& w) {
  for (Entity e : w.world().entities())
    if (w.world().has<editor_plugin::view::MapCamera>(e)) return e;
  return Entity::null();
}

TEST(Cameras, SetupMakesTheMapCameraAndTheGuiCamera) {
  WorldView w({.cameras = true});
  w.frame();
  std::vector<Entity> cameras;
  for (Entity e : w.world().entities())
    if (w.world().has<engine::Camera2d>(e)) cameras.push_back(e);
  ASSERT_EQ(cameras.size(), 2u);
  const Entity map = map_camera(w);
  // Makes no assumption about which of the two cameras the world lists first.
  const Entity gui = cameras[0] == map ? cameras[1] : cameras[0];
  engine::Camera2d world_camera;
  world_camera.viewport = engine::Viewport{0, 0, 512, 384, 0, 1};  // placed in the first frame
  EXPECT_EQ(*w.world().get<engine::Camera2d>(map), world_camera);
  // The camera is compared with a default one above, so this spells out which projection that
  // default stands for.
  EXPECT_EQ(world_camera.projection, (engine::OrthographicProjection{-1000, 1000, {0.5f, 0.5f}, 1}));
  EXPECT_FALSE(w.world().has<engine::gui::PrimaryGuiContext>(map));
  engine::Camera2d gui_camera;
  gui_camera.order = 1;
  gui_camera.clear = engine::ClearColorConfig::none();
  gui_camera.layers = engine::RenderLayers::layer(31);
  EXPECT_EQ(*w.world().get<engine::Camera2d>(gui), gui_camera);
  EXPECT_TRUE(w.world().has<engine::gui::PrimaryGuiContext>(gui));
  EXPECT_FALSE(w.world().has<editor_plugin::view::MapCamera>(gui));
}

TEST(Cameras, TheViewIs512By384LogicalPixelsAtEveryScaleFactor) {
  WorldView w({.cameras = true});
  w.frame();
  const Entity camera = map_camera(w);
  struct Case {
    float scale;
    std::uint32_t width, height;
  };
  // At 1.25 the view is 512 × 1.25 = 640 by 384 × 1.25 = 480 physical pixels. Ending with scale 1
  // shows that the viewport shrinks again as well as grows.
  const Case cases[] = {{2, 1024, 768}, {1.25f, 640, 480}, {1, 512, 384}};
  for (const Case& c : cases) {
    w.world().resource_mut<engine::PrimaryWindow>().scale_factor = c.scale;
    w.frame();
    EXPECT_EQ(w.world().get<engine::Camera2d>(camera)->viewport, (engine::Viewport{0, 0, c.width, c.height, 0, 1}))
        << c.scale;
    // The value alone cannot show a needless write, so the change tick is taken and must be the
    // same after another frame.
    const auto ticks = w.world().ticks<engine::Camera2d>(camera);
    w.frame();
    EXPECT_EQ(w.world().ticks<engine::Camera2d>(camera)->changed, ticks->changed) << "unchanged, not written";
  }
}

TEST(Cameras, TheCameraFollowsMeWithinTheMap) {
  struct Case {
    const char* what;
    std::uint16_t width, height;  // 0: no map
    engine::Vec2 me;              // my figure's place
    int mine;                     // figures with Me
    std::optional<engine::Vec2> camera;  // absent: left alone
  };
  // Expected places follow from 32 units a tile. A map of 10 × 8 is 320 × 256, smaller than the
  // view, so the camera rests at its middle, (160, -128). One of 40 × 30 is 1280 × 960, which
  // keeps the camera between 256 and 1024 across and between -192 and -768 down. With 40 × 8 the
  // two axes differ: x follows the figure while y is centred.
  const Case cases[] = {
      {"a small map is centred", 10, 8, {48, -48}, 1, engine::Vec2{160, -128}},
      {"a small map, anywhere on it", 10, 8, {304, -240}, 1, engine::Vec2{160, -128}},
      {"left and top edges", 40, 30, {16, -16}, 1, engine::Vec2{256, -192}},
      {"right and bottom edges", 40, 30, {1264, -944}, 1, engine::Vec2{1024, -768}},
      {"halves round away from zero", 40, 30, {300.5f, -300.5f}, 1, engine::Vec2{301, -301}},
      {"a map wide but low", 40, 8, {700, -100}, 1, engine::Vec2{700, -128}},
      {"no map", 0, 0, {700, -300}, 1, std::nullopt},
      {"no figure of mine", 40, 30, {700, -300}, 0, std::nullopt},
      {"two of mine", 40, 30, {700, -300}, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    // A new world for each case, so that no map or figure carries over from the one before.
    WorldView w({.cameras = true});
    if (c.width) w.show(c.width, c.height);
    // With no figure or with two, there is no single one to follow, and the camera must stay where
    // it was.
    for (int i = 0; i < c.mine; ++i) {
      const Entity e = w.figure(0, 0, true);
      auto& ch = w.character(e);
      // Both ends of the figure's movement are the same place, so it has no distance to cover
      // during the frames below.
      ch.from = ch.to = {c.me.x, c.me.y};
    }
    w.frame();
    const Entity camera = map_camera(w);
    // Puts the camera somewhere follow would not, after a first frame has settled the world. A
    // camera still at (-5, -5) then proves that it was left alone, and the 7 that z is never
    // touched.
    w.world().get_mut<engine::Transform>(camera)->translation = {-5, -5, 7};
    w.frame();
    const engine::Vec3 at = w.world().get<engine::Transform>(camera)->translation;
    const engine::Vec2 wanted = c.camera.value_or(engine::Vec2{-5, -5});
    EXPECT_EQ(at, (engine::Vec3{wanted.x, wanted.y, 7})) << c.what;
  }
}

}  // namespace
}  // namespace client::camera
