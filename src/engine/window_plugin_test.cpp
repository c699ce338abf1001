// The default plugins without a window: input reaches systems, the cursor converts through a
// camera, pictures keep their pixels, and screenshots fail with a reason.

#include "engine/window_plugin.hpp"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <filesystem>

#include "engine/assets.hpp"
#include "engine/input.hpp"
#include "engine/scene.hpp"
#include "engine/sprite.hpp"
#include "engine/transform.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

void add_headless(App& app) {
  WindowSettings ws;
  ws.width = 1108;
  ws.height = 686;
  app.add_plugins(DefaultPlugins{ws, "assets", true});
}

TEST(Headless, PressesReachSystemsOnceAndCanBeConsumed) {
  App app;
  app.add_plugins(DefaultPlugins{WindowSettings{}, "assets", true});
  EXPECT_FALSE(window_failure(app.world()));
  std::vector<std::string> seen;
  // The chain fixes the order, so the second system runs after the first has consumed Enter.
  app.add_systems(Update, engine::chain(
                              [&](ResMut<Keyboard> keys) {
                                if (keys->consume_press(Key::Enter)) seen.push_back("first took Enter");
                              },
                              [&](Res<Keyboard> keys) {
                                if (keys->just_pressed(Key::Enter)) seen.push_back("second saw Enter");
                                if (keys->just_pressed(Key::F12)) seen.push_back("second saw F12");
                                if (keys->held(Key::Enter)) seen.push_back("Enter held");
                              }));
  // Written straight into InputEvents, where a window's poll would put them; the PreUpdate system
  // applies them in the coming update.
  app.world().resource_mut<InputEvents>().key(Key::Enter, true);
  app.world().resource_mut<InputEvents>().key(Key::F12, true);
  app.update();
  // Consuming takes away the press but not the held state, so the second system still sees Enter
  // held, while F12 was left untouched.
  EXPECT_EQ(seen, (std::vector<std::string>{"first took Enter", "second saw F12", "Enter held"}));
  seen.clear();
  app.update();  // no new events: held, not pressed again
  EXPECT_EQ(seen, (std::vector<std::string>{"Enter held"}));
}

TEST(Headless, CursorConvertsThroughTheMapCamera) {
  App app;
  add_headless(app);
  Camera2d map;
  map.viewport = Viewport{0, 0, 512, 384};
  // The view is centred on the camera: 256 - 512 / 2 = 0 and -192 + 384 / 2 = 0, so the viewport's
  // top left shows world (0, 0). World y points up, so cursor (48, 16) becomes (48, -16).
  Entity cam = app.world().spawn(map, Transform::from_xyz(256, -192, 0));
  EXPECT_FALSE(cursor_world(app.world(), cam));  // no cursor yet

  app.world().resource_mut<InputEvents>().cursor_moved({48, 16});
  app.update();
  auto at = cursor_world(app.world(), cam);
  ASSERT_TRUE(at);
  EXPECT_FLOAT_EQ(at->x, 48);
  EXPECT_FLOAT_EQ(at->y, -16);
  EXPECT_EQ(*app.world().resource<Cursor>().position, (Vec2{48, 16}));

  // The camera moving moves the world under the same cursor.
  app.world().get_mut<Transform>(cam)->translation.x = 300;
  // The update carries the new Transform into the GlobalTransform that cursor_world reads. The
  // left edge moves to 300 - 256 = 44, and 44 + 48 = 92.
  app.update();
  EXPECT_FLOAT_EQ(cursor_world(app.world(), cam)->x, 92);

  app.world().resource_mut<InputEvents>().cursor_left();
  app.update();
  EXPECT_FALSE(cursor_world(app.world(), cam));
}

TEST(Headless, PicturesKeepTheirPixels) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("headless-pixels-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // The blue pixel's alpha of 128 would expose a loader that multiplies colour by alpha: its 255
  // would become 128.
  const std::uint8_t px[8] = {255, 0, 0, 255, 0, 0, 255, 128};
  ASSERT_TRUE(stbi_write_png((folder / "two.png").string().c_str(), 2, 1, 4, px, 8));
  App app;
  app.add_plugins(DefaultPlugins{WindowSettings{}, folder, true});
  const ImageHandle image = app.world().resource_mut<Assets>().load_image("two.png");
  Sprite sprite;
  sprite.image = image;
  app.world().spawn(sprite, Transform{});
  app.world().spawn(Camera2d{}, Transform{});
  // With a window, drawing this sprite would upload the picture and let its pixels go; here they
  // must outlast the updates.
  app.update();
  app.update();
  ASSERT_NE(app.world().resource<Assets>().image(image), nullptr);
  EXPECT_EQ(app.world().resource<Assets>().image(image)->rgba, (std::vector<std::uint8_t>(px, px + 8)));
  fs::remove_all(folder);
}

TEST(Headless, ScreenshotsFailWithoutAWindow) {
  App app;
  add_headless(app);
  app.world().resource_mut<Screenshots>().save("shot.png");
  app.update();
  const auto& shots = app.world().resource<Screenshots>();
  // A failed request leaves the queue, and its reason moves to errors.
  EXPECT_TRUE(shots.pending.empty());
  ASSERT_EQ(shots.errors.size(), 1u);
  EXPECT_NE(shots.errors[0].find("there is no window"), std::string::npos);
  // No window reports a size here, so the requested one stays as build stored it.
  EXPECT_EQ(app.world().resource<PrimaryWindow>().logical_size, (Vec2{1108, 686}));
}

}  // namespace
}  // namespace engine
