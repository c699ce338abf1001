// The game screen in a real window (under Xvfb), checked in the captured picture where the look
// itself is the behaviour: fills, strokes, the shadow, the title's amber, glyphs and outlines.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "client/session/session.hpp"
#include "client/ui/chat.hpp"
#include "client/ui/ui_testing.hpp"
#include "editor_plugin/view.hpp"
#include "engine/window_plugin.hpp"

namespace client::ui {
namespace {

using engine::gui::Shown;
using testing::Options;
using testing::Screen;
using Picture = Screen::Picture;

// Matches when each channel is within 3 of the expected value, which leaves room for rounding; on
// a mismatch the listener prints the colour found.
MATCHER_P3(IsColour, r, g, b, "") {
  *result_listener << "is (" << arg[0] << ", " << arg[1] << ", " << arg[2] << ")";
  return std::abs(arg[0] - r) <= 3 && std::abs(arg[1] - g) <= 3 && std::abs(arg[2] - b) <= 3;
}

// Pixels inside [min, max) whose colour passes the test.
template <class Test>
int count(const Picture& pic, ImVec2 min, ImVec2 max, Test test) {
  int n = 0;
  // The rectangle is cut to the picture, so parts outside it count as nothing. Bounds are
  // truncated: from 10.7 to 20.7 the columns 10 to 19 are visited.
  for (int y = std::max(0, int(min.y)); y < std::min(pic.height, int(max.y)); ++y)
    for (int x = std::max(0, int(min.x)); x < std::min(pic.width, int(max.x)); ++x) n += test(pic.at(x, y));
  return n;
}

// A wider match than IsColour, as a plain bool for use in the tests given to count(); `by` is the
// greatest difference allowed in each channel.
bool near(std::array<int, 3> c, int r, int g, int b, int by = 12) {
  return std::abs(c[0] - r) <= by && std::abs(c[1] - g) <= by && std::abs(c[2] - b) <= by;
}

// Opens a real window for each test, since the colours checked here exist only in a rendered
// picture.
class UiWindow : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test's body from running, so without a display the tests are
  // reported as skipped, not failed.
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
  }
  // In the game in a real window, the world cleared to a mid grey.
  std::unique_ptr<Screen> open(float width = 1108, float height = 686) {
    Options options;
    options.width = width;
    options.height = height;
    options.window = true;
    auto screen = std::make_unique<Screen>(options);
    // A window that could not be opened is reported here with its reason; the null result then
    // stops the test at its ASSERT_TRUE.
    if (auto failure = engine::window_failure(screen->world())) {
      ADD_FAILURE() << *failure;
      return nullptr;
    }
    // The grey tells the world apart from the black of fillers and shadows and from the white and
    // black of map names.
    screen->world().resource<engine::ClearColor>().color = engine::Color::srgb(0.5f, 0.5f, 0.5f);
    screen->play();
    return screen;
  }
};

TEST_F(UiWindow, TheGameScreensAreasAndAThemedWindow) {
  auto screen = open();
  ASSERT_TRUE(screen);
  screen->session().rankings.open = true;
  screen->frame(2);
  // Copied out of the recording, because the frames below draw again.
  const Shown hovered = *screen->shown().button("Eq", "stats-panel");
  // The hover must be in place before the capture, which draws one more frame with the cursor
  // still there.
  screen->move(hovered.centre());
  screen->frame();
  const Shown rankings = *screen->shown().window("rankings");
  const Picture pic = screen->capture();
  ASSERT_EQ(pic.width, 1108);
  ASSERT_EQ(pic.height, 686);

  EXPECT_THAT(pic.at(797, 2), IsColour(28, 27, 25)) << "the stats panel's margin";
  EXPECT_THAT(pic.at(780, 250), IsColour(28, 27, 25)) << "the stats panel";
  EXPECT_THAT(pic.at(900, 10), IsColour(0, 0, 0)) << "the filler right of the stats panel";
  EXPECT_THAT(pic.at(1000, 600), IsColour(0, 0, 0)) << "the chat panel";
  EXPECT_THAT(pic.at(int(hovered.min.x) + 3, int(hovered.min.y) + 3), IsColour(58, 52, 43)) << "a hovered button";

  // The window: its fill, its stroke, its shadow and its amber title.
  const int mid = int((rankings.min.y + rankings.max.y) / 2);
  // Four points in from the corner, the sample lies on the fill, clear of the stroke.
  EXPECT_THAT(pic.at(int(rankings.max.x) - 4, int(rankings.max.y) - 4), IsColour(28, 27, 25));
  EXPECT_THAT(pic.at(int(rankings.min.x), mid), IsColour(154, 118, 66));
  EXPECT_THAT(pic.at(int(rankings.max.x) + 1, mid), IsColour(0, 0, 0)) << "the shadow at (2, 2)";
  // One point past the edge is still shadow and three points past is not, so the shadow ends
  // sharply after its offset of 2.
  EXPECT_THAT(pic.at(int(rankings.max.x) + 3, mid), ::testing::Not(IsColour(0, 0, 0))) << "no blur";
  // The title's amber (232, 163, 61) passes with differences of 69 and 102. The stroke (154, 118,
  // 66) does not, as 154 - 118 is only 36, so the frame cannot stand in for the text.
  EXPECT_GT(count(pic, rankings.min, {rankings.max.x, rankings.min.y + 20},
                  [](auto c) { return c[0] > 150 && c[0] - c[1] > 40 && c[1] - c[2] > 50; }),
            10)
      << "amber title";
}

