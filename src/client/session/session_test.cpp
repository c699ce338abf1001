#include "client/session/session.hpp"

#include <gtest/gtest.h>

#include "client/world/combat.hpp"
#include "client/session/session_testing.hpp"
#include "client/world/spell_animations.hpp"

namespace client::session {
namespace {

using namespace std::chrono_literals;
using testing::Harness;
using testing::monster_at;
using testing::package_of;
using testing::player_at;
using M = protocol::ServerMsg;
using game_core::map::TilePos;
using game_core::movement::Direction;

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
  for (const auto& c : cases) EXPECT_EQ(local_clock_at(c.at, c.offset), c.text) << c.at << " " << c.offset;
}

TEST(SessionHelpers, ChatKeepsTheNewestFiftyLines) {
  Harness h;
  for (int i = 0; i < 51; ++i)
    push_line(h.session(), {std::to_string(i), std::nullopt, chat::LineKind::Info});
  auto& chat = h.session().chat;
  ASSERT_EQ(chat.size(), 50u);
  EXPECT_EQ(chat.front().text, "1");
  EXPECT_EQ(chat.back().text, "50");
  // Every chat-producing message goes through the same limit.
  h.batch({M::SystemLine{protocol::SystemLineKind::Info, "newest"}});
  EXPECT_EQ(chat.size(), 50u);
  EXPECT_EQ(chat.front().text, "2");
  EXPECT_EQ(chat.back().text, "newest");
}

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
  s.effects = {{reveal(protocol::Who::player(9), true), now}};  // ends exactly now
  EXPECT_FALSE(s.sees_health_of(protocol::Who::player(9)));
  EXPECT_TRUE(s.try_leave_game().has_value());

  s.effects = {{reveal(protocol::Who::monster(3), true), now + 1ms}};
  EXPECT_FALSE(s.try_leave_game().has_value());
  ASSERT_FALSE(s.chat.empty());
  EXPECT_EQ(s.chat.back(), (chat::ChatLine{"You can't log out while under a hostile spell.",
                                           std::nullopt, chat::LineKind::Notice}));
  *h.now += 1ms;
  auto msg = s.try_leave_game();
  ASSERT_TRUE(msg);
  EXPECT_TRUE(msg->is<protocol::ClientMsg::LeaveGame>());
}

TEST(SessionHelpers, StepDoneAndPlayingFollowMyFigure) {
  Harness h;
  EXPECT_TRUE(my_step_is_done(h.session(), Figures(h.world(), 0)));  // no figure yet
  engine::ComponentTicks ticks{};
  auto is_playing = [&] { return playing(engine::Res<Session>(&h.session(), &ticks, 0)); };
  EXPECT_FALSE(is_playing());
  h.enter(1);
  EXPECT_TRUE(is_playing());
  h.character(h.player(1)).progress = 0.5f;
  EXPECT_FALSE(my_step_is_done(h.session(), Figures(h.world(), 0)));
  EXPECT_EQ(my_tile(h.session(), Figures(h.world(), 0)), (TilePos{1, 1}));
}

TEST(SessionConnecting, CarriesTheGivenSettingsAndStartsEmpty) {
  settings::Settings custom;
  custom.decline_trades = true;
  custom.music_volume = 3;
  account::Account account;
  account.state = account::AccountState::ChooseCharacter;
  Session s = Session::connecting(map_cache::MapCache{}, account, custom);
  EXPECT_EQ(s.settings, custom);
  EXPECT_EQ(s.account.state, account::AccountState::ChooseCharacter);
  EXPECT_EQ(s.utc_offset, 0);
  EXPECT_TRUE(s.players.empty() && s.chat.empty() && s.held_messages.empty());
  EXPECT_EQ(s.settings_tab, settings_screen::Tab::General);
  EXPECT_EQ(s.chat_filter, chat::ChatFilter::All);
}

TEST(SessionReceive, EnterMapThenAppearAppliesInOneFrame) {
  Harness h;
  h.enter(1);
  h.batch({M::EnterMap{package_of(2).map.id, 5, {player_at(1, 0, 0)}, {}, {}},
           M::PlayerAppeared{player_at(2, 3, 3)}});
  EXPECT_EQ(h.session().players.size(), 2u);
  EXPECT_EQ(h.count<characters::Character>(), 2u);  // the old figures are gone
  EXPECT_EQ(h.count<characters::Me>(), 1u);
}

