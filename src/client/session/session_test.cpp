/*
 * Checks the session's helper functions and the way receive_network takes messages in, holds them
 * back and ends a connection. Most tests build their own Harness, queue server messages on its
 * offline channel, run a frame and read the session and the world back. Time moves only when a
 * test changes the harness clock, and a step ends only when a test sets its progress. Tests that
 * look up a figure must first enter the world, since that spawns it.
 */
#include "client/session/session.hpp"

#include <gtest/gtest.h>

#include "client/session/session_testing.hpp"

namespace client::session {
namespace {

using namespace std::chrono_literals;
using testing::Harness;
using testing::package_of;
using testing::player_at;
using M = protocol::ServerMsg;
using game_core::map::TilePos;
using game_core::movement::Direction;

// The time is seconds since 1970 plus an offset in seconds, shown on a 12-hour clock where hour 0
// and hour 12 both read 12.
TEST(SessionHelpers, LocalClockTable) {
  struct Case {
    std::int64_t at;
    std::int32_t offset;
    const char* text;
  } cases[] = {
      {5, 0, "12:00:05 AM"},
      {13 * 3600 + 7 * 60 + 9, 0, "1:07:09 PM"},
      {30 * 60, -3600, "11:30:00 PM"},
      {12 * 3600, 0, "12:00:00 PM"},
      {11 * 3600 + 59 * 60 + 59, 0, "11:59:59 AM"},
      {86400 - 1, 3600, "12:59:59 AM"},
      {-50, 0, "12:00:00 AM"},  // before 1970 counts as 1970
  };
  // Worked example: 30 * 60 - 3600 is -1800, which wraps to 23:30 of the day before and reads
  // 11:30:00 PM. Likewise 86399 + 3600 passes midnight and leaves 3599 seconds, so 12:59:59 AM.
  for (const auto& c : cases) EXPECT_EQ(local_clock_at(c.at, c.offset), c.text) << c.at << " " << c.offset;
}

TEST(SessionHelpers, ChatKeepsTheNewestFiftyLines) {
  Harness h;
  // Lines "0" to "50" are 51 in all, one over the limit, so "0" drops off the front.
  for (int i = 0; i < 51; ++i)
    push_line(h.session(), {std::to_string(i), std::nullopt, chat::LineKind::Info});
  auto& chat = h.session().chat;
  // Stops the test on a wrong size, before front and back are read.
  ASSERT_EQ(chat.size(), 50u);
  EXPECT_EQ(chat.front().text, "1");
  EXPECT_EQ(chat.back().text, "50");
  // Every chat-producing message goes through the same limit.
  h.batch({M::SystemLine{protocol::SystemLineKind::Info, "newest"}});
  EXPECT_EQ(chat.size(), 50u);
  EXPECT_EQ(chat.front().text, "2");
  EXPECT_EQ(chat.back().text, "newest");
}

// Effects are stored with the instant they end, and the helpers compare that with the session's
// clock at the moment of the call. No frame has to run between a change and its check.
TEST(SessionHelpers, HealthBarsAndLeavingFollowUnexpiredEffects) {
  Harness h;
  h.enter(1);
  Session& s = h.session();
  s.party.push_back({});
  s.party.back().id = 7;
  auto reveal = [](protocol::Who who, bool hostile) {
    protocol::RunningView v;
    v.hostile = hostile;
    v.kind = protocol::RunningKind::Reveal{who};
    return v;
  };
  Instant now = *h.now;
  EXPECT_TRUE(s.sees_health_of(protocol::Who::player(1)));  // me
  EXPECT_TRUE(s.sees_health_of(protocol::Who::player(7)));  // party
  EXPECT_FALSE(s.sees_health_of(protocol::Who::player(9)));
  s.effects = {{reveal(protocol::Who::player(9), false), now + 1s}};
  EXPECT_TRUE(s.sees_health_of(protocol::Who::player(9)));
  EXPECT_FALSE(s.sees_health_of(protocol::Who::monster(9)));  // same number, other kind
  // An effect whose end equals the present no longer counts. This one is hostile too, so it shows
  // both that the health bar is hidden and that leaving is allowed.
  s.effects = {{reveal(protocol::Who::player(9), true), now}};  // ends exactly now
  EXPECT_FALSE(s.sees_health_of(protocol::Who::player(9)));
  EXPECT_TRUE(s.try_leave_game().has_value());

  // One millisecond left is enough to block leaving. The refusal returns no message to send and
  // explains itself in the chat instead.
  s.effects = {{reveal(protocol::Who::monster(3), true), now + 1ms}};
  EXPECT_FALSE(s.try_leave_game().has_value());
  ASSERT_FALSE(s.chat.empty());
  EXPECT_EQ(s.chat.back(), (chat::ChatLine{"You can't log out while under a hostile spell.",
                                           std::nullopt, chat::LineKind::Notice}));
  *h.now += 1ms;
  // The session's clock reads the instant the test just advanced, so the same effect has now run
  // out though it is still in the list.
  auto msg = s.try_leave_game();
  ASSERT_TRUE(msg);
  EXPECT_TRUE(msg->is<protocol::ClientMsg::LeaveGame>());
}

TEST(SessionHelpers, StepDoneAndPlayingFollowMyFigure) {
  Harness h;
  EXPECT_TRUE(my_step_is_done(h.session(), Figures(h.world(), 0)));  // no figure yet
  engine::ComponentTicks ticks{};
  // The condition takes a resource handle as a system would, so one is built by hand around the
  // session.
  auto is_playing = [&] { return playing(engine::Res<Session>(&h.session(), &ticks, 0)); };
  EXPECT_FALSE(is_playing());
  h.enter(1);
  EXPECT_TRUE(is_playing());
  h.character(h.player(1)).progress = 0.5f;
  EXPECT_FALSE(my_step_is_done(h.session(), Figures(h.world(), 0)));
  // My tile stays (1, 1) with the animation half done, so it depends on the figure's tile and not
  // on its progress.
  EXPECT_EQ(my_tile(h.session(), Figures(h.world(), 0)), (TilePos{1, 1}));
}

TEST(SessionConnecting, CarriesTheGivenSettingsAndStartsEmpty) {
  settings::Settings custom;
  custom.decline_trades = true;
  custom.music_volume = 3;
  account::Account account;
  account.state = account::AccountState::ChooseCharacter;
  // The account is taken as given, state included, while everything that belongs to a game starts
  // empty.
  Session s = Session::connecting(map_cache::MapCache{}, account, custom);
  EXPECT_EQ(s.settings, custom);
  EXPECT_EQ(s.account.state, account::AccountState::ChooseCharacter);
  EXPECT_EQ(s.utc_offset, 0);
  EXPECT_TRUE(s.players.empty() && s.chat.empty() && s.held_messages.empty());
  EXPECT_EQ(s.settings_tab, settings_screen::Tab::Sound);
  EXPECT_EQ(s.chat_filter, chat::ChatFilter::All);
}

TEST(SessionReceive, EnterMapThenAppearAppliesInOneFrame) {
  Harness h;
  h.enter(1);
  // Map 2 is not in the cache, so this also shows that figures are spawned without waiting for the
  // map's package.
  h.batch({M::EnterMap{package_of(2).map.id, 5, {player_at(1, 0, 0)}, {}, {}},
           M::PlayerAppeared{player_at(2, 3, 3)}});
  EXPECT_EQ(h.session().players.size(), 2u);
  EXPECT_EQ(h.count<characters::Character>(), 2u);  // the old figures are gone
  // My old figure had the marker too, so a single one means it went away with that figure.
  EXPECT_EQ(h.count<characters::Me>(), 1u);
}

TEST(SessionReceive, HeldMessagesWaitForMyStepAndKeepTheirOrder) {
  Harness h;
  h.enter(1, {player_at(2, 3, 3)});
  Session& s = h.session();
  // My figure's tile becomes (2, 1) at once while the animation is still under way. That is the
  // state in which a correction has to wait.
  h.character(h.player(1)).step_to(2, 1, false);
  s.predicted_steps.push_back({2, 1});

  // The confirmation of the predicted step is applied at once, nothing held.
  h.batch({M::PlayerMoved{1, {2, 1}, Direction::Right, false}});
  EXPECT_TRUE(s.held_messages.empty());
  EXPECT_TRUE(s.predicted_steps.empty());

  // Another player's move is never held on its own.
  h.batch({M::PlayerMoved{2, {3, 2}, Direction::Down, false}});
  EXPECT_TRUE(s.held_messages.empty());
  EXPECT_EQ(h.character(h.player(2)).y, 2);

  // A correction while my step runs is held, with everything after it.
  h.batch({M::PlayerMoved{1, {1, 2}, Direction::Down, false},
           M::SystemLine{protocol::SystemLineKind::Info, "first"},
           M::PlayerMoved{2, {3, 3}, Direction::Up, false}});
  // A system line has nothing to do with my step, but it arrives behind held messages and must
  // queue: 3 from the batch before plus this one make 4.
  h.batch({M::SystemLine{protocol::SystemLineKind::Info, "second"}});
  EXPECT_EQ(s.held_messages.size(), 4u);
  EXPECT_TRUE(s.chat.empty());
  // The correction to (1, 2) hasn't been applied, so x is still the predicted 2.
  EXPECT_EQ(h.character(h.player(1)).x, 2);

  // The harness runs no walking animation here, so the step is finished by hand. The empty frame
  // then releases the four messages in their order of arrival.
  h.character(h.player(1)).progress = 1.0f;
  h.frame();
  EXPECT_TRUE(s.held_messages.empty());
  ASSERT_EQ(s.chat.size(), 2u);
  EXPECT_EQ(s.chat[0].text, "first");
  EXPECT_EQ(s.chat[1].text, "second");
  EXPECT_EQ(h.character(h.player(1)).x, 1);
  EXPECT_EQ(h.character(h.player(1)).y, 2);
  EXPECT_EQ(h.character(h.player(2)).y, 3);
}

TEST(SessionReceive, EndOfConnectionShowsRejectionOrReason) {
  {
    Harness h;
    // This runs a frame of its own, so the rejection text is already stored when the closings
    // arrive.
    h.batch({M::Rejected{"Server full"}});
    h.close("timed out");
    // Both closings wait for the same frame. The first uses up the rejection text, and the second
    // must not replace it with its own reason.
    h.close("second end");
    h.frame();
    auto& a = h.session().account;
    EXPECT_EQ(a.state, account::AccountState::Disconnected);
    EXPECT_EQ(a.error, "Server full");
    EXPECT_FALSE(a.pending_message);
  }
  {
    Harness h;
    // A request was under way when the connection ended, and the flag must fall or the account
    // would stay busy.
    h.session().account.busy = true;
    h.close("the server closed the connection");
    h.frame();
    auto& a = h.session().account;
    EXPECT_EQ(a.error, "Disconnected: the server closed the connection");
    EXPECT_FALSE(a.busy);
  }
}

TEST(SessionReceive, EnteredGameLeavesADisconnectedAccountAlone) {
  Harness h;
  h.close("gone");
  h.frame();
  h.batch({M::EnteredGame{4}});
  EXPECT_EQ(h.session().account.state, account::AccountState::Disconnected);
  // My id is taken over even so. It is the account's state that a late message must not bring back
  // to Playing.
  EXPECT_EQ(h.session().my_id, 4u);
}

}  // namespace
}  // namespace client::session
