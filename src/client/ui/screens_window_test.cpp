// The out-of-game screens in a real window (under Xvfb), checked in the captured picture: the
// title's size and amber, and the figure pictures on the new character's look buttons.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>

#include "client/session/session.hpp"
#include "client/shell/install.hpp"
#include "client/ui/ui_testing.hpp"
#include "client/world/sheets.hpp"
#include "engine/assets.hpp"
#include "engine/window_plugin.hpp"

namespace client::screens {
namespace {

using engine::gui::Shown;
using ui::testing::Options;
using ui::testing::Screen;
using Picture = Screen::Picture;

// Compares channel by channel, limits included: with the default of 8, a red of 232 accepts 224 to
// 240. The slack allows for small differences in how the picture is rendered.
bool near(std::array<int, 3> c, int r, int g, int b, int by = 8) {
  return std::abs(c[0] - r) <= by && std::abs(c[1] - g) <= by && std::abs(c[2] - b) <= by;
}

// The sprite sheet as the build wrote it.
struct Sheet {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  // Four bytes a pixel, row after row from the top. Nothing checks the range, so x and y must lie
  // inside the sheet.
  std::array<int, 4> at(int x, int y) const {
    const std::uint8_t* p = &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// The last argument makes stb_image deliver four channels whatever the file has, as at() expects.
// If the file can't be read, rgba stays empty, so callers check the size before reading pixels.
Sheet load_sheet() {
  Sheet s;
  int channels = 0;
  const auto path = install::source_root() / "assets" / "zub" / "sprites.png";
  if (unsigned char* data = stbi_load(path.string().c_str(), &s.width, &s.height, &channels, 4)) {
    s.rgba.assign(data, data + std::size_t(s.width) * std::size_t(s.height) * 4);
    stbi_image_free(data);
  }
  return s;
}

class ScreensWindow : public ::testing::Test {
 protected:
  // Skipping or failing here keeps the test body from running, so the body can use screen_ without
  // a check. The assets go in before the first frame a test draws.
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    Options options;
    options.window = true;
    screen_ = std::make_unique<Screen>(options);
    if (auto failure = engine::window_failure(screen_->world())) FAIL() << *failure;
    // The real sheets, loaded from the build's placeholder assets at start.
    screen_->harness.app.insert_resource(engine::Assets(install::source_root() / "assets"));
    screen_->harness.app.add_systems(engine::Startup, sheets::setup);
  }
  std::unique_ptr<Screen> screen_;
};

TEST_F(ScreensWindow, TheTitleIsLargeAndAmber) {
  screen_->frame(3);
  const Shown* title = screen_->shown().find(Shown::Kind::Text, "Brymoral", "title");
  ASSERT_TRUE(title);
  EXPECT_NEAR(title->max.y - title->min.y, 48, 8) << "text size 48";
  EXPECT_NEAR(title->min.y, 48, 1);
  EXPECT_NEAR((title->min.x + title->max.x) / 2, 1108 / 2, 2) << "centred";
  const Picture pic = screen_->capture();
  // Counts pixels close to the title's colour. Smoothed glyph edges mix with the background and
  // fall outside the tolerance, so the limit is a modest 500.
  int amber = 0;
  for (int y = int(title->min.y); y < int(title->max.y); ++y)
    for (int x = int(title->min.x); x < int(title->max.x); ++x) amber += near(pic.at(x, y), 232, 163, 61);
  EXPECT_GT(amber, 500) << "the glyphs' insides";
}

TEST_F(ScreensWindow, TheLookButtonsShowTheirFigureCells) {
  const Sheet sheet = load_sheet();
  ASSERT_EQ(sheet.width, 36 * 32);
  ASSERT_EQ(sheet.height, 208 * 32);
  protocol::ClassInfo c;
  c.name = "Wanderer";
  // With look × 12 + 3 these are cells 3, 51 and 7479: column 3 of row 0, column 15 of row 1, and
  // column 27 of row 207, the sheet's last row.
  c.looks = {0, 4, 623};
  auto& account = screen_->session().account;
  account.classes = {c};
  account.choose_class(0);
  account.state = account::AccountState::NewCharacter;
  screen_->frame(4);
  const auto images = screen_->shown().all(Shown::Kind::Image, "account");
  ASSERT_EQ(images.size(), 3u);
  const Picture pic = screen_->capture();
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int cell = c.looks[i] * 12 + 3;
    const int cx = (cell % 36) * 32, cy = (cell / 36) * 32;
    // The picture lies inside the button's frame; the best offset matches opaque pixels.
    int best = 0, opaque = 0;
    // Counts the pixels that can be compared. With just a handful, a match of nine tenths could
    // come about by chance.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) opaque += sheet.at(cx + x, cy + y)[3] == 255;
    ASSERT_GT(opaque, 20) << "look " << c.looks[i] << " has a figure";
    // Tries 81 offsets, 0 to 8 each way, because the width of the button's frame is not known
    // here.
    for (int dy = 0; dy <= 8; ++dy)
      for (int dx = 0; dx <= 8; ++dx) {
        int same = 0;
        for (int y = 0; y < 32; ++y)
          for (int x = 0; x < 32; ++x) {
            // Pixels that are not fully opaque are left out, as the button's colour shows through
            // them.
            const auto s = sheet.at(cx + x, cy + y);
            if (s[3] == 255) same += near(pic.at(int(images[i]->min.x) + dx + x, int(images[i]->min.y) + dy + y), s[0], s[1], s[2], 6);
          }
        best = std::max(best, same);
      }
    // Whole-number division rounds down: 205 opaque pixels give 184, so at least 185 must match.
    EXPECT_GT(best, opaque * 9 / 10) << "look " << c.looks[i];
  }
}

}  // namespace
}  // namespace client::screens