TEST(SessionReceive, HeldMessagesWaitForMyStepAndKeepTheirOrder) {
  Harness h;
  h.enter(1, {player_at(2, 3, 3)});
  Session& s = h.session();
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
  h.batch({M::SystemLine{protocol::SystemLineKind::Info, "second"}});
  EXPECT_EQ(s.held_messages.size(), 4u);
  EXPECT_TRUE(s.chat.empty());
  EXPECT_EQ(h.character(h.player(1)).x, 2);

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
    h.batch({M::Rejected{"Server full"}});
    h.close("timed out");
    h.close("second end");
    h.frame();
    auto& a = h.session().account;
    EXPECT_EQ(a.state, account::AccountState::Disconnected);
    EXPECT_EQ(a.error, "Server full");
    EXPECT_FALSE(a.pending_message);
  }
  {
    Harness h;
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
  EXPECT_EQ(h.session().my_id, 4u);
}

TEST(SessionWorld, EnteringTheWorldClearsOnlyItsFields) {
  Harness h;
  Session& s = h.session();
  s.inventory = Inventory{};
  s.amount_prompt = ui::AmountPrompt{};
  s.target = protocol::Who::monster(1);
  s.casting = true;
  s.cooldowns[1] = {};
  s.effects.push_back({});
  s.editor_lists = protocol::EditorLists{};
  s.quests.push_back({});
  s.sheet = protocol::CharacterSheet{};
  h.world().insert_resource(editor_plugin::item_editor::ItemCatalogue{});
  h.batch({M::EnteredGame{9}});
  EXPECT_EQ(s.my_id, 9u);
  EXPECT_FALSE(s.inventory || s.amount_prompt || s.target || s.casting || s.editor_lists);
  EXPECT_TRUE(s.cooldowns.empty() && s.effects.empty());
  EXPECT_EQ(s.quests.size(), 1u);
  EXPECT_TRUE(s.sheet);
  EXPECT_FALSE(h.world().has_resource<editor_plugin::item_editor::ItemCatalogue>());
  EXPECT_EQ(s.account.state, account::AccountState::Playing);
}

TEST(SessionWorld, EnterMapUsesTheCacheOrAsksOnce) {
  Harness h;
  auto cached = package_of(1);
  cached.map.music = "town.ogg";
  h.session().map_cache.remember(cached);
  h.batch({M::EnteredGame{1}, M::EnterMap{cached.map.id, cached.revision(), {player_at(1, 1, 1)}, {}, {}}});
  EXPECT_TRUE(h.net.take_sent().empty());
  ASSERT_TRUE(h.shown().map);
  EXPECT_EQ(h.shown().map->id, cached.map.id);
  EXPECT_EQ(h.session().map_music, "town.ogg");

  auto fresh = package_of(2);
  h.batch({M::EnterMap{fresh.map.id, 77, {player_at(1, 1, 1)}, {}, {}}});
  auto sent = h.net.take_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], protocol::ClientMsg(protocol::ClientMsg::RequestMap{fresh.map.id}));
  EXPECT_FALSE(h.shown().map);
  EXPECT_EQ(h.session().current_map, (std::pair{fresh.map.id, std::uint64_t(77)}));

  // A package for another map is only cached; the current one is cached and shown even at
  // another revision than announced.
  auto other = package_of(3);
  h.batch({M::MapPackage{codec::Box<protocol::MapPackage>(other)}});
  EXPECT_FALSE(h.shown().map);
  EXPECT_TRUE(h.session().map_cache.get(other.map.id, other.revision()));
  h.batch({M::MapPackage{codec::Box<protocol::MapPackage>(fresh)}});
  ASSERT_TRUE(h.shown().map);
  EXPECT_EQ(h.shown().map->id, fresh.map.id);
  EXPECT_TRUE(h.session().map_cache.get(fresh.map.id, fresh.revision()));
  EXPECT_TRUE(h.net.take_sent().empty());
}

TEST(SessionWorld, TileSheetOutsideTheAssetFolderIsNotDrawn) {
  struct Case {
    const char* path;
    bool drawn;
  } cases[] = {
      {"tiles/outside.png", true}, {"a.png", true},     {"../secret.png", false},
      {"/etc/passwd", false},      {"tiles/../../x", false}, {"tiles//x.png", false},
      {"./x.png", false},          {"", false},         {"c:\\x.png", false},
  };
  for (const auto& c : cases) {
    Harness h;
    auto package = package_of(1);
    package.sheet.path = c.path;
    h.session().map_cache.remember(package);
    h.batch({M::EnterMap{package.map.id, package.revision(), {}, {}, {}}});
    ASSERT_TRUE(h.shown().map) << c.path;
    EXPECT_EQ(h.shown().image.has_value(), c.drawn) << c.path;
    if (c.drawn) {
      EXPECT_EQ(*h.shown().image, std::filesystem::path("/assets") / c.path);
    }
  }
}

