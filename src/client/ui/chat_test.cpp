// The chat panel on the headless fixture: filters, colours, the input line and its cap.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "client/session/session.hpp"
#include "client/ui/chat.hpp"
#include "client/ui/ui.hpp"
#include "client/ui/ui_testing.hpp"
#include "engine/text.hpp"
#include "protocol/frame.hpp"

namespace client::chat {
namespace {

using engine::Key;
using engine::gui::Shown;
using ui::testing::Screen;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Names = std::vector<std::string>;

// A key pressed with the text it types, as the window delivers both.
void type_key(Screen& screen, Key key, const char* text) {
  auto& events = screen.world().resource<engine::InputEvents>();
  events.key(key, true);
  events.text += text;
  // Key and text are both queued before this frame, so it sees them together; the release comes
  // after.
  screen.frame();
  screen.release(key);
}

std::vector<std::string> history(Screen& screen) { return screen.shown().texts(kPanelId); }

// The wire's decoder refuses kinds past Guild; the builder still gives them the guild's line.
TEST(ChatLines, KindsAboveGuildAreGuildLines) {
  for (int kind : {7, 8, 9, 255}) {
    const ChatLine line = chat_line(protocol::ChatKind(kind), "Bo", "go");
    EXPECT_EQ(line, (ChatLine{"[Guild] Bo: go", std::nullopt, LineKind::Guild})) << kind;
  }
}

TEST(ChatPanel, TheNineFiltersShowTheirKinds) {
  Screen screen;
  screen.play();
  // One line per kind, named by its number, so the lists below read as LineKind values: 6 is Say,
  // 10 is Emote.
  for (int kind = 0; kind < 15; ++kind) session::push_line(screen.session(), {"k" + std::to_string(kind), std::nullopt, LineKind(kind)});
  struct Case {
    const char* button;
    std::vector<int> kinds;
  };
  std::vector<int> every(15);
  std::iota(every.begin(), every.end(), 0);
  // Kinds 0, 1, 2 and 5 turn up only under "All". That button comes last, so it has to undo the
  // Login filter instead of passing on a starting value.
  const Case cases[] = {{"Map", {6, 10}},  {"Bcast", {7, 8}}, {"PM", {9}},       {"Party", {11}}, {"Guild", {12}},
                        {"Admin", {4}},    {"Action", {3}},   {"Login", {13, 14}}, {"All", every}};
  screen.frame();
  for (const Case& c : cases) {
    ASSERT_TRUE(screen.click(c.button, kPanelId)) << c.button;
    screen.frame();
    std::vector<std::string> expected;
    for (int k : c.kinds) expected.push_back("k" + std::to_string(k));
    EXPECT_THAT(history(screen), ElementsAreArray(expected)) << c.button;
    // Checks all nine buttons, so a filter that stays lit after another is chosen fails too.
    for (ChatFilter f : kFilters)
      EXPECT_EQ(screen.shown().button(label(f), kPanelId)->selected, label(f) == c.button) << c.button;
  }
}

TEST(ChatPanel, LinesTakeTheirOwnColourOverTheirKinds) {
  Screen screen;
  screen.play();
  // Say and Left are entries 6 and 14 of the colour table, the latter its last, so a shifted table
  // shows up here.
  session::push_line(screen.session(), {"plain", std::nullopt, LineKind::Say});
  session::push_line(screen.session(), {"own", protocol::Rgb{1, 2, 3}, LineKind::Say});
  session::push_line(screen.session(), {"left", std::nullopt, LineKind::Left});
  screen.frame();
  EXPECT_EQ(screen.shown().find(Shown::Kind::Text, "plain", kPanelId)->colour, IM_COL32(192, 192, 192, 255));
  EXPECT_EQ(screen.shown().find(Shown::Kind::Text, "own", kPanelId)->colour, IM_COL32(1, 2, 3, 255));
  EXPECT_EQ(screen.shown().find(Shown::Kind::Text, "left", kPanelId)->colour, IM_COL32(132, 130, 132, 255));
}

TEST(ChatPanel, EnterOpensTheInputTypingFillsItEnterSendsAndLeavesIt) {
  Screen screen;
  screen.play();
  const Shown* field = screen.shown().field(kInputId);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->tip, "Press Enter to chat");
  EXPECT_FALSE(field->focused);

