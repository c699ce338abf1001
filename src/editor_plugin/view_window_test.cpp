// The shown map through a real window (run under Xvfb), checked in the captured pictures.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "editor_plugin/editor_testing.hpp"
#include "editor_plugin/tools.hpp"
#include "editor_plugin/view.hpp"
#include "engine/capture.hpp"
#include "engine/capture_testing.hpp"
#include "engine/sprite.hpp"
#include "engine/tilemap.hpp"
#include "engine/transform.hpp"
#include "engine/window_plugin.hpp"

namespace editor_plugin::view {
namespace {

namespace fs = std::filesystem;
using game_core::attribute::AttributeKind;

using engine::testing::IsColour;
using engine::testing::load_png;
using engine::testing::Rgb;

// A captured picture; the colour in the middle of map tile (x, y), seen at the view's top left.
struct Shot : engine::testing::Picture {
  Rgb tile(int x, int y) const { return at(32 * x + 16, 32 * y + 16); }
};

// Cells of 16 pixels, 4 × 2: red, green, blue, yellow, cyan, magenta, white, black.
void write_sheet(const fs::path& file) {
  // The position in this list is the picture number that the maps use: 0 is red, 4 is cyan, 5 is
  // magenta.
  const Rgb colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0},
                         {0, 255, 255}, {255, 0, 255}, {255, 255, 255}, {0, 0, 0}};
  // Every byte starts at 255 and the loop writes only red, green and blue, so all pixels stay
  // opaque.
  engine::Pixels px{64, 32, std::vector<std::uint8_t>(64 * 32 * 4, 255)};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      // Cells are numbered row by row, four to a row: pixel (20, 20) is in cell 1 × 4 + 1 = 5,
      // magenta.
      const Rgb c = colours[(y / 16) * 4 + x / 16];
      std::uint8_t* p = &px.rgba[std::size_t(y * 64 + x) * 4];
      p[0] = std::uint8_t(c.r);
      p[1] = std::uint8_t(c.g);
      p[2] = std::uint8_t(c.b);
    }
  fs::create_directories(file.parent_path());
  // A failed ASSERT leaves this helper only; the calling test runs on.
  ASSERT_TRUE(engine::save_image(file, px));
}

// 6 × 3, Ground red; green at (0, 0); an Object blue at (1, 0); a Fringe yellow at (2, 0) over a
// figure; a door at (4, 0), cyan closed and magenta open; at (1, 1) a blue second Ground frame.
game_core::map::Map window_map() {
  auto m = testing::map_of(6, 3);
  // Picture 0 is the red cell, not an empty tile, so the whole map is covered by Ground.
  for (auto& cell : m.ground) cell = 0;
  m.ground[0] = 1;
  m.object[1] = 2;
  m.fringe[2] = 3;
  m.object[4] = 4;
  m.attributes.push_back({{4, 0}, AttributeKind::Door{5}});
  // The tile's own picture is red, so a blue (1, 1) can only come from phase 1.
  m.set_second_frame(Layer::Ground, {1, 1}, 2);
  return m;
}