TEST(SessionWorld, CrossingAnEdgeWalksMeInFromOutside) {
  Harness h;
  h.enter(1);
  h.session().edge_crossing = {Direction::Right, true};
  auto package = package_of(1);
  h.batch({M::EnterMap{package.map.id, package.revision(), {player_at(1, 0, 2), player_at(2, 3, 3)}, {}, {}}});
  auto& me = h.character(h.player(1));
  EXPECT_FLOAT_EQ(me.from[0], me.to[0] - 32.0f);
  EXPECT_FLOAT_EQ(me.from[1], me.to[1]);
  EXPECT_EQ(me.progress, 0.0f);
  EXPECT_EQ(me.speed, 6.0f);
  EXPECT_FALSE(h.session().edge_crossing);
  EXPECT_EQ(h.character(h.player(2)).progress, 1.0f);
  // A warp afterwards (once the walk-in has ended) stands me on my tile.
  h.character(h.player(1)).progress = 1.0f;
  h.batch({M::EnterMap{package.map.id, package.revision(), {player_at(1, 2, 2)}, {}, {}}});
  EXPECT_EQ(h.character(h.player(1)).progress, 1.0f);
}

TEST(SessionWorld, PredictionsConfirmOrCorrect) {
  Harness h;
  h.enter(1);
  Session& s = h.session();
  auto& me = h.character(h.player(1));
  me.step_to(2, 1, false);
  s.predicted_steps = {{2, 1}, {3, 1}};
  me.facing = Direction::Right;
  h.batch({M::PlayerMoved{1, {2, 1}, Direction::Up, false}});
  EXPECT_EQ(s.predicted_steps, (std::deque<TilePos>{{3, 1}}));
  EXPECT_EQ(h.character(h.player(1)).facing, Direction::Right);  // untouched by a confirmation
  EXPECT_EQ(h.character(h.player(1)).progress, 0.0f);            // still walking

  h.character(h.player(1)).step_to(3, 1, false);
  h.character(h.player(1)).progress = 1.0f;
  h.batch({M::PlayerMoved{1, {1, 3}, Direction::Left, false}});
  auto& c = h.character(h.player(1));
  EXPECT_TRUE(s.predicted_steps.empty());
  EXPECT_EQ((TilePos{c.x, c.y}), (TilePos{1, 3}));
  EXPECT_EQ(c.progress, 1.0f);
  EXPECT_EQ(c.from, c.to);
  EXPECT_EQ(c.facing, Direction::Left);

  // Nothing predicted, same tile: a turn.
  h.batch({M::PlayerMoved{1, {1, 3}, Direction::Up, false}});
  EXPECT_EQ(h.character(h.player(1)).facing, Direction::Up);
  EXPECT_EQ(h.character(h.player(1)).y, 3);
}

TEST(SessionWorld, FigureMessagesTable) {
  Harness h;
  h.enter(1, {player_at(2, 3, 3)}, {monster_at(2, 2, 2)});
  Session& s = h.session();
  s.sheet = protocol::CharacterSheet{};
  h.batch({
      M::HealthChanged{protocol::Who::monster(2), {5, 9}},
      M::MonsterMoved{2, {2, 3}, Direction::Left},
      M::LookChanged{2, 44},
      M::Hit{protocol::Who::player(1), protocol::HitOutcome::Damage{3, false}, protocol::Health{7, 10}},
      M::VitalChanged{protocol::Who::player(1), game_core::effect::Vital::MP, -2,
                      protocol::EffectKind::Harm, protocol::Health{1, 4}},
      M::KillerChanged{2, true},
      M::StatusesChanged{protocol::Who::monster(2), {}},
      M::TargetChanged{protocol::Who::player(2)},
      M::Swing{protocol::Who::monster(2)},
      M::HealthChanged{protocol::Who::monster(99), {1, 1}},  // unknown: nothing
  });
  auto& monster = h.character(h.monster(2));
  EXPECT_EQ(monster.health, (protocol::Health{5, 9}));
  EXPECT_EQ(monster.y, 3);
  EXPECT_EQ(monster.facing, Direction::Left);
  EXPECT_EQ(monster.speed, 4.0f);
  EXPECT_FLOAT_EQ(monster.lunge, 0.2f);
  EXPECT_EQ(h.character(h.player(2)).look, 44);
  EXPECT_EQ(h.character(h.player(1)).health, (protocol::Health{7, 10}));
  EXPECT_EQ(s.sheet->hp, 7u);
  EXPECT_EQ(s.sheet->max_hp, 10u);
  EXPECT_EQ(s.sheet->mp, 1u);
  EXPECT_EQ(s.sheet->max_mp, 4u);
  EXPECT_EQ(h.world().get<characters::Killer>(h.player(2))->killer, true);
  EXPECT_TRUE(h.world().has<characters::Statuses>(h.monster(2)));
  EXPECT_EQ(s.target, protocol::Who::player(2));
  EXPECT_EQ(s.sounds, std::vector<audio::Sound>{audio::Sound::Hit});
  EXPECT_EQ(h.count<combat::FloatingText>(), 2u);

  // Leaving: the target clears only for the same kind of figure.
  h.batch({M::MonsterGone{2}});
  EXPECT_EQ(s.target, protocol::Who::player(2));
  h.batch({M::PlayerLeft{2}});
  EXPECT_FALSE(s.target);
  EXPECT_FALSE(s.players.contains(2));
  EXPECT_EQ(h.count<characters::Character>(), 1u);
}

