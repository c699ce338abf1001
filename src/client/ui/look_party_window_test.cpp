// The look picker's pictures and outline and the party window's bars in a real window (under
// Xvfb), on a figure sheet whose cells each carry their own colour.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "client/session/session.hpp"
#include "client/ui/ui_testing.hpp"
#include "client/world/sheets.hpp"
#include "engine/assets.hpp"
#include "engine/window_plugin.hpp"

namespace client::ui {
namespace {

using engine::gui::Shown;
using testing::Options;
using testing::Screen;

// Each channel steps by an odd factor and wraps at 256, so neighbouring cells differ by far more
// than the tolerance of near(), while cells 256 apart share a colour. Cell 51 gives 143, 114 and
// 98.
std::array<int, 3> cell_colour(int c) { return {(c * 53) % 256, (c * 97 + 31) % 256, (c * 151 + 77) % 256}; }

// The figure sheet's 36 × 208 cells of 32 pixels, each filled with its own colour.
engine::Image coloured_sheet() {
  engine::Image image{36 * 32, 208 * 32, {}};
  image.rgba.resize(std::size_t(image.width) * std::size_t(image.height) * 4);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      // Cells are numbered row by row: cell 51 is row 1, column 15, so it covers x 480 to 511 and
      // y 32 to 63.
      const auto rgb = cell_colour((y / 32) * 36 + x / 32);
      std::uint8_t* p = &image.rgba[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4];
      p[0] = std::uint8_t(rgb[0]);
      p[1] = std::uint8_t(rgb[1]);
      p[2] = std::uint8_t(rgb[2]);
      p[3] = 255;
    }
  return image;
}

// Each channel may differ by up to `by` either way; one channel outside that range is enough to
// fail.
bool near(std::array<int, 3> c, std::array<int, 3> want, int by = 4) {
  return std::abs(c[0] - want[0]) <= by && std::abs(c[1] - want[1]) <= by && std::abs(c[2] - want[2]) <= by;
}

MATCHER_P(IsColour, want, "") {
  *result_listener << "is (" << arg[0] << ", " << arg[1] << ", " << arg[2] << ")";
  return near(arg, want);
}

TEST(LookPartyWindow, PicturesOutlineAndBars) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
  Options options;
  options.window = true;
  Screen screen(options);
  if (auto failure = engine::window_failure(screen.world())) FAIL() << *failure;
  auto& sheets = screen.world().resource<sheets::Sheets>();
  // panels() registers this image with the GUI once and keeps the texture, so the sheet has to be
  // replaced before its first run.
  sheets.sprites.image = screen.world().resource<engine::Assets>().add_image(coloured_sheet());
  screen.play();
  auto& s = screen.session();
  // Look 4 is preselected through index 1, so no click is needed; facing down in frame 0 it is
  // cell 12 × 4 + 3 = 51.
  s.look_offer = {{{0, 4}, 1}};
  s.party = {{1, "Ann", 5, {50, 50}, {20, 20}, true}};
  screen.frame(3);
  const auto pictures = screen.shown().all(Shown::Kind::Image, "look-picker");
  ASSERT_GE(pictures.size(), 3u);
  // Pictures are recorded in drawing order: index 0 is look 0 in the list, 1 is look 4, 2 is the
  // front view, and the walking pictures follow.
  const Shown listed = *pictures[1];
  const Shown front = *pictures[2];
  ASSERT_EQ(listed.text, "cell 51");
  ASSERT_EQ(front.text, "cell 51");
  const Shown hp = *screen.shown().all(Shown::Kind::Bar, "party").at(0);
  const Shown mp = *screen.shown().all(Shown::Kind::Bar, "party").at(1);
  const Screen::Picture pic = screen.capture();
  ASSERT_EQ(pic.width, 1108);

  // Recorded GUI positions serve directly as pixel positions, cut to whole pixels.
  const auto at = [&](float x, float y) { return pic.at(int(x), int(y)); };
  const std::array<int, 3> look4 = cell_colour(51);
  const float mid = (listed.min.y + listed.max.y) / 2;
  EXPECT_THAT(at(listed.centre().x, mid), IsColour(look4)) << "look 4's list picture shows cell 51";
  EXPECT_THAT(at(listed.min.x + 2, mid), IsColour(look4));
  EXPECT_THAT(at(front.centre().x, front.centre().y), IsColour(look4)) << "the front view shows cell 51";
  EXPECT_THAT(at(front.min.x + 20, front.min.y + 20), IsColour(look4));
  const std::array<int, 3> yellow{255, 255, 0};
  EXPECT_THAT(at(listed.min.x - 1, mid), IsColour(yellow)) << "the outline, right outside the picture";
  EXPECT_THAT(at(listed.min.x - 2, mid), IsColour(yellow));
  // max is the first pixel past the picture, so max.x + 1 is the outer of the frame's two pixels.
  EXPECT_THAT(at(listed.max.x + 1, mid), IsColour(yellow));
  EXPECT_THAT(at(listed.centre().x, listed.max.y + 1), IsColour(yellow));
  EXPECT_FALSE(near(at(listed.min.x - 3, mid), yellow)) << "two pixels wide";
  EXPECT_FALSE(near(at(pictures[0]->min.x - 1, mid), yellow)) << "only the selected picture";

  EXPECT_THAT(at(hp.min.x + 4, hp.min.y + 3), IsColour((std::array<int, 3>{190, 60, 60})));
  // A second probe near the far end, so that a bar filled only part of the way fails.
  EXPECT_THAT(at(hp.max.x - 4, hp.max.y - 3), IsColour((std::array<int, 3>{190, 60, 60})));
  EXPECT_THAT(at(mp.min.x + 4, mp.min.y + 3), IsColour((std::array<int, 3>{60, 100, 200})));
}

}  // namespace
}  // namespace client::ui