// A combo is filled as a button is, by its state; text edits keep the extreme background.
TEST_F(UiWindow, TheRankingsComboTakesTheWidgetStatesFillsAndTheChatInputTheExtremeOne) {
  auto screen = open();
  ASSERT_TRUE(screen);
  screen->session().rankings.open = true;
  screen->frame(2);
  const Shown combo = *screen->shown().all(Shown::Kind::Combo, "rankings").at(0);
  const Shown input = *screen->shown().field(chat::kInputId);
  // The frame's top left corner, left of the text, and the arrow button's.
  const auto fills = [&](const Picture& pic) {
    // Two points below the top edge, the samples pass above the text and the arrow, so only the
    // fill is read.
    const int y = int(combo.min.y) + 2;
    return std::pair{pic.at(int(combo.min.x) + 2, y), pic.at(int(combo.max.x) - 3, y)};
  };
  // The first picture is taken before the cursor is moved onto the combo, to show its resting
  // state.
  Picture pic = screen->capture();
  EXPECT_THAT(fills(pic).first, IsColour(42, 39, 35)) << "closed";
  EXPECT_THAT(fills(pic).second, IsColour(42, 39, 35)) << "closed";
  EXPECT_THAT(pic.at(int(input.min.x) + 2, int(input.min.y) + 2), IsColour(18, 17, 15)) << "the chat input";

  screen->move(combo.centre());
  pic = screen->capture();
  EXPECT_THAT(fills(pic).first, IsColour(58, 52, 43)) << "hovered";
  EXPECT_THAT(fills(pic).second, IsColour(58, 52, 43)) << "hovered";

  screen->click(combo.centre());
  screen->frame();
  // Checked before the colour, so that a list that failed to open is not mistaken for a wrong
  // fill. The open fill (74, 61, 42) differs from the hovered one (58, 52, 43) by 16 in red, well
  // past the matcher's 3.
  ASSERT_TRUE(screen->shown().find(Shown::Kind::Entry, "All players", "rankings")) << "the list shows";
  pic = screen->capture();
  EXPECT_THAT(fills(pic).first, IsColour(74, 61, 42)) << "open";
  EXPECT_THAT(fills(pic).second, IsColour(74, 61, 42)) << "open";
}

TEST_F(UiWindow, ResetWindowPositionsGivesTheWindowItsFirstSizeWhereItIs) {
  // Starts at another size than the default 1108 x 686, so that the reset has something to change.
  auto screen = open(900, 600);
  ASSERT_TRUE(screen);
  // A reference, so the checks at the end read the window as it is then; the position is copied to
  // keep the old value.
  const auto& primary = screen->world().resource<engine::PrimaryWindow>();
  const engine::WindowPosition at = primary.position;
  screen->session().settings_open = true;
  screen->frame(2);
  // The reset button is looked up in the last frame's recording, so its tab has to be chosen and
  // drawn first.
  ASSERT_TRUE(screen->click("Display", "settings"));
  screen->frame();
  ASSERT_TRUE(screen->click("Reset window positions", "settings"));
  screen->frame(2);
  EXPECT_EQ(primary.logical_size, (engine::Vec2{1108, 686}));
  EXPECT_EQ(primary.position, at) << "the size only";
  const Picture pic = screen->capture();
  EXPECT_EQ(pic.width, 1108);
  EXPECT_EQ(pic.height, 686);
}