TEST(ShownMapWindow, LayersDoorsHiddenLayersAndSecondFramesCaptured) {
  // The process id keeps the folders of test runs going on at the same time apart.
  const fs::path folder = fs::temp_directory_path() / ("shown-map-" + std::to_string(::getpid()));
  write_sheet(folder / "tiles" / "sheet.png");
  const fs::path first = folder / "first.png";
  const fs::path second = folder / "second.png";

  engine::App app;
  engine::WindowSettings ws;
  ws.title = "shown map test";
  ws.width = 640;
  ws.height = 480;
  ws.system_input = false;  // the display's shared pointer stays out of the pictures
  app.add_plugins(engine::DefaultPlugins{ws, folder, false}, engine::tilemap::TilemapPlugin{},
                  tools::EditorPlugin{true});
  ASSERT_FALSE(engine::window_failure(app.world())) << *engine::window_failure(app.world());
  engine::World& w = app.world();
  w.resource_mut<engine::ClearColor>().color = engine::Color::srgb(0, 0, 0);
  // Time stands still apart from the advance in frame 4, so the first picture is sure to show
  // phase 0 however slow the run is.
  w.resource_mut<engine::Time>().set_manual(true);
  // World (0, 0) at the view's top left.
  w.spawn(engine::Camera2d{}, MapCamera{}, engine::Transform::from_xyz(320, -240, 0));
  // Figures between the Object and Fringe layers, on tiles (2, 0) and (3, 0).
  w.spawn(engine::Sprite::sized(engine::white, {32, 32}), engine::Transform::from_xyz(80, -16, 2));
  w.spawn(engine::Sprite::sized(engine::white, {32, 32}), engine::Transform::from_xyz(112, -16, 2));

  app.add_systems(engine::Update,
                  [&](engine::Commands& commands, engine::Local<int> count, engine::ResMut<engine::Assets> assets,
                      engine::ResMut<ShownMap> shown, engine::ResMut<tools::Editor> editor,
                      engine::ResMut<engine::Screenshots> shots, engine::ResMut<engine::Time> time,
                      engine::MessageWriter<engine::AppExit> exit) {
                    // The count is 1 in the first frame. A frame passes between each change and
                    // its picture (1 to 3, 4 to 6), so that queued commands and the systems
                    // reacting to the change have taken effect before the capture.
                    switch (++*count) {
                      case 1: shown->show(commands, *assets, window_map(), testing::sheet_of(16, "tiles/sheet.png")); break;
                      case 3: shots->save(first); break;
                      case 4:
                        shown->show_open_doors(commands, {{4, 0}});
                        // The test sets the editor's flags and leaves ShownMap::hidden alone, so
                        // the second picture also covers the way from the editor to the layers.
                        editor->open = true;
                        editor->hidden[std::size_t(Layer::Fringe)] = true;
                        time->advance(0.25);
                        break;
                      case 6:
                        shots->save(second);
                        // The loop ends after the frame in which this is written, so the second
                        // picture has to be requested no later than here.
                        exit.write(engine::AppExit{0});
                        break;
                      default: break;
                    }
                  });
  EXPECT_EQ(app.run().code, 0);
  // Checked before loading, so that a failed save is reported as such and not as a wrong colour.
  ASSERT_TRUE(w.resource<engine::Screenshots>().errors.empty());
  // Both pictures are read into memory before the folder is removed.
  const Shot a{load_png(first)};
  const Shot b{load_png(second)};
  fs::remove_all(folder);
  ASSERT_EQ(a.width, 640);
  ASSERT_EQ(b.width, 640);

  EXPECT_THAT(a.tile(0, 0), IsColour(0, 255, 0)) << "tile (0, 0) at the top left";
  EXPECT_THAT(a.at(1, 1), IsColour(0, 255, 0));
  // Tile (0, 0) covers pixels 0 to 31 in both directions; samples near two opposite corners show
  // that the 16-pixel cell fills all of it.
  EXPECT_THAT(a.at(30, 30), IsColour(0, 255, 0)) << "16-pixel cells drawn 32 wide";
  EXPECT_THAT(a.at(33, 1), IsColour(0, 0, 255)) << "the next tile starts at 32";
  EXPECT_THAT(a.tile(1, 0), IsColour(0, 0, 255)) << "Object over Ground";
  EXPECT_THAT(a.tile(2, 0), IsColour(255, 255, 0)) << "Fringe over the figure";
  EXPECT_THAT(a.tile(3, 0), IsColour(255, 255, 255)) << "the figure over Ground";
  EXPECT_THAT(a.tile(4, 0), IsColour(0, 255, 255)) << "a closed door";
  EXPECT_THAT(a.tile(1, 1), IsColour(255, 0, 0)) << "phase 0: its own picture";
  EXPECT_THAT(a.tile(5, 2), IsColour(255, 0, 0)) << "the last tile";
  // The sample is at x = 32 × 6 + 16 = 208, past the map's right edge at 192, where the clear
  // colour shows.
  EXPECT_THAT(a.tile(6, 0), IsColour(0, 0, 0)) << "beyond the map";
  // Here y = 32 × 3 + 16 = 112 lies below the map's lower edge at 96.
  EXPECT_THAT(a.tile(0, 3), IsColour(0, 0, 0)) << "below the map";

  EXPECT_THAT(b.tile(2, 0), IsColour(255, 255, 255)) << "Fringe hidden: the figure shows";
  EXPECT_THAT(b.tile(4, 0), IsColour(255, 0, 255)) << "the open door's picture";
  // The 0.25 seconds added in frame 4 are just enough for one flip to phase 1.
  EXPECT_THAT(b.tile(1, 1), IsColour(0, 0, 255)) << "after 250 ms: the second frame";
  EXPECT_THAT(b.tile(1, 0), IsColour(0, 0, 255)) << "Object still shown";
  EXPECT_THAT(b.tile(0, 0), IsColour(0, 255, 0));
}

}  // namespace
}  // namespace editor_plugin::view
