// The guild and party windows on the headless fixture.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/session/session.hpp"
#include "client/ui/ui_testing.hpp"
#include "game_core/guild.hpp"
#include "protocol/client_msg.hpp"

namespace client::ui {
namespace {

using engine::gui::Shown;
using game_core::guild::GuildRank;
using protocol::ClientMsg;
using testing::Screen;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Returned by pointer so that a test can replace its screen with a new one halfway through.
std::unique_ptr<Screen> in_game() {
  auto screen = std::make_unique<Screen>();
  screen->play();
  return screen;
}

// The player is the first member, "Me", always online, and the others follow in the order given.
// The member count in the heading is therefore one more than the size of others.
protocol::GuildView wolves(GuildRank mine, std::vector<protocol::GuildMemberView> others) {
  protocol::GuildView g{"Wolves", "WLF", mine, {{"Me", mine, true}}, 20};
  for (auto& m : others) g.members.push_back(std::move(m));
  return g;
}

// The button labels of each member row after mine, drawn in the row's order.
std::vector<std::string> buttons(Screen& screen) {
  // The player's own row has no buttons in these cases, so with the leave button left out, what
  // remains belongs to the other members.
  std::vector<std::string> out;
  for (const Shown* b : screen.shown().all(Shown::Kind::Button, "guild"))
    if (b->text != "Leave the guild") out.push_back(b->text);
  return out;
}

TEST(GuildWindow, RankButtonsByMyRankAndTheMembers) {
  using R = GuildRank;
  // Each case pairs the player's rank with the other member's and lists the labels expected in
  // that member's row, from left to right.
  struct Case {
    R mine, theirs;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {R::Member, R::Member, {}},
      {R::Officer, R::Member, {"Remove"}},
      {R::Officer, R::Officer, {}},
      {R::General, R::Member, {"Promote", "Remove"}},
      {R::General, R::Officer, {"Demote", "Remove"}},
      {R::General, R::General, {}},
      {R::General, R::Leader, {}},
      {R::Leader, R::Member, {"Promote", "Make leader", "Remove"}},
      {R::Leader, R::Officer, {"Promote", "Demote", "Make leader", "Remove"}},
      {R::Leader, R::General, {"Demote", "Make leader", "Remove"}},
  };
  auto screen = in_game();
  screen->session().guild_open = true;
  for (const Case& c : cases) {
    // With Bob as the one other member, the whole list of buttons is his row.
    screen->session().guild = wolves(c.mine, {{"Bob", c.theirs, true}});
    screen->frame(2);
    EXPECT_EQ(buttons(*screen), c.want) << int(c.mine) << " beside " << int(c.theirs);
  }
}

TEST(GuildWindow, CommandsHeadingHintsAndLeaving) {
  auto screen = in_game();
  auto& s = screen->session();
  s.guild_open = true;
  // Without a guild the window is still open, but holds just these two lines.
  screen->frame(2);
  EXPECT_THAT(screen->shown().texts("guild"),
              ElementsAre("You're not in a guild.",
                          "Use a guild charter to found one, or ask a guild's officer to invite you."));
  const char* hint = "Use a guild charter to found one, or ask a guild's officer to invite you.";
  EXPECT_EQ(screen->shown().find(Shown::Kind::Text, hint)->colour, engine::gui::look().weak_text);

  // With "Me" this makes three members. Bob is offline and Ann Lee online, so their names must
  // differ in colour, and her name has the space that the quoting is for.
  s.guild = wolves(GuildRank::General, {{"Bob", GuildRank::Member, false}, {"Ann Lee", GuildRank::Officer, true}});
  screen->frame(2);
  const auto texts = screen->shown().texts("guild");
  EXPECT_THAT(texts, ::testing::IsSupersetOf({"Wolves <WLF>", "3 of 20 members · you are its general", "member",
                                              "officer", "general", "Invite a player with /ginvite name.",
                                              "Talk to your guild with /g text."}));
  EXPECT_EQ(screen->shown().find(Shown::Kind::Text, "Bob", "guild")->colour, engine::gui::look().weak_text);
  EXPECT_NE(screen->shown().find(Shown::Kind::Text, "Ann Lee", "guild")->colour, engine::gui::look().weak_text);
  EXPECT_FALSE(screen->shown().has_text("To disband it, type /gdisband Wolves", "guild"));
  // A general can promote Bob but not Ann Lee, and demote Ann Lee but not Bob, so here the label
  // alone finds the right row. "Remove" is in both rows and needs the search below.
  ASSERT_TRUE(screen->click("Promote"));
  ASSERT_TRUE(screen->click("Demote"));
  // Ann Lee's "Remove", the last one.
  const auto removes = screen->shown().all(Shown::Kind::Button, "guild");
  const auto last = std::find_if(removes.rbegin(), removes.rend(), [](auto* b) { return b->text == "Remove"; });
  // Checked before the iterator is followed, which would be undefined at the end of the list.
  ASSERT_NE(last, removes.rend());
  screen->click((*last)->centre());
  ASSERT_TRUE(screen->click("Leave the guild"));
  EXPECT_THAT(screen->sent_names(), ElementsAre("Chat(/gpromote \"Bob\")", "Chat(/gdemote \"Ann Lee\")",
                                                "Chat(/gremove \"Ann Lee\")", "Chat(/gleave)"));

  // The next check expects this one command alone, so sent_names() must also clear what it has
  // returned.
  s.guild = wolves(GuildRank::Leader, {{"Bob", GuildRank::Member, true}});
  screen->frame(2);
  ASSERT_TRUE(screen->click("Make leader"));
  EXPECT_THAT(screen->sent_names(), ElementsAre("Chat(/gleader \"Bob\")"));
  EXPECT_TRUE(screen->shown().has_text("To disband it, type /gdisband Wolves", "guild"));
  EXPECT_FALSE(screen->shown().button("Leave the guild")) << "a leader with members stays";

  // Now the leader is the sole member, so the leave button is back, beside the hint about
  // disbanding.
  s.guild = wolves(GuildRank::Leader, {});
  screen->frame(2);
  EXPECT_TRUE(screen->shown().has_text("To disband it, type /gdisband Wolves", "guild"));
  EXPECT_TRUE(screen->shown().button("Leave the guild"));
  s.guild = wolves(GuildRank::Member, {});
  screen->frame(2);
  EXPECT_FALSE(screen->shown().has_text("Invite a player with /ginvite name.", "guild"));

  // A server-sent name too long for one frame sends nothing.
  s.guild = wolves(GuildRank::Leader, {{std::string(300000, 'b'), GuildRank::Member, true}});
  screen->frame(2);
  ASSERT_TRUE(screen->click("Remove"));
  EXPECT_THAT(screen->sent_names(), IsEmpty());

  // Makes sure that the window is open before the key is pressed, so that the closing is Escape's
  // doing.
  ASSERT_TRUE(screen->shown().window("guild"));
  screen->tap(engine::Key::Escape);
  EXPECT_FALSE(s.guild_open);
}

TEST(FoundGuild, CapsInCharactersAndSendsAsTyped) {
  auto screen = in_game();
  auto& s = screen->session();
  // An empty name and tag are enough to open the form, since it shows whenever guild_form has a
  // value.
  s.guild_form.emplace();
  screen->frame(2);
  // The click gives the field the focus; what is typed next goes there.
  screen->click(screen->shown().field("guild-name")->centre());
  std::string e;
  // 21 letters of 2 bytes make 42 bytes typed, of which 40 may stay. A limit counted in bytes
  // would have stopped at 10 letters.
  for (int i = 0; i < 21; ++i) e += "é";
  screen->type(e);
  EXPECT_EQ(s.guild_form->first.size(), 40u) << "20 characters of 2 bytes fit, the 21st does not";
  screen->click(screen->shown().field("guild-tag")->centre());
  // Five letters against a limit of 4: the last one is dropped and the rest stays.
  screen->type("ABCDE");
  EXPECT_EQ(s.guild_form->second, "ABCD");

  // This destroys the first screen together with the session that s refers to, so s must not be
  // used from here on and t takes its place.
  screen = in_game();
  auto& t = screen->session();
  // The spaces around the name have to reach the message unchanged, which shows that the client
  // doesn't trim.
  t.guild_form = {{" My Guild ", "x"}};
  screen->frame(2);
  ASSERT_TRUE(screen->click("Found"));
  // The messages are stored once, because reading them also clears them: the last check finds
  // nothing, so "Cancel" has sent nothing either.
  const auto sent = screen->sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], ClientMsg(ClientMsg::FoundGuild{" My Guild ", "x"}));
  EXPECT_TRUE(t.guild_form) << "the form stays open until the guild arrives";
  EXPECT_TRUE(
      screen->shown().has_text("Names are 3–20 letters; tags 1–4 letters or digits. The charter is used up."));
  ASSERT_TRUE(screen->click("Cancel"));
  EXPECT_FALSE(t.guild_form);
  EXPECT_THAT(screen->sent(), IsEmpty());
}

