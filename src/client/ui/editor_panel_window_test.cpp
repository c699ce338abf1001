// The map editor panel in a real window (under Xvfb): its place and the palette's pictures.

#include <gtest/gtest.h>

#include <cstdlib>

#include "client/session/session.hpp"
#include "client/ui/ui_testing.hpp"
#include "editor_plugin/tools.hpp"
#include "engine/window_plugin.hpp"

namespace editor_plugin::tools {
namespace {

using client::ui::testing::Options;
using client::ui::testing::Screen;
using engine::gui::Shown;
using Picture = Screen::Picture;

// Compares channel by channel, with the limit included. At the default 12, {243, 12, 0} still
// counts as red {255, 0, 0}, but {242, 0, 0} doesn't.
bool near(std::array<int, 3> c, std::array<int, 3> want, int by = 12) {
  return std::abs(c[0] - want[0]) <= by && std::abs(c[1] - want[1]) <= by && std::abs(c[2] - want[2]) <= by;
}

// Cells of 16 pixels, 4 × 2, each its own colour.
constexpr std::array<int, 3> kCells[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 255},
                                         {0, 255, 255}, {255, 128, 0}, {128, 0, 255}, {0, 128, 64}};

engine::Image sheet_image() {
  // All bytes start at 255 and the loop writes just three of the four channels, so the alpha stays
  // opaque.
  engine::Image image{64, 32, std::vector<std::uint8_t>(64 * 32 * 4, 255)};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      // The divisions drop the remainder and so give the cell. Pixel (20, 18) has 18 / 16 = 1 and
      // 20 / 16 = 1, so it takes colour 1 × 4 + 1 = 5.
      const auto& c = kCells[(y / 16) * 4 + x / 16];
      std::uint8_t* p = &image.rgba[std::size_t(y * 64 + x) * 4];
      for (int k = 0; k < 3; ++k) p[k] = std::uint8_t(c[std::size_t(k)]);
    }
  return image;
}

TEST(PanelWindow, AnchoredAtTheRightTopWithThePalettesPicturesAndTheSelectedOutline) {
  // The test reads real pixels, so without a display it is skipped, not failed.
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
  Screen screen{Options{.role = protocol::Role::Developer, .window = true}};
  ASSERT_FALSE(engine::window_failure(screen.world())) << *engine::window_failure(screen.world());
  screen.play();
  auto& shown = screen.harness.shown();
  // The sheet becomes the image of known colours, and the 4 × 2 layout has to match it, or the
  // palette would cut the cells in the wrong places.
  shown.sheet = screen.world().resource<engine::Assets>().add_image(sheet_image());
  shown.tile_sheet->columns = 4;
  shown.tile_sheet->rows = 2;
  shown.tile_sheet->bands = 1;
  auto& editor = screen.harness.editor();
  editor.open = true;
  // Picture 5 is orange, {255, 128, 0}. Its green is 127 away from that of the yellow outline, so
  // the tolerance of 30 used below can't mix them up.
  editor.selected_tile = 5;
  screen.frame(2);
  const Picture pic = screen.capture();
  ASSERT_EQ(pic.width, 1108);

  const Shown* window = screen.shown().window("map_editor");
  ASSERT_TRUE(window);
  EXPECT_FLOAT_EQ(window->max.x, 1100);
  EXPECT_FLOAT_EQ(window->min.y, 8);
  // Right of the panel and above it the screen's black shows; its own edge is drawn.
  const int mid_y = 300, mid_x = 900;
  // The right edge at 1100 is exclusive: pixel 1099 is the panel's last column, and 1101 and 1107
  // lie in the margin. In the same way y = 7 is above the panel and y = 8 is its first row.
  EXPECT_TRUE(near(pic.at(1101, mid_y), {0, 0, 0}, 4));
  EXPECT_TRUE(near(pic.at(1107, mid_y), {0, 0, 0}, 4));
  EXPECT_FALSE(near(pic.at(1099, mid_y), {0, 0, 0}, 4));
  EXPECT_TRUE(near(pic.at(mid_x, 7), {0, 0, 0}, 4));
  EXPECT_FALSE(near(pic.at(mid_x, 8), {0, 0, 0}, 4));

  for (int p = 0; p < 8; ++p) {
    const Shown* cell = screen.shown().button("Tile " + std::to_string(p), "map_editor");
    ASSERT_TRUE(cell) << p;
    const ImVec2 c = cell->centre();
    // Reads the middle of each button. The eight colours differ by more than the tolerance, so a
    // swapped picture would be noticed.
    EXPECT_TRUE(near(pic.at(int(c.x), int(c.y)), kCells[p])) << "palette cell " << p;
  }
  // The yellow outline around the selected picture, on the rectangle grown by 1 point.
  const Shown* selected = screen.shown().button("Tile 5", "map_editor");
  const ImVec2 c = selected->centre();
  bool yellow_left = false, yellow_top = false;
  // Looks at four pixels, from 3 outside the edge up to the edge itself, and one yellow hit is
  // enough, so the exact pixel the line falls on doesn't matter.
  for (int d = -3; d <= 0; ++d) {
    yellow_left |= near(pic.at(int(selected->min.x) + d, int(c.y)), {255, 255, 0}, 30);
    yellow_top |= near(pic.at(int(c.x), int(selected->min.y) + d), {255, 255, 0}, 30);
  }
  EXPECT_TRUE(yellow_left);
  EXPECT_TRUE(yellow_top);
  EXPECT_FALSE(near(pic.at(int(selected->min.x) + 3, int(c.y)), {255, 255, 0}, 30)) << "the picture itself";
  // The selected-picture row shows cell 5 too.
  bool cell_five = false;
  // The name and the exact width of 42 pick out the right rectangle. If none matches, cell_five
  // stays false and the test fails.
  for (const Shown* r : screen.shown().all(Shown::Kind::Rect, "map_editor"))
    if (r->text == "selected" && r->max.x - r->min.x == 42)
      cell_five = near(pic.at(int(r->centre().x), int(r->centre().y)), kCells[5]);
  EXPECT_TRUE(cell_five);
}

}  // namespace
}  // namespace editor_plugin::tools
