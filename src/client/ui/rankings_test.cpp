// The rankings window on the headless fixture.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/session/session.hpp"
#include "client/ui/rankings.hpp"
#include "client/ui/ui_testing.hpp"

namespace client::rankings {
namespace {

using engine::gui::Shown;
using ui::testing::Screen;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kWindow = "rankings";

// The class list is the same whatever the reply is about, so the combo box offers both classes
// even when the ranking is empty.
protocol::Rankings reply(std::vector<protocol::Ranking> list, std::optional<std::string> of = std::nullopt) {
  return {std::move(of), {"Mage", "Rogue"}, std::move(list)};
}

// Opens the combo box and chooses an entry by its text.
bool choose(Screen& screen, std::string_view entry) {
  const auto combos = screen.shown().all(Shown::Kind::Combo, kWindow);
  if (combos.empty()) return false;
  screen.click(combos[0]->centre());
  // The list of entries appears after the click, so it needs a further frame before an entry can
  // be found.
  screen.frame();
  const Shown* item = screen.shown().find(Shown::Kind::Entry, entry, kWindow);
  if (!item) return false;
  screen.click(item->centre());
  return true;
}

// The button both opens and closes the window. One opening must send one request however many
// frames it lasts, and closing must send none.
TEST(Rankings, EachOpeningAsksOnceAndTheGridListsTheReply) {
  Screen screen;
  screen.play();
  ASSERT_TRUE(screen.click("Top"));
  EXPECT_THAT(screen.sent_names(), ElementsAre("RequestRankings()"));
  screen.frame(3);
  EXPECT_THAT(screen.sent_names(), IsEmpty()) << "staying open asks no more";
  EXPECT_TRUE(screen.shown().has_text("Asking the server…", kWindow));
  const Shown* combo = screen.shown().all(Shown::Kind::Combo, kWindow).at(0);
  EXPECT_EQ(combo->text, "All players");
  // The class names come with a reply, so until then there is just the one entry.
  EXPECT_THAT(combo->entries, ElementsAre("All players"));

  // Texts are read cell by cell, so after the four headings each player takes four values, led by
  // the rank.
  screen.frame(1, {{protocol::ServerMsg::Rankings{reply({{"Ann", "Mage", 9}, {"Bo", "Rogue", 4}})}}});
  EXPECT_THAT(screen.shown().texts(kWindow),
              ElementsAre("#", "Name", "Class", "Level", "1", "Ann", "Mage", "9", "2", "Bo", "Rogue", "4"));
  EXPECT_THAT(screen.shown().all(Shown::Kind::Combo, kWindow).at(0)->entries, ElementsAre("All players", "Mage", "Rogue"));

  ASSERT_TRUE(screen.click("Top"));
  EXPECT_FALSE(screen.shown().window(kWindow));
  // The request is answered by nobody in this test, which is how the old list can be seen while
  // the second one is still out.
  ASSERT_TRUE(screen.click("Top"));
  EXPECT_THAT(screen.sent_names(), ElementsAre("RequestRankings()")) << "the second opening asks again";
  EXPECT_TRUE(screen.shown().has_text("Ann", kWindow)) << "the previous list shows until the reply";
}

TEST(Rankings, ChangingTheClassAsksOnceTheSameClassNever) {
  Screen screen;
  screen.play();
  // The flag is set directly, without the button, and the request still goes out because the
  // window itself sends it.
  screen.session().rankings.open = true;
  screen.frame(2, {{protocol::ServerMsg::Rankings{reply({{"Ann", "Mage", 9}})}}});
  // Drops the request of the opening, so the checks below see only what the combo box sends.
  screen.sent();
  ASSERT_TRUE(choose(screen, "Mage"));
  EXPECT_THAT(screen.sent_names(), ElementsAre("RequestRankings(Mage)"));
  EXPECT_EQ(screen.session().rankings.class_filter, "Mage");
  // The filter is already "Mage", so nothing differs after the choice and no request follows.
  ASSERT_TRUE(choose(screen, "Mage"));
  EXPECT_THAT(screen.sent_names(), IsEmpty());
  ASSERT_TRUE(choose(screen, "Rogue"));
  EXPECT_THAT(screen.sent_names(), ElementsAre("RequestRankings(Rogue)"));
  ASSERT_TRUE(choose(screen, "All players"));
  const auto sent = screen.sent();
  ASSERT_EQ(sent.size(), 1u);
  // The message itself is compared here, which fixes the filter as absent and not as some text
  // such as the entry's label.
  EXPECT_EQ(sent[0], protocol::ClientMsg(protocol::ClientMsg::RequestRankings{std::nullopt}));

  // A reply for another class than the one selected still shows; an empty one says so.
  screen.session().rankings.class_filter = "Rogue";
  screen.frame(1, {{protocol::ServerMsg::Rankings{reply({{"Cy", "Mage", 2}}, "Mage")}}});
  EXPECT_TRUE(screen.shown().has_text("Cy", kWindow));
  EXPECT_EQ(screen.shown().all(Shown::Kind::Combo, kWindow).at(0)->text, "Rogue");
  screen.frame(1, {{protocol::ServerMsg::Rankings{reply({})}}});
  // The exact list shows that an empty ranking also leaves out the four headings.
  EXPECT_THAT(screen.shown().texts(kWindow), ElementsAre("Nobody yet."));
}

}  // namespace
}  // namespace client::rankings