TEST(Invitations, JoinAndDeclineAnswerAndClear) {
  struct Case {
    const char* button;
    bool party;
    ClientMsg want;
  };
  // Both buttons are tried on both kinds of invite, and each has to give its own message type with
  // the matching answer.
  const Case cases[] = {{"Join", false, ClientMsg::AnswerGuild{true}},
                        {"Decline", false, ClientMsg::AnswerGuild{false}},
                        {"Join", true, ClientMsg::AnswerParty{true}},
                        {"Decline", true, ClientMsg::AnswerParty{false}}};
  // One screen serves all the cases, so each must leave no invite behind; otherwise the next would
  // have two windows with the same buttons.
  auto screen = in_game();
  auto& s = screen->session();
  for (const Case& c : cases) {
    if (c.party) s.party_invite = "Ann";
    else s.guild_invite = {{"Ann", "Wolves"}};
    screen->frame(2);
    const char* text = c.party ? "Ann invites you to their party." : "Ann invites you to join Wolves.";
    EXPECT_TRUE(screen->shown().has_text(text));
    ASSERT_TRUE(screen->click(c.button));
    // Exactly one message is allowed, so an answer sent twice would fail too.
    EXPECT_THAT(screen->sent(), ElementsAre(c.want));
    EXPECT_FALSE(s.party_invite);
    EXPECT_FALSE(s.guild_invite);
  }
}

