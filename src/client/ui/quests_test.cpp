// The quest giver window and the tracker on the headless fixture.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/session/session.hpp"
#include "client/session/session_testing.hpp"
#include "client/ui/quests.hpp"
#include "client/ui/ui_testing.hpp"
#include "protocol/client_msg.hpp"

namespace client::quests {
namespace {

using engine::gui::Shown;
using game_core::ids::QuestId;
using protocol::ClientMsg;
using Status = game_core::quest::QuestStatus;
using ui::testing::Screen;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// `kills` goes into the view's own count and not into the status, which may carry another. With 4
// in one and 3 in the other a test can tell which of them a text was made from.
protocol::QuestView wolf_hunt(std::uint8_t id, Status status, std::uint16_t kills = 4) {
  protocol::QuestView q;
  q.id = session::testing::id_of<QuestId>(id);
  q.name = "Wolf Hunt";
  q.description = "Wolves at the gate.";
  q.monster = "Wolf";
  q.kills = kills;
  q.needed = 10;
  q.experience = 150;
  // The count is the 2, which makes the reward read "2 Potion".
  q.rewards = {{"Potion", "", 1, 2, std::nullopt}};
  q.status = status;
  return q;
}

// The screen lives on the heap, so its address stays the same when it is handed to the test.
std::unique_ptr<Screen> in_game() {
  auto screen = std::make_unique<Screen>();
  screen->play();
  return screen;
}

TEST(QuestGiver, EachStatusShowsItsEntryAndSendsItsMessage) {
  struct Case {
    Status status;
    // Absent means that the status offers no button at all, and the number of buttons is checked
    // as well.
    std::optional<std::string> button;
    std::optional<ClientMsg> sent;
    // Empty skips the check, for statuses that show a button and no text of their own.
    std::string text;
  };
  const QuestId id = session::testing::id_of<QuestId>(7);
  const Case cases[] = {
      {Status::Available{}, "Accept", ClientMsg::AcceptQuest{id}, ""},
      {Status::NeedsLevel{12}, std::nullopt, std::nullopt, "Needs level 12."},
      {Status::InProgress{3}, "Abandon", ClientMsg::AbandonQuest{id}, "3 / 10 Wolf"},
      {Status::ReadyToHandIn{}, "Hand in", ClientMsg::HandInQuest{id}, ""},
      {Status::Done{}, std::nullopt, std::nullopt, "Done."},
  };
  auto screen = in_game();
  for (const Case& c : cases) {
    // The index of the status names the failing row in the report.
    SCOPED_TRACE(c.status.index());
    // Each round replaces the giver in the same session, so a button of the previous status must
    // be gone too.
    screen->session().quest_giver = {{"Old Tom", {wolf_hunt(7, c.status)}}};
    screen->frame(2);
    const auto& shown = screen->shown();
    ASSERT_TRUE(shown.window("quest-giver"));
    EXPECT_EQ(shown.window("quest-giver")->text, "Old Tom");
    // A superset is enough here because some statuses add a line of their own to the four that are
    // common to the table.
    EXPECT_THAT(shown.texts("quest-giver"),
                ::testing::IsSupersetOf({"Wolf Hunt", "Wolves at the gate.", "Kill: 10 × Wolf",
                                         "Reward: 150 experience, 2 Potion"}));
    if (!c.text.empty()) {
      EXPECT_TRUE(shown.has_text(c.text, "quest-giver"));
    }
    EXPECT_EQ(shown.all(Shown::Kind::Button, "quest-giver").size(), c.button ? 1u : 0u);
    if (c.button) {
      ASSERT_TRUE(screen->click(*c.button, "quest-giver"));
      // Whole messages are compared, so a button that sends the right kind for another quest
      // fails.
      EXPECT_THAT(screen->sent(), ElementsAre(*c.sent));
    }
  }
}

TEST(QuestGiver, RewardLinesSeparatorsAndClosing) {
  auto screen = in_game();
  auto& s = screen->session();
  // With no experience, no items and no description this quest leaves out each optional line and
  // keeps its name and its kill line.
  auto plain = wolf_hunt(1, Status::Available{});
  plain.experience = 0;
  plain.rewards.clear();
  plain.description.clear();
  auto repeat = wolf_hunt(2, Status::Available{});
  // A single item shows without a number, and without experience the line starts with the item:
  // "Reward: Ring".
  repeat.rewards = {{"Ring", "", 3, 1, std::nullopt}};
  repeat.experience = 0;
  repeat.repeatable = true;
  s.quest_giver = {{"Old Tom", {plain, repeat}}};
  screen->frame(2);
  // The exact list matters, as it proves that nothing was drawn for the parts the first quest
  // lacks.
  EXPECT_THAT(screen->shown().texts("quest-giver"),
              ElementsAre("Wolf Hunt", "Kill: 10 × Wolf", "Wolf Hunt", "Wolves at the gate.", "Kill: 10 × Wolf",
                          "Reward: Ring", "Can be repeated."));
  // Two "Accept" buttons, each sending its own quest.
  const auto accepts = screen->shown().all(Shown::Kind::Button, "quest-giver");
  ASSERT_EQ(accepts.size(), 2u);
  // Pressing the second button shows that equal labels are kept apart. If they shared an id, the
  // first quest could be sent.
  screen->click(accepts[1]->centre());
  EXPECT_THAT(screen->sent(), ElementsAre(ClientMsg(ClientMsg::AcceptQuest{repeat.id})));

  // The window is found by its fixed id, so a new giver's name changes the title and does not open
  // a second window.
  s.quest_giver->first = "Young Tom";
  screen->frame(2);
  EXPECT_EQ(screen->shown().window("quest-giver")->text, "Young Tom") << "the same window under a new title";
  const Shown* window = screen->shown().window("quest-giver");
  EXPECT_FLOAT_EQ(window->max.x - window->min.x, 320);
  screen->tap(engine::Key::Escape);
  EXPECT_FALSE(s.quest_giver);
  s.quest_giver = {{"Old Tom", {plain}}};
  screen->frame(2);
  const Shown* w = screen->shown().window("quest-giver");
  ASSERT_TRUE(w);
  // The close button sits at the title bar's right end.
  screen->click(ImVec2{w->max.x - 12, w->min.y + 9});
  EXPECT_FALSE(s.quest_giver);
  // Neither Escape nor the close button told the server anything. The list was emptied by the
  // check on "Accept", so it covers both.
  EXPECT_THAT(screen->sent(), IsEmpty());
}

TEST(QuestTracker, ProgressFromTheViewAndAnAbandonMenuPerLine) {
  auto screen = in_game();
  auto& s = screen->session();
  screen->frame(2);
  EXPECT_FALSE(screen->shown().window("quests"));
  // The first quest holds 3 in its status and 4 in the view. The line must read 4 / 10, since the
  // tracker uses the view.
  s.quests = {wolf_hunt(1, Status::InProgress{3}, 4), wolf_hunt(2, Status::ReadyToHandIn{}, 10),
              wolf_hunt(3, Status::InProgress{0}, 0)};
  screen->frame(2);
  EXPECT_THAT(screen->shown().texts("quests"),
              ElementsAre("Wolf Hunt: 4 / 10 Wolf", "Wolf Hunt: done, hand it in", "Wolf Hunt: 0 / 10 Wolf"));
  // A finished quest stands out by colour as well as by words.
  EXPECT_EQ(screen->shown().find(Shown::Kind::Text, "Wolf Hunt: done, hand it in")->colour,
            engine::gui::look().strong_text);
  const Shown* window = screen->shown().window("quests");
  EXPECT_FLOAT_EQ(window->max.x - window->min.x, 220);

  // Two lines of the same name each open their own menu.
  for (std::size_t line : {2u, 0u}) {
    // The positions are read again in each round, from the frame that was drawn last.
    const auto texts = screen->shown().all(Shown::Kind::Text, "quests");
    screen->right_click(texts[line]->centre());
    // The menu opens in answer to the click, so its button can be pressed only after another
    // frame.
    screen->frame();
    ASSERT_TRUE(screen->click("Abandon"));
    // Abandoning does not remove the line on the client. The list keeps its order, and index 0
    // still names the first quest in the second round.
    EXPECT_THAT(screen->sent(), ElementsAre(ClientMsg(ClientMsg::AbandonQuest{s.quests[line].id})));
    screen->frame(2);
    EXPECT_FALSE(screen->shown().button("Abandon")) << "the menu closes";
  }
}

}  // namespace
}  // namespace client::quests