TEST(SessionWorld, HitSoundsFollowMySwingPerBatch) {
  Harness h;
  h.enter(1, {player_at(2, 3, 3), player_at(3, 2, 3)});
  Session& s = h.session();
  auto hit = [](game_core::PlayerId id) {
    return M::Hit{protocol::Who::player(id), protocol::HitOutcome::Dodge{}, std::nullopt};
  };
  h.batch({M::Swing{protocol::Who::player(1)}, hit(2), hit(3)});
  EXPECT_EQ(s.sounds, std::vector<audio::Sound>{audio::Sound::Miss});
  s.sounds.clear();
  s.target = protocol::Who::player(3);
  h.batch({hit(2), hit(3)});
  EXPECT_EQ(s.sounds, std::vector<audio::Sound>{audio::Sound::Miss});
}

TEST(SessionWorld, FigureSpawnedInTheSameBatchGetsNoTextsButKeepsItsCastTimer) {
  Harness h;
  h.enter(1);
  h.batch({M::PlayerAppeared{player_at(5, 2, 2)},
           M::LevelUp{5},
           M::PlayAnimation{protocol::Who::player(5), game_core::spell::SpellAnimation{}},
           M::CastStarted{protocol::Who::player(5), "Fire", 1500}});
  EXPECT_EQ(h.count<combat::FloatingText>(), 0u);
  EXPECT_EQ(h.count<spell_animations::Playing>(), 0u);
  const auto* timer = h.world().get<combat::CastTimer>(h.player(5));
  ASSERT_TRUE(timer);
  EXPECT_EQ(timer->start, *h.now);
  EXPECT_EQ(timer->duration, 1500ms);

  // A frame later the figure is readable.
  h.batch({M::LevelUp{5}, M::PlayAnimation{protocol::Who::player(5), game_core::spell::SpellAnimation{}},
           M::CastStarted{protocol::Who::player(1), "Heal", 10}});
  EXPECT_EQ(h.count<combat::FloatingText>(), 2u);  // level up and my cast text
  EXPECT_EQ(h.count<spell_animations::Playing>(), 1u);
  EXPECT_TRUE(h.session().casting);
  EXPECT_EQ(h.session().sounds, std::vector<audio::Sound>{audio::Sound::Cast});
  h.batch({M::CastEnded{protocol::Who::player(1)}});
  EXPECT_FALSE(h.session().casting);
  EXPECT_FALSE(h.world().has<combat::CastTimer>(h.player(1)));
}

TEST(SessionWorld, GroundItemsAndDoors) {
  Harness h;
  h.enter(1);
  Session& s = h.session();
  protocol::GroundItemInfo under{10, {1, 1}, {}}, away{11, {3, 3}, {}};
  h.batch({M::GroundItemAppeared{under}, M::GroundItemAppeared{away}, M::DoorOpened{{2, 2}}});
  EXPECT_EQ(s.ground_items.size(), 2u);
  EXPECT_EQ(s.sounds, std::vector<audio::Sound>{audio::Sound::Door});
  s.sounds.clear();
  h.batch({M::GroundItemGone{11}, M::GroundItemGone{10}, M::GroundItemGone{12}, M::DoorOpened{{2, 2}}});
  EXPECT_TRUE(s.ground_items.empty());
  EXPECT_EQ(s.sounds, std::vector<audio::Sound>{audio::Sound::PickUp});  // only under me; door known
  s.sounds.clear();

  auto package = package_of(1);
  h.batch({M::EnterMap{package.map.id, package.revision(), {player_at(1, 1, 1)}, {}, {}},
           M::DoorOpened{{3, 0}}});
  EXPECT_TRUE(s.sounds.empty());  // muted right after entering
  EXPECT_EQ(s.open_doors, (std::vector<TilePos>{{3, 0}}));
  EXPECT_EQ(h.shown().open_doors, s.open_doors);
  h.batch({M::DoorClosed{{3, 0}}, M::MonsterSays{7, "Grr"}});
  EXPECT_TRUE(s.open_doors.empty());
  EXPECT_EQ(s.bubbles.size(), 1u);
}

}  // namespace
}  // namespace client::session
