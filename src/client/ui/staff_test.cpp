// The staff panel: its commands, its contents by role, and what it sends.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/session/session.hpp"
#include "client/ui/staff.hpp"
#include "client/ui/ui_testing.hpp"

namespace client::staff {
namespace {

using engine::gui::Shown;
using protocol::Role;
using ui::testing::Options;
using ui::testing::Screen;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The window's id, which narrows the lookups below to this panel.
constexpr const char* kWindow = "staff-panel";

// Builds an open panel with known contents: Ann in row 0, Bob in row 1, five maps and one ban on
// an account with two characters. The tests count on these rows and on the numbers in the tab
// labels.
std::unique_ptr<Screen> staff_screen(Role role) {
  Options options;
  options.role = role;
  auto screen = std::make_unique<Screen>(options);
  screen->play();
  StaffPanel& panel = screen->session().staff;
  panel.open = true;
  panel.set_lists({{"Ann", Role::Player, 5, "on dock"}, {"Bob", Role::Moderator, 9, ""}},
                  {{"dock", "The dock"}, {"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}});
  panel.set_bans({{{"Ann", "Ann2"}, "ann42", "spam", "2 days", "Cy"}});
  screen->frame(2);
  // Drops what was sent while starting up, so that a test sees only what its own clicks send.
  screen->sent();
  return screen;
}

// Clicks the `n`th button with this label in the staff panel.
bool click_nth(Screen& screen, std::string_view label, std::size_t n = 0) {
  // Buttons are gathered in the order they were drawn, so `n` is the row in a list with one such
  // button per row. The whole label must match: "Ban" does not find "Bans (1)".
  std::vector<const Shown*> found;
  for (const Shown* b : screen.shown().all(Shown::Kind::Button, kWindow))
    if (b->text == label) found.push_back(b);
  // Too few buttons is reported as false, which lets the caller's assertion name the label.
  if (n >= found.size()) return false;
  screen.click(found[n]->centre());
  return true;
}

// A failed `ASSERT_TRUE` leaves only this helper, not the test that called it; the macro also
// needs the helper to return void.
void type_into(Screen& screen, std::string_view field, std::string_view text) {
  const Shown* f = screen.shown().field(field);
  ASSERT_TRUE(f) << field;
  // The click gives the field the keyboard focus before the text is typed.
  screen.click(f->centre());
  screen.type(text);
}

TEST(StaffCommands, NumbersAndNamesAsTheServerReadsThem) {
  struct Case {
    std::string got, want;
  };
  // 4294967296 is one more than 32 bits hold and 70000 is too large for 16 bits, so both count as
  // unreadable; 65535 is the largest coordinate that passes.
  const Case cases[] = {
      {mute_line("Bob", "", ""), "/mute Bob 10"},
      {mute_line("Bob", "0", ""), "/mute Bob 10"},
      {mute_line("Bob", "-3", ""), "/mute Bob 10"},
      {mute_line("Bob", "abc", ""), "/mute Bob 10"},
      {mute_line("Bob", "4294967296", ""), "/mute Bob 10"},
      {mute_line("Bob", " +15 ", " spam "), "/mute Bob 15 spam"},
      {ban_line("Bob", "3", "spam"), "/ban Bob 3 spam"},
      {ban_line("Bob", "", "spam"), "/ban Bob spam"},
      {ban_line("Bob", "0", "spam"), "/ban Bob spam"},
      {ban_line("Bob", "3d", "spam"), "/ban Bob spam"},
      {ban_line("Bob", "1.5", "spam"), "/ban Bob spam"},
      {ban_line("Bob", "-3", "spam"), "/ban Bob spam"},
      {ban_line("Bob", "99999999999", "spam"), "/ban Bob spam"},
      {ban_line("Ann Lee", "3", "spam"), "/ban \"Ann Lee\" 3 spam"},
      {ban_line(" Bob ", "", ""), "/ban Bob"},
      {warp_line("dock", "", ""), "/warp dock 7 6"},
      {warp_line("dock", "70000", ""), "/warp dock 7 6"},
      {warp_line("dock", "+12", "65535"), "/warp dock 12 65535"},
      {command({"/kick", "Bob", "  being rude "}), "/kick Bob being rude"},
      {command({"/kick", "Bob", ""}), "/kick Bob"},
      {name_argument("Ann\u3000Lee"), "\"Ann\u3000Lee\""},
      {name_argument("  Ann "), "Ann"},
  };
  // `EXPECT_EQ` rather than an assertion, so one wrong case does not hide those after it.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// Clicks its way through the three tabs and compares the exact messages after each click, so an
// extra or missing one fails as well as a wrong one.
TEST(StaffPanel, EachButtonSendsItsCommandThenOneListsRequest) {
  auto screen = staff_screen(Role::Admin);
  auto& me = screen->harness.character(screen->harness.player(1));
  // The tile that the root warp command has to name.
  me.x = 7;
  me.y = 6;
  // These bytes come back as the short map id 1a2b3c4d in the `/setroot` line.
  screen->session().current_map->first.bytes = {0x1a, 0x2b, 0x3c, 0x4d};
  // Becomes row 2; the space in the name brings the quotation marks into play.
  screen->session().staff.players.push_back({"Ann Lee", Role::Player, 2, ""});
  screen->frame(4);  // the grid's columns take a few frames to fit a new row

  struct Case {
    std::string label;
    std::size_t row;
    std::string want;
  };
  // The fields are still empty here, so the mute shows its fallback of 10 and the ban has neither
  // days nor reason.
  const Case players[] = {
      {"Kick", 1, "Chat(/kick Bob)"},       {"Mute", 1, "Chat(/mute Bob 10)"},
      {"Ban", 1, "Chat(/ban Bob)"},         {"Go to", 2, "Chat(/goto \"Ann Lee\")"},
      {"Summon", 0, "Chat(/summon Ann)"},
  };
  for (const Case& c : players) {
    ASSERT_TRUE(click_nth(*screen, c.label, c.row)) << c.label;
    EXPECT_THAT(screen->sent_names(), ElementsAre(c.want, "RequestStaffLists")) << c.label;
  }
  // The outer spaces must be gone from the commands, while the one between the words stays.
  type_into(*screen, "staff-reason", "  being rude ");
  type_into(*screen, "staff-ban-days", "3");
  type_into(*screen, "staff-mute-minutes", "+15");
  // Clears anything sent while typing, before the exact comparisons.
  screen->sent();
  ASSERT_TRUE(click_nth(*screen, "Kick", 1));
  EXPECT_THAT(screen->sent_names(), ElementsAre("Chat(/kick Bob being rude)", "RequestStaffLists"));
  ASSERT_TRUE(click_nth(*screen, "Mute", 1));
  EXPECT_THAT(screen->sent_names(), ElementsAre("Chat(/mute Bob 15 being rude)", "RequestStaffLists"));
  ASSERT_TRUE(click_nth(*screen, "Ban", 2));
  EXPECT_THAT(screen->sent_names(), ElementsAre("Chat(/ban \"Ann Lee\" 3 being rude)", "RequestStaffLists"))
      << "the typed fields apply to the next player's buttons";

  ASSERT_TRUE(screen->click("Maps (5)"));
  screen->frame();
  const Case maps[] = {{"Respawn", 0, "Chat(/respawn)"},
                       {"Make my tile the root warp", 0, "Chat(/setroot 1a2b3c4d 7 6)"},
                       {"Clear root override", 0, "Chat(/clearroot)"},
                       {"Warp", 0, "Chat(/warp dock 7 6)"}};
  // With empty warp fields the first map's button sends the fallback tile 7 6; the typed tile is
  // checked afterwards.
  for (const Case& c : maps) {
    ASSERT_TRUE(click_nth(*screen, c.label, c.row)) << c.label;
    EXPECT_THAT(screen->sent_names(), ElementsAre(c.want, "RequestStaffLists")) << c.label;
  }
  type_into(*screen, "staff-warp-x", "12");
  type_into(*screen, "staff-warp-y", "65535");
  EXPECT_EQ(screen->session().staff.warp_x, "12");
  EXPECT_EQ(screen->session().staff.warp_y, "65535");
  ASSERT_TRUE(click_nth(*screen, "Warp", 0));
  EXPECT_THAT(screen->sent_names(), ElementsAre("Chat(/warp dock 12 65535)", "RequestStaffLists"));
  EXPECT_EQ(screen->shown().button("Respawn", kWindow)->tip, "Reset its monsters and items");

  ASSERT_TRUE(screen->click("Bans (1)"));
  screen->frame();
  ASSERT_TRUE(click_nth(*screen, "Unban"));
  EXPECT_THAT(screen->sent_names(), ElementsAre("Chat(/unban Ann)", "RequestStaffLists"));
  // Refresh asks for the lists alone, with no chat line before it.
  ASSERT_TRUE(screen->click("Refresh"));
  EXPECT_THAT(screen->sent_names(), ElementsAre("RequestStaffLists"));
}

TEST(StaffPanel, ACommandTooLongForAFrameIsNotSent) {
  auto screen = staff_screen(Role::Admin);
  // Replaces both players, so the first button of each label belongs to the huge name. The name is
  // part of every command tried, which makes each too long.
  screen->session().staff.players = {{std::string(300000, 'x'), Role::Player, 1, ""}};
  screen->frame(2);
  for (const char* label : {"Go to", "Kick", "Ban"}) {
    ASSERT_TRUE(click_nth(*screen, label)) << label;
    EXPECT_THAT(screen->sent_names(), IsEmpty()) << label << ": neither the command nor its lists request";
  }
}

// Guards the clipping of the player list: 1002 players must not mean 1002 rows of widgets.
TEST(StaffPanel, OnlyThePlayersInViewAreBuilt) {
  auto screen = staff_screen(Role::Admin);
  auto& players = screen->session().staff.players;
  for (int i = 0; i < 1000; ++i) players.push_back({"P" + std::to_string(i), Role::Player, 1, ""});
  screen->frame(2);
  const auto kicks = screen->shown().all(Shown::Kind::Button, kWindow);
  // The list holds every button of the panel; counting "Kick" gives the rows, since each row has
  // one.
  const auto n = std::count_if(kicks.begin(), kicks.end(), [](const Shown* b) { return b->text == "Kick"; });
  // Loose bounds, so that a small change in row height does not break the test.
  EXPECT_GT(n, 5);
  EXPECT_LT(n, 40);
  EXPECT_TRUE(screen->shown().has_text("Ann", kWindow));
  // P999 is the last row, far below the visible part, while Ann is at the top.
  EXPECT_FALSE(screen->shown().has_text("P999", kWindow));
}

TEST(StaffPanel, WhatEachRoleSees) {
  struct Case {
    Role role;
    bool bans, root;
  };
  // One role below the ban limit, one exactly on it, and Admin, which alone gets the root warp
  // buttons.
  for (const Case c : {Case{Role::Mapper, false, false}, Case{Role::Developer, true, false},
                       Case{Role::Admin, true, true}}) {
    SCOPED_TRACE(std::string(c.role.name()));
    auto screen = staff_screen(c.role);
    const auto& shown = screen->shown();
    EXPECT_TRUE(shown.button("Players (2)", kWindow));
    EXPECT_TRUE(shown.button("Maps (5)", kWindow));
    // A lookup gives a pointer, so it is compared with null to get the bool the table holds.
    EXPECT_EQ(shown.button("Bans (1)", kWindow) != nullptr, c.bans);
    EXPECT_EQ(shown.has_text("Ban days", kWindow), c.bans);
    EXPECT_EQ(shown.field("staff-ban-days") != nullptr, c.bans);
    EXPECT_EQ(shown.button("Ban", kWindow) != nullptr, c.bans);
    EXPECT_TRUE(shown.button("Mute", kWindow));
    EXPECT_THAT(shown.texts(kWindow), ::testing::IsSupersetOf({"Ann", "Player", "level 5", "on dock", "Moderator"}));
    EXPECT_EQ(shown.field("staff-reason")->tip, "optional");
    ASSERT_TRUE(screen->click("Maps (5)"));
    EXPECT_EQ(screen->shown().button("Make my tile the root warp", kWindow) != nullptr, c.root);
    EXPECT_EQ(screen->shown().button("Clear root override", kWindow) != nullptr, c.root);
    EXPECT_TRUE(screen->shown().button("Respawn", kWindow));
    EXPECT_TRUE(screen->shown().has_text("The dock", kWindow));
  }

  // Without my figure the position is unknown: no root warp from my tile.
  auto screen = staff_screen(Role::Admin);
  // Sets the tab in the state directly; no click is needed to reach the maps.
  screen->session().staff.tab = Tab::Maps;
  screen->world().despawn(screen->harness.player(1));
  screen->frame(2);
  EXPECT_FALSE(screen->shown().button("Make my tile the root warp", kWindow));
  // Shows that only the button that needs a tile is gone, not the whole Admin part.
  EXPECT_TRUE(screen->shown().button("Clear root override", kWindow));
}

TEST(StaffPanel, BansListAndWhatSurvivesClosing) {
  auto screen = staff_screen(Role::Admin);
  StaffPanel& panel = screen->session().staff;
  // A ban on an account without characters, for the row that has text in place of a button.
  panel.bans.push_back({{}, "x", "", "", "Cy"});
  ASSERT_TRUE(screen->click("Bans (1)"));
  screen->frame(2);
  EXPECT_THAT(screen->shown().texts(kWindow),
              ::testing::IsSupersetOf({"Ann, Ann2 (account ann42)", "spam", "2 days", "by Cy",
                                       "no characters (account x)", "no character to name"}));
  EXPECT_EQ(screen->shown().all(Shown::Kind::Button, kWindow).size(), 5u) << "three tabs, Refresh, one Unban";
  // Emptied with the tab still open, so the next frames take the early return for an empty list.
  panel.bans.clear();
  screen->frame(2);
  EXPECT_TRUE(screen->shown().has_text("Nobody is banned.", kWindow));

  ASSERT_TRUE(screen->click("Players (2)"));
  type_into(*screen, "staff-reason", "spam");
  // Closing only clears the flag; the tab and the typed text stay in the panel state and must be
  // there on reopening.
  panel.open = false;
  screen->frame(2);
  EXPECT_FALSE(screen->shown().window(kWindow));
  panel.open = true;
  screen->frame(2);
  EXPECT_EQ(panel.tab, Tab::Players);
  EXPECT_EQ(screen->shown().field("staff-reason")->text, "spam");
  // Players is also the default tab, so the check above could not tell a kept tab from a reset
  // one; Maps can.
  panel.tab = Tab::Maps;
  panel.open = false;
  screen->frame(2);
  panel.open = true;
  screen->frame(2);
  EXPECT_TRUE(screen->shown().button("Respawn", kWindow)) << "the tab survives closing";
}

}  // namespace
}  // namespace client::staff
