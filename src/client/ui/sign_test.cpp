// The sign window on the headless fixture.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/session/session.hpp"
#include "client/session/session_testing.hpp"
#include "client/ui/sign.hpp"
#include "client/ui/ui_testing.hpp"

namespace client::sign {
namespace {

using ui::testing::Screen;

// The window's id, by which the tests look it up; the title comes back as the window's `text`.
constexpr const char* kWindow = "sign";

// Walks one sign through its whole life: shown without a position, pinned to a tile, kept while
// turning, then closed by a step and, for a second sign, by a change of map.
TEST(SignWindow, OpenUntilIStepAwayOrChangeMaps) {
  Screen screen;
  screen.play();
  auto& s = screen.session();
  auto& h = screen.harness;
  // Before my figure exists the position is unknown: the sign waits for it.
  const auto me = h.player(1);
  screen.world().despawn(me);
  s.sign = OpenSign{"Sign", "Welcome to the dock.", std::nullopt};
  screen.frame(2);
  ASSERT_TRUE(screen.shown().window(kWindow));
  EXPECT_EQ(screen.shown().window(kWindow)->text, "Sign");
  EXPECT_TRUE(screen.shown().has_text("Welcome to the dock.", kWindow));
  // Two frames have shown the window, yet nothing is pinned: a missing position neither hides nor
  // closes it.
  EXPECT_FALSE(s.sign->read_at);

  // With the figure back, the next frame fills `read_at` with its tile, (1, 1).
  h.enter(1);
  screen.frame();
  ASSERT_TRUE(s.sign);
  ASSERT_TRUE(s.sign->read_at);
  EXPECT_EQ(s.sign->read_at->second, (game_core::map::TilePos{1, 1}));
  h.character(h.player(1)).facing = game_core::movement::Direction::Left;
  screen.frame(3);
  EXPECT_TRUE(screen.shown().window(kWindow)) << "turning on the spot keeps it";
  h.character(h.player(1)).x = 2;
  screen.frame();
  EXPECT_FALSE(s.sign);
  EXPECT_FALSE(screen.shown().window(kWindow));

  s.sign = OpenSign{"Sign", "x", std::nullopt};
  screen.frame();
  ASSERT_TRUE(s.sign->read_at);
  // The figure still stands on (2, 1), the tile just pinned, so only the map half of the pair
  // differs here.
  s.current_map->first = session::testing::id_of<game_core::ids::MapId>(9);
  screen.frame();
  EXPECT_FALSE(s.sign) << "the same tile of another map";
}

TEST(SignWindow, TalkLinesShareOnePlaceAndCloseByButtonOrEscape) {
  Screen screen;
  screen.play();
  auto& s = screen.session();
  s.sign = OpenSign{"Old Tom", "Hello there.", std::nullopt};
  screen.frame(2);
  // A copy, because it is compared with the window of a later frame.
  const auto first = *screen.shown().window(kWindow);
  EXPECT_EQ(first.text, "Old Tom");
  EXPECT_FLOAT_EQ(first.min.x, 116);
  EXPECT_FLOAT_EQ(first.min.y, 80);
  EXPECT_FLOAT_EQ(first.max.x - first.min.x, 280);
  s.sign = OpenSign{"", "…", std::nullopt};
  screen.frame();
  const auto second = *screen.shown().window(kWindow);
  EXPECT_EQ(second.text, "") << "an empty speaker's name still shows the window";
  EXPECT_EQ(second.min.x, first.min.x);
  EXPECT_EQ(second.min.y, first.min.y);

  // 12 left of the right edge and 9 below the top lies on the title bar's close button.
  screen.click(ImVec2{second.max.x - 12, second.min.y + 9});
  EXPECT_FALSE(s.sign);
  screen.frame();
  EXPECT_FALSE(screen.shown().window(kWindow)) << "it does not come back";

  s.sign = OpenSign{"Sign", "x", std::nullopt};
  screen.frame();
  screen.tap(engine::Key::Escape);
  EXPECT_FALSE(s.sign);
}

}  // namespace
}  // namespace client::sign
