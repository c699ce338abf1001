// The markers and the mouse's outlines through a real window (run under Xvfb).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "editor_plugin/editor_testing.hpp"
#include "editor_plugin/tools.hpp"
#include "engine/capture_testing.hpp"
#include "engine/tilemap.hpp"
#include "engine/transform.hpp"
#include "engine/window_plugin.hpp"

namespace editor_plugin::tools {
namespace {

namespace fs = std::filesystem;
using engine::testing::load_png;
using engine::testing::Picture;
using engine::testing::Rgb;
using game_core::attribute::AttributeKind;

// An sRGB colour and its alpha.
struct Colour {
  // Each part runs from 0 to 1, and the colour is not multiplied by its alpha; shows() does that.
  float r, g, b, a;
};

// Whether a pixel is the colour over black, at a coverage from a little under its alpha to full
// (lines blend with the background at their edges).
bool shows(Rgb q, Colour c, int tolerance) {
  // Tries coverages in steps of 0.01. White at alpha 0.45 is tried from 0.30 up, so greys from
  // about 76 to 255 match. The end lies slightly above 1 so that rounding in the summed steps does
  // not drop full coverage.
  for (float t = std::max(0.0f, c.a - 0.15f); t <= 1.0001f; t += 0.01f)
    if (std::abs(q.r - c.r * t * 255) <= tolerance && std::abs(q.g - c.g * t * 255) <= tolerance &&
        std::abs(q.b - c.b * t * 255) <= tolerance)
      return true;
  return false;
}

// Whether some pixel of the box [x0, x1] × [y0, y1] shows the colour: outlines lie about a pixel
// inside their rectangle.
bool seen(const Picture& p, int x0, int y0, int x1, int y1, Colour c, int tolerance = 10) {
  // Both ends of the box count, and one matching pixel is enough. An expected false therefore
  // means that no pixel in the box has the colour.
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (shows(p.at(x, y), c, tolerance)) return true;
  return false;
}

TEST(MarkersWindow, WallWarpSpawnHoverAndPreviewOutlinesCaptured) {
  // The process id keeps test runs at the same time from writing over each other's pictures.
  const fs::path folder = fs::temp_directory_path() / ("markers-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path hover = folder / "hover.png";
  const fs::path drag = folder / "drag.png";

  engine::App app;
  engine::WindowSettings ws;
  ws.title = "markers test";
  ws.width = 640;
  ws.height = 480;
  ws.system_input = false;  // the display's shared pointer stays out of the pictures
  app.add_plugins(engine::DefaultPlugins{ws, folder, false}, engine::tilemap::TilemapPlugin{}, EditorPlugin{true});
  // The message is only evaluated when the check fails, that is, when there is a failure to
  // dereference.
  ASSERT_FALSE(engine::window_failure(app.world())) << *engine::window_failure(app.world());
  engine::World& w = app.world();
  // The colour checks assume a black background.
  w.resource_mut<engine::ClearColor>().color = engine::Color::srgb(0, 0, 0);
  // World (0, 0) at the window's top left.
  engine::GlobalTransform at;
  // Half of 640 × 480, with y pointing up. Window pixel (px, py) is then world (px, -py), so tile
  // (x, y) covers the pixels from (32x, 32y).
  at.translation = {320, -240, 0};
  w.spawn(engine::Camera2d{}, view::MapCamera{}, engine::Transform::from_xyz(320, -240, 0), at);

  // 6 × 4, nothing drawn on it: a wall at (2, 0), a warp at (4, 1), a spawn tile at (1, 2).
  auto map = testing::map_of(6, 4);
  // Index 2 in the first row, which is tile (2, 0).
  map.walls[2] = true;
  map.attributes.push_back({{4, 1}, AttributeKind::Warp{testing::id_of<game_core::ids::MapId>(2), {0, 0}}});
  map.monster_slots.push_back({testing::id_of<game_core::ids::NpcId>(1), game_core::map::TilePos{1, 2}, std::nullopt});

  // A script by frame number. It captures the test's locals by reference, which is fine because it
  // runs only inside app.run() below.
  app.add_systems(engine::Update,
                  [&](engine::Commands& commands, engine::Local<int> count, engine::ResMut<engine::Assets> assets,
                      engine::ResMut<view::ShownMap> shown, engine::ResMut<Editor> editor,
                      engine::ResMut<engine::InputEvents> events, engine::ResMut<engine::Screenshots> shots,
                      engine::MessageWriter<engine::AppExit> exit) {
                    // The counter starts at 0, so the first frame is case 1. Frames 2 and 6 do
                    // nothing and leave a frame between the last input and the screenshot.
                    switch (++*count) {
                      case 1:
                        shown->show(commands, *assets, map, testing::sheet_of(32, "tiles/none.png"));
                        editor->open = true;
                        editor->brush = Brush::Rectangle;
                        events->cursor_moved({5 * 32 + 16, 2 * 32 + 16});  // over (5, 2)
                        break;
                      case 3: shots->save(hover); break;
                      case 4:
                        // Presses at the middle of tile (3, 3); the next frame moves to (4, 3).
                        // The button is not released, so the second picture shows a drag still in
                        // progress.
                        events->cursor_moved({3 * 32 + 16, 3 * 32 + 16});
                        events->button(engine::MouseButton::Left, true);
                        break;
                      case 5: events->cursor_moved({4 * 32 + 16, 3 * 32 + 16}); break;
                      case 7:
                        shots->save(drag);
                        exit.write(engine::AppExit{0});
                        break;
                      default: break;
                    }
                  });
  EXPECT_EQ(app.run().code, 0);
  // Checked before loading, so that a failed capture is reported as such and not as a missing
  // file.
  ASSERT_TRUE(w.resource<engine::Screenshots>().errors.empty());
  const Picture a = load_png(hover);
  const Picture b = load_png(drag);
  // Both pictures are in memory by now, so the folder can go before the checks, which might end
  // the test early.
  fs::remove_all(folder);
  ASSERT_EQ(a.width, 640);
  ASSERT_EQ(b.width, 640);

  const Colour edge{1, 1, 1, 0.45f};
  const Colour wall{1, 0.25f, 0.2f, 0.8f};
  const Colour warp{0.3f, 0.8f, 1, 0.9f};
  const Colour spawn{1, 0.55f, 0.15f, 0.9f};
  const Colour white{1, 1, 1, 1};
  const Colour black{0, 0, 0, 1};
  // The markers must be in both pictures, so a drag may not hide them.
  for (const Picture* p : {&a, &b}) {
    EXPECT_TRUE(seen(*p, 0, 100, 2, 100, edge)) << "the map edge's left side";
    // Tile (2, 0) starts at pixel 64 and the outline is 29 of 32 wide, which puts its side 1.5
    // further in, at 65.5. Row 16 is the tile's middle, away from the corners.
    EXPECT_TRUE(seen(*p, 64, 16, 68, 16, wall)) << "the wall's left side (29 wide at x = 65.5)";
    EXPECT_FALSE(seen(*p, 60, 16, 62, 16, wall)) << "nothing of the wall outside it";
    // The middle of tile (4, 1) is (144, 48). A radius of 10.67 puts the left edge near 133.3 and
    // the top near 37.3.
    EXPECT_TRUE(seen(*p, 131, 48, 136, 48, warp)) << "the warp circle's left (radius 10.67 about 144)";
    EXPECT_TRUE(seen(*p, 143, 36, 145, 39, warp)) << "the warp circle's top";
    EXPECT_TRUE(seen(*p, 39, 80, 42, 80, spawn)) << "the spawn square's left (16 wide at x = 40)";
    EXPECT_TRUE(seen(*p, 20, 20, 28, 28, black, 2)) << "inside a tile: black";
  }
  // Tile (5, 2) starts at (160, 64); the boxes reach a little to both sides of its left and top
  // edges.
  EXPECT_TRUE(seen(a, 159, 80, 162, 80, white, 4)) << "the hover outline's left";
  EXPECT_TRUE(seen(a, 176, 63, 176, 66, white, 4)) << "the hover outline's top";
  EXPECT_FALSE(seen(b, 159, 80, 162, 80, white, 4)) << "no hover outline while dragging";
  // The dragged rectangle covers tiles (3, 3) and (4, 3), so its sides are at 96 and 160, and row
  // 112 is its middle.
  EXPECT_TRUE(seen(b, 95, 112, 98, 112, warp)) << "the preview's left (64 wide from x = 96)";
  EXPECT_TRUE(seen(b, 157, 112, 160, 112, warp)) << "the preview's right";
}

}  // namespace
}  // namespace editor_plugin::tools