TEST_F(UiWindow, NoFillerAtAWidthOf800) {
  auto screen = open(800, 600);
  ASSERT_TRUE(screen);
  const Picture pic = screen->capture();
  ASSERT_EQ(pic.width, 800);
  // The panel's margin colour is expected right up to the window's edge, where the 1108 wide
  // window continues with black.
  EXPECT_THAT(pic.at(797, 10), IsColour(28, 27, 25));
  EXPECT_THAT(pic.at(400, 200), ::testing::Not(IsColour(0, 0, 0))) << "the world shows through the map view";
}

TEST_F(UiWindow, TypographicCharactersAreGlyphsNotTheFallback) {
  auto screen = open();
  ASSERT_TRUE(screen);
  const char* const marks[] = {"…", "–", "·", "×"};
  for (const char* mark : marks) session::push_line(screen->session(), {mark, std::nullopt, chat::LineKind::Say});
  screen->frame(2);
  std::vector<Shown> placed;
  // The places are noted before the capture, whose extra frame changes nothing in the chat, so
  // they still fit the picture.
  for (const char* mark : marks) placed.push_back(*screen->shown().find(Shown::Kind::Text, mark, chat::kPanelId));
  const Picture pic = screen->capture();
  const auto ink = [](auto c) { return c[0] > 120 && c[1] > 120 && c[2] > 120; };
  for (const Shown& s : placed) {
    const float h = s.max.y - s.min.y;
    // The fallback "?" has ink at the top of the line; these marks have none there.
    EXPECT_GT(count(pic, s.min, s.max, ink), 0) << s.text;
    // Only the top 30% of the line is searched: for one from 100 to 120 the rows 100 to 105.
    EXPECT_EQ(count(pic, s.min, {s.max.x, s.min.y + h * 0.3f}, ink), 0) << s.text;
  }
}

TEST_F(UiWindow, MapNamesInTheirZoneColoursAtMost358Point4Wide) {
  auto screen = open();
  ASSERT_TRUE(screen);
  // A reference to the shown map itself, so changing its zone or name below alters what the next
  // frames draw.
  auto& map = *screen->harness.shown().map;
  map.zone = game_core::zone::Zone::Deadly;
  screen->frame(2);
  Shown name = *screen->shown().find(Shown::Kind::Text, map.name, "map-overlay");
  Picture pic = screen->capture();
  EXPECT_GT(count(pic, name.min, name.max, [](auto c) { return near(c, 0, 0, 0, 20); }), 10) << "black text";
  // The tolerance of 12 around 200 keeps the mid grey world, near 128, from counting as outline.
  EXPECT_GT(count(pic, name.min, name.max, [](auto c) { return near(c, 200, 200, 200, 12); }), 10)
      << "light grey outline";

  map.zone = game_core::zone::Zone::Safe;
  // Sixty of a wide letter are meant to exceed the limit, so the width measured below is the limit
  // and not the name's own.
  map.name = std::string(60, 'W');
  screen->frame(2);
  name = *screen->shown().find(Shown::Kind::Text, map.name, "map-overlay");
  pic = screen->capture();
  EXPECT_GT(count(pic, name.min, name.max, [](auto c) { return near(c, 255, 255, 255, 8); }), 10) << "white text";
  // The ink spans 358.4 points (and the outline one more on each side).
  int left = pic.width, right = -1;
  // The search goes 4 points past the recorded box on both sides, so ink that spills over is
  // measured too. Black and white both count, as outline and text, while the grey world is near
  // neither.
  for (int y = int(name.min.y); y < int(name.max.y); ++y)
    for (int x = int(name.min.x) - 4; x < int(name.max.x) + 4; ++x)
      if (near(pic.at(x, y), 0, 0, 0, 30) || near(pic.at(x, y), 255, 255, 255, 30)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  // Both end columns belong to the ink, hence the + 1; widths from 357 to 364 pass. With no ink at
  // all, left and right keep their starting values and give -1108, which fails.
  EXPECT_NEAR(right - left + 1, 358.4 + 2, 4);
}

}  // namespace
}  // namespace client::ui
