// The session applying world messages: figures, combat, ground items and doors.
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

// Player 2 and monster 2 share a number, so a handler that mixed up the two kinds of figure would
// fail the checks. One frame applies the whole batch in order.
TEST(SessionWorld, FigureMessagesTable) {
  Harness h;
  h.enter(1, {player_at(2, 3, 3)}, {monster_at(2, 2, 2)});
  Session& s = h.session();
  // Messages about my health and mana also write to the sheet, and the checks below read through
  // this optional, so it must hold a value first.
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
  // The monster stood at (2, 2) and the move names (2, 3), so y goes from 2 to 3 while x stays.
  EXPECT_EQ(monster.y, 3);
  EXPECT_EQ(monster.facing, Direction::Left);
  EXPECT_EQ(monster.speed, 4.0f);
  EXPECT_FLOAT_EQ(monster.lunge, 0.2f);
  EXPECT_EQ(h.character(h.player(2)).look, 44);
  // The mana change to 1 of 4 must leave the figure's health at the 7 of 10 that the hit brought.
  EXPECT_EQ(h.character(h.player(1)).health, (protocol::Health{7, 10}));
  // A hit on me lands twice: on my figure, checked above, and on the sheet, where hp becomes 7 and
  // mp becomes 1.
  EXPECT_EQ(s.sheet->hp, 7u);
  EXPECT_EQ(s.sheet->max_hp, 10u);
  EXPECT_EQ(s.sheet->mp, 1u);
  EXPECT_EQ(s.sheet->max_mp, 4u);
  EXPECT_EQ(h.world().get<characters::Killer>(h.player(2))->killer, true);
  // An empty status list still leaves the component on the figure.
  EXPECT_TRUE(h.world().has<characters::Statuses>(h.monster(2)));
  EXPECT_EQ(s.target, protocol::Who::player(2));
  EXPECT_EQ(s.sounds, std::vector<audio::Sound>{audio::Sound::Hit});
  // Two texts float: the damage of 3 and the mana loss of 2.
  EXPECT_EQ(h.count<combat::FloatingText>(), 2u);

  // Leaving: the target clears only for the same kind of figure.
  h.batch({M::MonsterGone{2}});
  // The monster that left has the target's number but not its kind, so the target stays.
  EXPECT_EQ(s.target, protocol::Who::player(2));
  h.batch({M::PlayerLeft{2}});
  EXPECT_FALSE(s.target);
  EXPECT_FALSE(s.players.contains(2));
  // Monster 2 and player 2 are despawned, which leaves my own figure.
  EXPECT_EQ(h.count<characters::Character>(), 1u);
}

// The session's my_attack flag is reset at the start of each batch, so my swing counts for the
// hits that arrive with it and not for later ones.
TEST(SessionWorld, HitSoundsFollowMySwingPerBatch) {
  Harness h;
  h.enter(1, {player_at(2, 3, 3), player_at(3, 2, 3)});
  Session& s = h.session();
  auto hit = [](game_core::PlayerId id) {
    return M::Hit{protocol::Who::player(id), protocol::HitOutcome::Dodge{}, std::nullopt};
  };
  h.batch({M::Swing{protocol::Who::player(1)}, hit(2), hit(3)});
  EXPECT_EQ(s.sounds, std::vector<audio::Sound>{audio::Sound::Miss});
  // Nothing in the harness empties the sound list, so without this the second check would see the
  // first batch's sound too.
  s.sounds.clear();
  // There is no swing of mine in the next batch. The target is set instead, and the two dodges
  // still give one Miss.
  s.target = protocol::Who::player(3);
  h.batch({hit(2), hit(3)});
  EXPECT_EQ(s.sounds, std::vector<audio::Sound>{audio::Sound::Miss});
}

// A figure is spawned through deferred commands, so later messages of the same batch can't read
// its components yet and their texts and animations are dropped. The cast timer survives because
// it is itself added to the new entity by a command.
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
  // The harness clock stands still unless a test moves it, so the start can be compared exactly.
  EXPECT_EQ(timer->start, *h.now);
  EXPECT_EQ(timer->duration, 1500ms);

  // A frame later the figure is readable.
  h.batch({M::LevelUp{5}, M::PlayAnimation{protocol::Who::player(5), game_core::spell::SpellAnimation{}},
           M::CastStarted{protocol::Who::player(1), "Heal", 10}});
  EXPECT_EQ(h.count<combat::FloatingText>(), 2u);  // level up and my cast text
  EXPECT_EQ(h.count<spell_animations::Playing>(), 1u);
  EXPECT_TRUE(h.session().casting);
  // The list was not cleared between the two batches, so one Cast covers both: the level-ups add
  // no sound, and the two casts give one between them.
  EXPECT_EQ(h.session().sounds, std::vector<audio::Sound>{audio::Sound::Cast});
  // The end of my cast must undo both traces of it, the session's flag and the timer on my figure.
  h.batch({M::CastEnded{protocol::Who::player(1)}});
  EXPECT_FALSE(h.session().casting);
  EXPECT_FALSE(h.world().has<combat::CastTimer>(h.player(1)));
}

TEST(SessionWorld, GroundItemsAndDoors) {
  Harness h;
  h.enter(1);
  Session& s = h.session();
  // Harness::enter puts me at (1, 1), so item 10 lies on my tile and item 11 does not.
  protocol::GroundItemInfo under{10, {1, 1}, {}}, away{11, {3, 3}, {}};
  h.batch({M::GroundItemAppeared{under}, M::GroundItemAppeared{away}, M::DoorOpened{{2, 2}}});
  EXPECT_EQ(s.ground_items.size(), 2u);
  EXPECT_EQ(s.sounds, std::vector<audio::Sound>{audio::Sound::Door});
  s.sounds.clear();
  // Item 12 never appeared, so its removal must change nothing.
  h.batch({M::GroundItemGone{11}, M::GroundItemGone{10}, M::GroundItemGone{12}, M::DoorOpened{{2, 2}}});
  EXPECT_TRUE(s.ground_items.empty());
  EXPECT_EQ(s.sounds, std::vector<audio::Sound>{audio::Sound::PickUp});  // only under me; door known
  s.sounds.clear();

  auto package = package_of(1);
  h.batch({M::EnterMap{package.map.id, package.revision(), {player_at(1, 1, 1)}, {}, {}},
           M::DoorOpened{{3, 0}}});
  EXPECT_TRUE(s.sounds.empty());  // muted right after entering
  // Entering the map dropped the door at (2, 2) from before, and the one opened in the same batch
  // is kept.
  EXPECT_EQ(s.open_doors, (std::vector<TilePos>{{3, 0}}));
  // The map view agrees within the same frame because show_doors runs after receive_network.
  EXPECT_EQ(h.shown().open_doors, s.open_doors);
  // Monster 7 was never spawned, yet its line still adds a bubble.
  h.batch({M::DoorClosed{{3, 0}}, M::MonsterSays{7, "Grr"}});
  EXPECT_TRUE(s.open_doors.empty());
  EXPECT_EQ(s.bubbles.size(), 1u);
}

}  // namespace
}  // namespace client::session
