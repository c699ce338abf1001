// The look picker on the headless fixture.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "client/session/session.hpp"
#include "client/ui/look_picker.hpp"
#include "client/ui/ui_testing.hpp"
#include "engine/time.hpp"
#include "protocol/client_msg.hpp"

namespace client::look_picker {
namespace {

using engine::gui::Shown;
using protocol::ClientMsg;
using ui::testing::Screen;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kWindow = "look-picker";

// Consecutive look numbers: looks(6, 10) gives 10 to 15.
std::vector<std::uint16_t> looks(std::uint16_t count, std::uint16_t from = 0) {
  std::vector<std::uint16_t> out;
  for (std::uint16_t i = 0; i < count; ++i) out.push_back(std::uint16_t(from + i));
  return out;
}

// The texts come in drawing order: the listed looks, then the front view, then Down, Left, Up and
// Right.
std::vector<std::string> pictures(Screen& screen) {
  std::vector<std::string> out;
  for (const Shown* p : screen.shown().all(Shown::Kind::Image, kWindow)) out.push_back(p->text);
  return out;
}

TEST(LookPicker, RowsSelectionOutlineAndChoosing) {
  Screen screen;
  screen.play();
  auto& s = screen.session();
  s.look_offer = {{looks(6, 10), 0}};
  // The seventh look needs a second row, and look 4 at index 6 keeps index and look number
  // different, so mixing them up would show.
  s.look_offer->first.push_back(4);
  screen.frame(2);
  EXPECT_TRUE(screen.shown().has_text("7 looks", kWindow));
  const auto list = screen.shown().all(Shown::Kind::Image, kWindow);
  ASSERT_GE(list.size(), 7u);
  EXPECT_EQ(list[0]->min.y, list[5]->min.y) << "six in the first row";
  EXPECT_GT(list[6]->min.y, list[0]->min.y) << "the seventh starts the second";
  EXPECT_FLOAT_EQ(list[6]->max.x - list[6]->min.x, 48);
  // Look 10 facing down in frame 0: 12 × 10 + 3.
  EXPECT_EQ(list[0]->text, "cell 123");

  screen.click(list[6]->centre());
  EXPECT_EQ(s.look_offer->second, 6u);
  screen.frame();
  const auto shown = pictures(screen);
  // Seven in the list, plus one front view and four walking pictures.
  ASSERT_EQ(shown.size(), 7u + 5u);
  EXPECT_EQ(shown[6], "cell 51") << "look 4 facing down, first frame";
  EXPECT_EQ(shown[7], "cell 51") << "the front view";
  const auto outline = screen.shown().all(Shown::Kind::Rect, kWindow);
  ASSERT_EQ(outline.size(), 1u);
  const Shown* seventh = screen.shown().all(Shown::Kind::Image, kWindow)[6];
  EXPECT_EQ(outline[0]->colour, IM_COL32(255, 255, 0, 255));
  EXPECT_FLOAT_EQ(outline[0]->min.x, seventh->min.x - 2);
  EXPECT_FLOAT_EQ(outline[0]->max.y, seventh->max.y + 2);
  EXPECT_TRUE(screen.shown().has_text("Front", kWindow));
  EXPECT_TRUE(screen.shown().has_text("Walking", kWindow));
  for (const char* word : {"Down", "Left", "Up", "Right"}) EXPECT_TRUE(screen.shown().has_text(word, kWindow));

  ASSERT_TRUE(screen.click("Choose this look"));
  // What is sent is the look number 4, not the index 6.
  EXPECT_THAT(screen.sent(), ElementsAre(ClientMsg(ClientMsg::ChooseLook{4})));
  EXPECT_FALSE(s.look_offer);

  s.look_offer = {{looks(3), 0}};
  screen.frame(2);
  const Shown* w = screen.shown().window(kWindow);
  // This point near the top right corner lands on the title bar's close button.
  screen.click(ImVec2{w->max.x - 12, w->min.y + 9});
  EXPECT_FALSE(s.look_offer);
  EXPECT_THAT(screen.sent(), IsEmpty()) << "closing keeps the orb";
}

TEST(LookPicker, TheWalkingPicturesAlternateEveryQuarterSecond) {
  EXPECT_EQ(frame_at(0), 1u);
  EXPECT_EQ(frame_at(0.24), 1u);
  EXPECT_EQ(frame_at(0.25), 0u);
  EXPECT_EQ(frame_at(0.5), 1u);

  Screen screen;
  screen.play();
  // With manual time each pass of the loop moves the clock by one quarter second, which flips the
  // walking frame.
  screen.world().resource<engine::Time>().set_manual(true);
  screen.session().look_offer = {{{4}, 0}};
  std::set<std::vector<std::string>> seen;
  for (int i = 0; i < 4; ++i) {
    screen.world().resource<engine::Time>().advance(0.25);
    screen.frame();
    const auto shown = pictures(screen);
    ASSERT_EQ(shown.size(), 6u);
    // Skips the list picture and the front view, which stay at frame 0. The set keeps just the
    // distinct rows, so it does not matter which frame comes first.
    seen.insert({shown.begin() + 2, shown.end()});
  }
  // Look 4 starts at cell 48; Down, Left, Up and Right add 3, 6, 0 and 9, and the first row adds 1
  // more for frame 1.
  EXPECT_THAT(seen, ::testing::UnorderedElementsAre(ElementsAre("cell 52", "cell 55", "cell 49", "cell 58"),
                                                    ElementsAre("cell 51", "cell 54", "cell 48", "cell 57")));
}

TEST(LookPicker, EmptyAndFullOffersAndLooksBeyondTheSheet) {
  Screen screen;
  screen.play();
  auto& s = screen.session();
  s.look_offer = {{{}, 0}};
  screen.frame(2);
  EXPECT_TRUE(screen.shown().has_text("0 looks", kWindow));
  // Index 0 is not below a size of 0, so the preview and the button are left out.
  EXPECT_FALSE(screen.shown().button("Choose this look"));
  EXPECT_FALSE(screen.shown().has_text("Front", kWindow));

  s.look_offer = {{looks(624), 0}};
  screen.frame(2);
  EXPECT_TRUE(screen.shown().has_text("624 looks", kWindow));
  const auto many = pictures(screen);
  // 624 looks make 104 rows, but the list is at most 360 high; the count includes the five preview
  // pictures.
  EXPECT_GT(many.size(), 6u * 6u);
  EXPECT_LT(many.size(), 6u * 10u) << "only the rows in view are built";

  // Look 624 lies beyond the sheet's 624 looks: no picture, yet it can be selected and chosen.
  s.look_offer = {{{0, 624}, 0}};
  screen.frame(2);
  const auto cells = screen.shown().all(Shown::Kind::Image, kWindow);
  ASSERT_GE(cells.size(), 2u);
  // Look 624 facing down is cell 12 × 624 + 3 = 7491, while the sheet's last cell is 36 × 208 - 1
  // = 7487.
  EXPECT_EQ(cells[1]->text, "no picture");
  screen.click(cells[1]->centre());
  EXPECT_EQ(s.look_offer->second, 1u);
  screen.frame();
  // One picture from the sheet for look 0, then the missing one in the list and its five previews.
  EXPECT_THAT(pictures(screen), ElementsAre("cell 3", "no picture", "no picture", "no picture", "no picture",
                                            "no picture", "no picture"));
  ASSERT_TRUE(screen.click("Choose this look"));
  EXPECT_THAT(screen.sent(), ElementsAre(ClientMsg(ClientMsg::ChooseLook{624})));
}

}  // namespace
}  // namespace client::look_picker