TEST(PartyWindow, MembersBarsAndLeaving) {
  auto screen = in_game();
  auto& s = screen->session();
  // Ann comes first and so counts as the leader. Bob is on another map and has a maximum mana of
  // 0, which covers the weak label, its tip and the missing bar in one member.
  s.party = {{1, "Ann", 5, {40, 50}, {10, 20}, true}, {2, "Bob", 3, {30, 30}, {0, 0}, false}};
  screen->frame(2);
  const auto& shown = screen->shown();
  EXPECT_TRUE(shown.has_text("Ann · level 5 (leader)", "party"));
  const Shown* bob = shown.find(Shown::Kind::Text, "Bob · level 3", "party");
  ASSERT_TRUE(bob);
  EXPECT_EQ(bob->colour, engine::gui::look().weak_text);
  EXPECT_EQ(bob->tip, "On another map: doesn't share your kills' experience.");
  // The bars are collected in drawing order: both of Ann's, then Bob's single one, three in place
  // of four.
  std::vector<std::string> bars;
  for (const Shown* b : shown.all(Shown::Kind::Bar, "party")) bars.push_back(b->text);
  EXPECT_THAT(bars, ElementsAre("HP 40 / 50", "MP 10 / 20", "HP 30 / 30")) << "no MP bar at maximum mana 0";
  const Shown* window = shown.window("party");
  // The width is fixed by the window's size limits, so it must be 180 whatever the labels need.
  EXPECT_FLOAT_EQ(window->max.x - window->min.x, 180);
  ASSERT_TRUE(screen->click("Leave"));
  EXPECT_THAT(screen->sent_names(), ElementsAre("Chat(/leave)"));
}

}  // namespace
}  // namespace client::ui
