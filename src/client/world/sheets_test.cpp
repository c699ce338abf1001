// The sprite sheets: their grids, their loading, and figures drawn from them on screen.
#include "client/world/sheets.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "client/shell/install.hpp"
#include "client/shell/log_capture_testing.hpp"
#include "client/world/world_testing.hpp"
#include "engine/scene.hpp"
#include "engine/window_plugin.hpp"

namespace client::sheets {
namespace {

namespace fs = std::filesystem;
using game_core::movement::Direction;
using world_testing::WorldView;

// Counts lines, not occurrences: a line that holds the text twice still adds one.
std::size_t lines_with(const std::vector<std::string>& lines, std::string_view what) {
  return std::size_t(std::count_if(lines.begin(), lines.end(),
                                   [&](const std::string& l) { return l.find(what) != std::string::npos; }));
}

TEST(Sheets, SetupLoadsTheFiveGridsInOrder) {
  // With sheets set, sheets::setup is registered for start-up, so the handles exist once the first
  // frame has run.
  WorldView w({.sheets = true});
  w.frame();
  const Sheets& s = w.sheets();
  // Listed in the order of the fields of Sheets, so a swap in kFormats or in setup's initialiser
  // shows up as a mismatch at that index.
  const Sheet in_order[] = {s.sprites, s.items, s.monsters_large, s.spells, s.spells_large};
  const char* paths[] = {"zub/sprites.png", "zub/items.png", "zub/monsters-large.png", "zub/spells.png",
                         "zub/spells-large.png"};
  const engine::AtlasLayout grids[] = {
      engine::AtlasLayout::grid({32, 32}, 36, 208), engine::AtlasLayout::grid({32, 32}, 7, 87),
      engine::AtlasLayout::grid({64, 64}, 12, 22), engine::AtlasLayout::grid({32, 32}, 12, 65),
      engine::AtlasLayout::grid({96, 96}, 12, 18)};
  auto& assets = w.world().resource_mut<engine::Assets>();
  for (int i = 0; i < 5; ++i) {
    // Asking for the same path again has to give an equal handle, which is how the test learns
    // which path a sheet came from.
    EXPECT_EQ(assets.load_image(paths[i]), in_order[i].image) << paths[i];  // loaded from that path
    const auto* grid = w.world().resource<engine::AtlasLayouts>().get(in_order[i].layout);
    ASSERT_TRUE(grid) << paths[i];
    EXPECT_EQ(*grid, grids[i]) << paths[i];
    const engine::Image* image = assets.image(in_order[i].image);
    ASSERT_TRUE(image) << paths[i];
    // The picture must be exactly as large as its grid: the first sheet is 36 × 32 = 1152 pixels
    // wide and 208 × 32 = 6656 high.
    EXPECT_EQ(image->width, int(grids[i].cell.x) * int(grids[i].columns)) << paths[i];
    EXPECT_EQ(image->height, int(grids[i].cell.y) * int(grids[i].rows)) << paths[i];
  }

  // The last cells of two sheets, as the engine cuts them from their pictures.
  struct Case {
    Sheet sheet;
    std::uint32_t cell;
    float left, top, right, bottom;  // picture pixels
  };
  // Cells count along the rows. In the items sheet 608 = 86 × 7 + 6, so row 86 and column 6, with
  // its corner at (6 × 32, 86 × 32) = (192, 2752). In the sprites sheet 7487 = 207 × 36 + 35, with
  // its corner at (1120, 6624).
  const Case cases[] = {{s.items, 608, 192, 2752, 224, 2784}, {s.sprites, 7487, 1120, 6624, 1152, 6656}};
  const engine::Entity camera = w.world().spawn(engine::Camera2d{}, engine::Transform{});
  for (const Case& c : cases) {
    const engine::Entity e =
        w.world().spawn(engine::Sprite::from_atlas(c.sheet.image, c.sheet.layout, c.cell), engine::Transform{});
    // No frame runs here, so the global transforms that extraction works with are brought up to
    // date by hand.
    engine::propagate_transforms(w.world());
    std::vector<engine::Quad> quads;
    engine::extract_view(w.world(), camera, engine::CameraView{-320, 320, -240, 240, {}, {640, 480}}, quads);
    ASSERT_EQ(quads.size(), 1u) << c.cell;
    const engine::Image& image = *assets.image(c.sheet.image);
    EXPECT_FLOAT_EQ(quads[0].u0 * float(image.width), c.left) << c.cell;
    EXPECT_FLOAT_EQ(quads[0].u1 * float(image.width), c.right) << c.cell;
    // The top edge is compared with v1 and the bottom with v0, because world y grows upwards while
    // picture rows count downwards.
    EXPECT_FLOAT_EQ(quads[0].v1 * float(image.height), c.top) << c.cell;
    EXPECT_FLOAT_EQ(quads[0].v0 * float(image.height), c.bottom) << c.cell;
    // Without this the next case would extract two quads and fail its count.
    w.world().despawn(e);
  }
}

TEST(Sheets, MissingPicturesAreTheLoadersWarningsAndSheetsIsInsertedAnyway) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const fs::path empty = fs::temp_directory_path() / ("sheets_test_" + std::to_string(::getpid()));
  fs::create_directories(empty);
  testing::LogCapture log;
  engine::App app;
  // The app is built by hand because WorldView reads the source tree's assets, and here the asset
  // root has to be an empty folder.
  app.add_plugins(engine::DefaultPlugins{engine::WindowSettings{}, empty, true});
  app.add_systems(engine::Startup, setup);
  app.update();
  // The second update shows that neither the warnings nor the start-up system come again: the
  // count below stays at five, one for each sheet.
  app.update();
  EXPECT_TRUE(app.world().has_resource<Sheets>());
  EXPECT_EQ(lines_with(log.lines(), "could not be loaded"), 5u);
  EXPECT_EQ(lines_with(log.lines(), "zub/monsters-large.png could not be loaded"), 1u);
  fs::remove_all(empty);
}

// Figures drawn from the generated sheets through a camera: each figure cell's centre block
// names its cell, so the captured frame shows which frame was drawn where.
TEST(SheetsOnScreen, FigureFramesAndALookPastTheSheet) {
  testing::LogCapture log;
  WorldView w({.window = true, .sheets = true});
  ASSERT_FALSE(engine::window_failure(w.world())) << *engine::window_failure(w.world());
  // Blue 0.5 comes out near 128 in the picture, well away from the 64 in a figure's centre block,
  // so background and figure can be told apart.
  w.world().resource_mut<engine::ClearColor>().color = engine::Color::srgb(0, 0, 0.5f);
  // Start-up runs in this frame; the figures made below need the sheet handles it loads.
  w.frame();
  // The camera shows world (0, 0) at the window's top left: tile (x, y) is centred on window
  // pixel (32x + 16, 32y + 16).
  w.world().spawn(engine::Camera2d{}, engine::Transform::from_xyz(320, -240, 0));
  auto figure = [&](std::uint16_t x, std::uint16_t look, Direction facing, float progress, float lunge) {
    const engine::Entity e = w.figure(x, 2, false, facing);
    auto& c = w.character(e);
    c.look = look;
    c.progress = progress;  // from = to: a frame, not a move
    c.lunge = lunge;
    // The sprite starts on cell 0, so the cells expected below can come only from the systems that
    // run in the frame.
    w.world().insert(e, engine::Sprite::from_atlas(w.sheets().sprites.image, w.sheets().sprites.layout, 0));
  };
  // The cells follow from twelve per look: 5 × 12 = 60. Left begins at 60 + 6, and standing,
  // mid-step and lunge add 0, 1 and 2. Right begins at + 9, so look 65535 gives 65535 × 12 + 9 + 2
  // = 786431, while the sheet ends at cell 7487.
  figure(2, 5, Direction::Left, 0.25f, 0);   // cell 67, mid-step
  figure(4, 5, Direction::Left, 1, 0);       // cell 66, standing
  figure(6, 5, Direction::Left, 1, 0.1f);    // cell 68, at the lunge's peak: 8 px to the left
  figure(8, 65535, Direction::Right, 1, 0.1f);  // cell 786431: past the sheet, nothing drawn
  w.frame();
  const fs::path shot = fs::temp_directory_path() / ("sheets_shot_" + std::to_string(::getpid()) + ".png");
  w.world().resource_mut<engine::Screenshots>().save(shot);
  // The screenshot is only requested above; this frame draws and saves it, so the file must not be
  // read earlier.
  w.frame();
  std::string error;
  auto picture = engine::decode_image_file(shot, error);
  // Removed before the assertion, so that a picture that fails to decode leaves no file behind.
  fs::remove(shot);
  ASSERT_TRUE(picture) << error;
  ASSERT_EQ(picture->width, 640);

  struct Rgb {
    int r, g, b;
  };
  auto at = [&](int x, int y) {
    // Pixels lie row by row with four bytes each; the fourth, alpha, is not looked at.
    const std::uint8_t* p = &picture->rgba[(std::size_t(y) * std::size_t(picture->width) + std::size_t(x)) * 4];
    return Rgb{p[0], p[1], p[2]};
  };
  // The 4 × 4 block around window pixel (x, y) is all of colour (cell, 0, 64).
  auto block_of = [&](int x, int y, int cell) {
    // A tile is 32 pixels wide, so its centre falls between two pixels; offsets −2 to 1 make the
    // block even on both sides.
    for (int dy = -2; dy < 2; ++dy)
      for (int dx = -2; dx < 2; ++dx) {
        Rgb c = at(x + dx, y + dy);
        if (std::abs(c.r - cell) > 2 || std::abs(c.g) > 2 || std::abs(c.b - 64) > 2) return false;
      }
    return true;
  };
  // The figures stand on row 2, whose centre is at window y 80; likewise columns 2, 4, 6 and 8
  // have their centres at x 80, 144, 208 and 272.
  const int row = 32 * 2 + 16;
  EXPECT_TRUE(block_of(80, row, 67)) << "mid-step frame";
  EXPECT_TRUE(block_of(144, row, 66)) << "standing frame";
  EXPECT_TRUE(block_of(208 - 8, row, 68)) << "lunge frame, drawn 8 px towards the facing";
  EXPECT_FALSE(block_of(208, row, 68)) << "not where the figure stands";
  // Samples an 8 × 8 lattice over the 32-pixel square moved 8 pixels to the right, where the lunge
  // would have put a figure facing right.
  for (int dy = -16; dy < 16; dy += 4)
    for (int dx = -16; dx < 16; dx += 4) {
      Rgb c = at(272 + 8 + dx, row + dy);
      EXPECT_TRUE(c.r <= 2 && c.g <= 2 && std::abs(c.b - 128) <= 2) << "look 65535 draws nothing: " << dx << "," << dy;
    }
  // The figure past the sheet is there in the second and third frames, so a count of one shows
  // that the warning is not repeated.
  EXPECT_EQ(lines_with(log.lines(), "lies outside its sheet"), 1u) << "one warning over three frames";
}

}  // namespace
}  // namespace client::sheets