  screen.tap(Key::Enter);
  EXPECT_TRUE(screen.shown().field(kInputId)->focused);
  // Letters typed into the chat toggle no window.
  type_key(screen, Key::I, "i");
  type_key(screen, Key::C, "c");
  type_key(screen, Key::K, "k");
  EXPECT_EQ(screen.session().chat_input, "ick");
  EXPECT_FALSE(screen.session().inventory_open || screen.session().character_open || screen.session().spell_book_open);

  // The keypad's Enter must send just as the main one does.
  screen.tap(Key::KpEnter);
  EXPECT_THAT(screen.sent_names(), ElementsAre("Chat(ick)"));
  EXPECT_EQ(screen.session().chat_input, "");
  EXPECT_FALSE(screen.shown().field(kInputId)->focused) << "the Enter that sends does not reopen the input";
  // Two more frames catch a focus request that would only take effect later.
  screen.frame(2);
  EXPECT_FALSE(screen.shown().field(kInputId)->focused);

  screen.tap(Key::Enter);
  EXPECT_TRUE(screen.shown().field(kInputId)->focused) << "the next Enter does";
  // The earlier "Chat(ick)" was consumed by the previous call, so an empty list means that opening
  // the field sent nothing.
  EXPECT_THAT(screen.sent_names(), IsEmpty());
}

TEST(ChatPanel, WhatIsSentFollowsTheTextAndTheRole) {
  struct Case {
    const char* what;
    protocol::Role role;
    const char* typed;
    Names sent;
    bool location;
  };
  // The player's " /LOC " goes out trimmed but in its own case, and "/locate" fails the
  // four-character length test. The last text holds printf conversions and ImGui's "##" id marker,
  // which must pass through as plain characters.
  const Case cases[] = {
      {"/loc from a mapper", protocol::Role::Mapper, " /LOC ", {}, true},
      {"/loc from a player", protocol::Role::Player, " /LOC ", {"Chat(/LOC)"}, false},
      {"/loc from a moderator", protocol::Role::Moderator, "/loc", {"Chat(/loc)"}, false},
      {"a longer command", protocol::Role::Admin, "/locate", {"Chat(/locate)"}, false},
      {"blanks", protocol::Role::Player, "   ", {}, false},
      {"server texts stay as typed", protocol::Role::Player, "%s%n a##b", {"Chat(%s%n a##b)"}, false},
  };
  for (const Case& c : cases) {
    // A new screen for each case, so neither the location flag nor sent messages carry over.
    Screen screen({c.role});
    screen.play();
    screen.tap(Key::Enter);
    screen.type(c.typed);
    screen.tap(Key::Enter);
    EXPECT_EQ(screen.sent_names(), c.sent) << c.what;
    EXPECT_EQ(screen.session().show_location, c.location) << c.what;
    EXPECT_EQ(screen.session().chat_input, "") << c.what;
  }
}

TEST(ChatPanel, AClickElsewhereKeepsTheText) {
  Screen screen;
  screen.play();
  screen.tap(Key::Enter);
  screen.type("half a thought");
  // The point lies over the map view, above the panel's top at 384. Losing focus this way must
  // neither send nor clear the text.
  screen.click(ImVec2{200, 200});
  screen.frame();
  EXPECT_FALSE(screen.shown().field(kInputId)->focused);
  EXPECT_EQ(screen.session().chat_input, "half a thought");
  EXPECT_THAT(screen.sent_names(), IsEmpty());
}

TEST(ChatPanel, ThePanelHasNoHeightInAWindowOf384OrLess) {
  // 384 leaves exactly 0 for the panel; 300 would leave -84, which the panel clamps to 0. The
  // window is still recorded, with its top at 384.
  for (float height : {384.0f, 300.0f}) {
    Screen screen({protocol::Role::Player, 800, height});
    screen.play();
    const Shown* panel = screen.shown().window(kPanelId);
    ASSERT_TRUE(panel) << height;
    EXPECT_EQ(panel->min.y, 384) << height;
    EXPECT_LT(panel->max.y - panel->min.y, 1) << height;
  }
}

TEST(ChatPanel, TheHistoryFollowsNewLinesAtTheBottomAndStaysPutWhileScrolledUp) {
  Screen screen;
  screen.play();
  // Enough lines to overflow the history, so that there is something to scroll.
  for (int i = 0; i < 30; ++i) session::push_line(screen.session(), {"line " + std::to_string(i), std::nullopt, LineKind::Say});
  // ImGui applies a scroll request on a later frame and measures the range from content already
  // drawn, so the position needs a few frames to settle.
  screen.frame(3);
  const float bottom = screen.shown().window(kPanelId)->max.y;
  // Looks the line up again on each call, so positions come from the latest recording.
  const auto last = [&](const char* text) { return screen.shown().find(Shown::Kind::Text, text, kPanelId); };
  EXPECT_LE(last("line 29")->max.y, bottom);
  session::push_line(screen.session(), {"line 30", std::nullopt, LineKind::Say});
  screen.frame(2);
  EXPECT_LE(last("line 30")->max.y, bottom) << "followed at the bottom";

  // Scrolled up: new lines arrive below and nothing moves.
  screen.wheel(last("line 20")->centre(), 5);
  screen.frame();
  // The anchor: if the new line pulled the history down, this line would move up.
  const float line_10 = last("line 10")->min.y;
  session::push_line(screen.session(), {"line 31", std::nullopt, LineKind::Say});
  screen.frame(2);
  EXPECT_EQ(last("line 10")->min.y, line_10);
  // The new line is recorded even though it lies below the panel's bottom edge.
  EXPECT_GT(last("line 31")->min.y, bottom);
}

TEST(ChatPanel, TheInputHoldsTheLongestTextWhoseMessageFitsOneFrame) {
  // 300 000 bytes ending in multi-byte characters: "a", 99 999 "€" and "é".
  std::string text = "a";
  for (int i = 0; i < 99999; ++i) text += "€";
  text += "é";
  // 1 + 99,999 * 3 + 2 = 300,000, well past the cap.
  ASSERT_EQ(text.size(), 300000u);

  Screen screen;
  screen.play();
  screen.tap(Key::Enter);
  screen.type(text);
  const std::string& typed = screen.session().chat_input;
  // Cut before the first character that would pass the cap.
  EXPECT_LE(typed.size(), kMaxInput);
  // 1 + 87,379 * 3 = 262,138 bytes; one more "€" would make 262,141, past the cap of 262,140. The
  // final "é" would fit in the two bytes left, but the text is cut at the first character that
  // does not fit, not filled up with later ones.
  EXPECT_EQ(typed, text.substr(0, 1 + 87379 * 3));

  screen.tap(Key::Enter);
  const auto sent = screen.sent();
  ASSERT_EQ(sent.size(), 1u);
  const auto* chat = sent[0].get_if<protocol::ClientMsg::Chat>();
  ASSERT_TRUE(chat);
  EXPECT_TRUE(protocol::fits_one_frame(sent[0]).fits);
  // A cut inside a character would leave stray bytes, which decode to U+FFFD.
  const auto decoded = engine::decode_utf8(chat->text);
  EXPECT_EQ(std::count(decoded.begin(), decoded.end(), U'\uFFFD'), 0) << "valid UTF-8";

  // The longest text the cap allows still fits one frame; a byte more would not.
  EXPECT_TRUE(protocol::fits_one_frame(protocol::ClientMsg::Chat{std::string(kMaxInput, 'x')}).fits);
  EXPECT_FALSE(protocol::fits_one_frame(protocol::ClientMsg::Chat{std::string(kMaxInput + 1, 'x')}).fits);
}

}  // namespace
}  // namespace client::chat
