// The scripted world over the wire: its two maps and their crossing, doors, signs and special
// tiles; monsters fighting, dying, dropping and speaking; levels, stat points, spells and the
// hotbar; two players seeing each other.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "game_server_testing.hpp"

namespace {

using namespace game_server::testing;
namespace world = game_server::world;
using game_core::effect::Vital;
using game_core::map::TilePos;
using game_core::movement::Direction;
using protocol::HitOutcome;
using protocol::Who;

// Reads batches until one holds a message that passes `done`; returns every message read.
// The world speaks by itself (the crow), so answers are looked for among what arrives.
std::vector<ServerMsg> read_until(Client& client, const std::function<bool(const ServerMsg&)>& done) {
  std::vector<ServerMsg> all;
  for (bool found = false; !found;) {
    auto batch = client.read();
    if (batch.empty()) return all;  // the stream ended
    for (auto& m : batch) {
      found = found || done(m);
      all.push_back(std::move(m));
    }
  }
  return all;
}

template <class T>
std::vector<ServerMsg> until(Client& client) {
  return read_until(client, [](const ServerMsg& m) { return m.is<T>(); });
}

// Sends `msg` and reads until a message of type T arrives.
template <class T>
std::vector<ServerMsg> answer(Client& client, const ClientMsg& msg) {
  client.send(msg);
  return until<T>(client);
}

template <class T>
std::vector<T> all_of(const std::vector<ServerMsg>& batch) {
  std::vector<T> out;
  for (const auto& m : batch)
    if (const auto* p = m.get_if<T>()) out.push_back(*p);
  return out;
}

std::string system_text(const std::vector<ServerMsg>& batch) {
  const auto* line = first_of<ServerMsg::SystemLine>(batch);
  return line ? line->text : std::string("(no system line)");
}

class WorldTest : public GameServerTest {
 protected:
  // Enters as `name`; returns my player id.
  game_core::PlayerId play(Client& client, const std::string& name) {
    entered_ = enter(client, name);
    const auto* in = first_of<ServerMsg::EnteredGame>(entered_);
    EXPECT_NE(in, nullptr);
    return in ? in->player : 0;
  }

  // One step; returns what arrived up to my move's answer (or a new map).
  std::vector<ServerMsg> step(Client& client, game_core::PlayerId me, Direction d) {
    client.send(ClientMsg::Step{d, false});
    return read_until(client, [me](const ServerMsg& m) {
      const auto* moved = m.get_if<ServerMsg::PlayerMoved>();
      return (moved && moved->player == me) || m.is<ServerMsg::EnterMap>();
    });
  }
  // Steps along; returns my tile after the last step, as the server tells it.
  TilePos walk(Client& client, game_core::PlayerId me, std::initializer_list<std::pair<Direction, int>> legs) {
    TilePos at{};
    for (auto [d, n] : legs) {
      for (int i = 0; i < n; ++i) {
        const auto got = step(client, me, d);
        EXPECT_FALSE(got.empty());
        if (got.empty()) return at;
        if (const auto* moved = got.back().get_if<ServerMsg::PlayerMoved>()) at = moved->pos;
        if (const auto* map = got.back().get_if<ServerMsg::EnterMap>()) {
          for (const auto& p : map->players)
            if (p.id == me) at = p.pos;
        }
      }
    }
    return at;
  }

  std::vector<ServerMsg> entered_;
};

TEST_F(WorldTest, EnteringShowsTheFieldsFiguresSheetSpellsAndAnEmptyHotbar) {
  Client client(*server_, cert_);
  play(client, "ann");
  const auto* map = first_of<ServerMsg::EnterMap>(entered_);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->map, world::field_id());
  EXPECT_THAT(map->players, ::testing::Contains(world::scripted_player()));
  // The fighting monsters, at full health (the other areas' people stand there too).
  for (const auto& foe : world::field_foes()) {
    EXPECT_THAT(map->monsters, ::testing::Contains(foe.info)) << foe.info.name;
    ASSERT_TRUE(foe.info.health);
    EXPECT_GT(foe.info.health->max, 0u);
    EXPECT_EQ(foe.info.health->current, foe.info.health->max);
  }
  EXPECT_EQ(world::field_foes()[0].info.pos, world::kRatPos);

  const auto* sheet = first_of<ServerMsg::CharacterSheet>(entered_);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->sheet.base_stats, world::only_class().start_stats);
  EXPECT_EQ(sheet->sheet.next_level, world::kRatExperience);
  const auto* spells = first_of<ServerMsg::Spells>(entered_);
  ASSERT_NE(spells, nullptr);
  ASSERT_EQ(spells->spells.size(), 2u);
  EXPECT_EQ(spells->spells[0]->name, "Mend");
  EXPECT_EQ(spells->spells[1]->name, "Spark");
  const auto* hotbar = first_of<ServerMsg::Hotbar>(entered_);
  ASSERT_NE(hotbar, nullptr);
  EXPECT_EQ(hotbar->slots, std::vector<std::optional<protocol::HotbarView>>(12));

  // Both maps are sound packages; the scripted player's tile is taken.
  for (const auto& package : {world::map_package(), world::meadow_package()}) {
    EXPECT_TRUE(package.map.codec_valid()) << package.map.name;
    for (const auto& a : package.map.attributes) EXPECT_TRUE(package.map.contains(a.pos)) << package.map.name;
  }
  const auto me = first_of<ServerMsg::EnteredGame>(entered_)->player;
  EXPECT_EQ(walk(client, me, {{Direction::Right, 2}}), (TilePos{6, 5}));
}

TEST_F(WorldTest, TheEdgeLeadsToTheMeadowWhosePackageIsServedAndBack) {
  Client client(*server_, cert_);
  const auto me = play(client, "bea");
  // Down to the path's row, then east to the gap in the wall.
  EXPECT_EQ(walk(client, me, {{Direction::Down, 2}, {Direction::Right, 14}}), (TilePos{19, 7}));

  client.send(ClientMsg::Step{Direction::Right, true});
  auto crossed = until<ServerMsg::EnterMap>(client);
  const auto* meadow = first_of<ServerMsg::EnterMap>(crossed);
  ASSERT_NE(meadow, nullptr);
  EXPECT_EQ(meadow->map, world::meadow_id());
  EXPECT_EQ(meadow->revision, world::meadow_package().revision());
  ASSERT_EQ(meadow->players.size(), 1u);
  EXPECT_EQ(meadow->players[0].pos, (TilePos{0, 7}));
  EXPECT_TRUE(meadow->monsters.empty());
  // The flowers lie on their item tile.
  ASSERT_EQ(meadow->items.size(), 1u);
  EXPECT_EQ(meadow->items[0].pos, world::kFlowers);
  EXPECT_EQ(meadow->items[0].item.name, "Blue flower");
  EXPECT_EQ(meadow->items[0].item.count, 3u);

  auto sent = client.ask(ClientMsg::RequestMap{world::meadow_id()});
  const auto* package = first_of<ServerMsg::MapPackage>(sent);
  ASSERT_NE(package, nullptr);
  EXPECT_EQ(*package->package, world::meadow_package());
  EXPECT_EQ(package->package->map.edges.left, world::field_id());

  // Back west, at the same row on the field's edge.
  client.send(ClientMsg::Step{Direction::Left, false});
  auto back = until<ServerMsg::EnterMap>(client);
  const auto* field = first_of<ServerMsg::EnterMap>(back);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->map, world::field_id());
  const auto mine = std::find_if(field->players.begin(), field->players.end(), [&](const auto& p) { return p.id == me; });
  ASSERT_NE(mine, field->players.end());
  EXPECT_EQ(mine->pos, (TilePos{19, 7}));

}

TEST_F(WorldTest, DoorsOpenWhenWalkedIntoAndShutByThemselvesOrByHandAndTheSignIsRead) {
  Client client(*server_, cert_);
  const auto me = play(client, "cat");
  // The sign, from the tile below it, facing up.
  EXPECT_EQ(walk(client, me, {{Direction::Down, 1}, {Direction::Left, 3}, {Direction::Up, 3}}), (TilePos{2, 3}));
  auto read = client.ask(ClientMsg::Interact{});
  const auto* sign = first_of<ServerMsg::Sign>(read);
  ASSERT_NE(sign, nullptr);
  EXPECT_EQ(sign->text, world::kSignText);

  // Into the hut: the door opens as I step into it, and shuts once I am through.
  EXPECT_EQ(walk(client, me, {{Direction::Down, 3}, {Direction::Right, 13}, {Direction::Up, 1}}), (TilePos{15, 5}));
  auto opened = step(client, me, Direction::Up);
  EXPECT_THAT(all_of<ServerMsg::DoorOpened>(opened), ::testing::ElementsAre(ServerMsg::DoorOpened{world::kDoor}));
  EXPECT_EQ(walk(client, me, {{Direction::Up, 1}}), (TilePos{15, 3}));
  auto shut = until<ServerMsg::DoorClosed>(client);
  EXPECT_EQ(shut.back(), ServerMsg{ServerMsg::DoorClosed{world::kDoor}});

  // Facing it from inside, by hand: open, then shut.
  client.send(ClientMsg::Turn{Direction::Down});
  EXPECT_EQ(answer<ServerMsg::DoorOpened>(client, ClientMsg::Interact{}).back(),
            ServerMsg{ServerMsg::DoorOpened{world::kDoor}});
  EXPECT_EQ(answer<ServerMsg::DoorClosed>(client, ClientMsg::Interact{}).back(),
            ServerMsg{ServerMsg::DoorClosed{world::kDoor}});
}

TEST_F(WorldTest, SpecialTilesHealHarmWarpAndThePlateOpensTheLockedDoor) {
  Client client(*server_, cert_);
  const auto me = play(client, "dan");
  const auto hp = [](const std::vector<ServerMsg>& got) {
    const auto changes = all_of<ServerMsg::VitalChanged>(got);
    return changes.empty() ? std::optional<ServerMsg::VitalChanged>() : changes.back();
  };
  // The trap at (4, 12) bites each time it is stepped onto; the heal at (2, 12) mends.
  walk(client, me, {{Direction::Left, 1}, {Direction::Down, 6}});
  const auto bitten = hp(step(client, me, Direction::Down));
  ASSERT_TRUE(bitten);
  EXPECT_EQ(bitten->figure, Who::player(me));
  EXPECT_EQ(bitten->vital, Vital::HP);
  EXPECT_EQ(bitten->amount, -4);
  EXPECT_EQ(bitten->kind, protocol::EffectKind::Harm);
  EXPECT_EQ(bitten->health, (protocol::Health{26, 30}));
  walk(client, me, {{Direction::Left, 1}});
  const auto healed = hp(step(client, me, Direction::Left));
  ASSERT_TRUE(healed);
  EXPECT_EQ(healed->amount, 4);  // no more than was lost
  EXPECT_EQ(healed->kind, protocol::EffectKind::Heal);
  EXPECT_EQ(healed->health, (protocol::Health{30, 30}));

  // Eight bites fell me: I wake at the start, whole.
  walk(client, me, {{Direction::Right, 1}});
  for (std::uint32_t bite = 1; bite < 8; ++bite) {
    const auto b = hp(step(client, me, Direction::Right));
    ASSERT_TRUE(b && b->health);
    EXPECT_EQ(b->health->current, 30u - 4u * bite);
    walk(client, me, {{Direction::Left, 1}});
  }
  const auto fell = step(client, me, Direction::Right);
  EXPECT_EQ(hp(fell)->health, (protocol::Health{0, 30}));
  EXPECT_THAT(system_text(fell), ::testing::HasSubstr("fallen"));
  const auto* woke = first_of<ServerMsg::EnterMap>(fell);
  ASSERT_NE(woke, nullptr);
  EXPECT_EQ(woke->map, world::field_id());
  const auto* whole = first_of<ServerMsg::CharacterSheet>(fell);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->sheet.hp, 30u);

  // The warp in the corner lands on the meadow.
  EXPECT_EQ(walk(client, me, {{Direction::Down, 1}, {Direction::Left, 4}, {Direction::Down, 6}}), (TilePos{1, 12}));
  const auto warped = step(client, me, Direction::Down);
  const auto* meadow = first_of<ServerMsg::EnterMap>(warped);
  ASSERT_NE(meadow, nullptr);
  EXPECT_EQ(meadow->map, world::meadow_id());
  EXPECT_THAT(meadow->players, ::testing::Contains(::testing::Field(&protocol::PlayerInfo::pos, world::kMeadowArrival)));

  // The locked door holds until the plate in front of it is stepped on.
  EXPECT_EQ(walk(client, me, {{Direction::Up, 3}, {Direction::Right, 7}, {Direction::Up, 1}}), (TilePos{10, 4}));
  EXPECT_EQ(system_text(answer<ServerMsg::SystemLine>(client, ClientMsg::Interact{})), "The door is locked.");
  walk(client, me, {{Direction::Down, 1}});
  EXPECT_THAT(all_of<ServerMsg::DoorOpened>(step(client, me, Direction::Down)),
              ::testing::ElementsAre(ServerMsg::DoorOpened{world::kLockedDoor}));
  EXPECT_EQ(walk(client, me, {{Direction::Up, 3}}), world::kLockedDoor);
}

TEST_F(WorldTest, TheRatFightsBackDiesDropsItsTailAndGivesALevelWhosePointIsSpent) {
  Client client(*server_, cert_);
  const auto me = play(client, "eve");
  EXPECT_EQ(walk(client, me, {{Direction::Down, 3}}), (TilePos{5, 8}));

  // Each attack: my swing and the rat's wound, then its answer a moment later.
  struct Blow {
    HitOutcome outcome;
    std::uint32_t rat_hp;
    std::optional<HitOutcome> back;  // the rat's answer, while it lives
    std::uint32_t my_hp;
  };
  const Blow blows[] = {{HitOutcome::Damage{5, false}, 7, HitOutcome::Damage{2, false}, 28},
                        {HitOutcome::Dodge{}, 7, HitOutcome::Parry{}, 28},
                        {HitOutcome::Damage{7, true}, 0, std::nullopt, 28}};
  std::vector<ServerMsg> got;
  bool first = true;
  for (const auto& b : blows) {
    SCOPED_TRACE(b.rat_hp);
    got = answer<ServerMsg::Hit>(client, ClientMsg::Attack{});
    EXPECT_THAT(all_of<ServerMsg::Swing>(got), ::testing::Contains(ServerMsg::Swing{Who::player(me)}));
    // The first attack makes the rat my target.
    EXPECT_EQ(first_of<ServerMsg::TargetChanged>(got) != nullptr, std::exchange(first, false));
    EXPECT_THAT(got, ::testing::Contains(ServerMsg{
                         ServerMsg::Hit{Who::monster(world::kRat), b.outcome, protocol::Health{b.rat_hp, 12}}}));
    if (!b.back) break;
    auto answered = until<ServerMsg::Hit>(client);
    EXPECT_THAT(all_of<ServerMsg::Swing>(answered), ::testing::ElementsAre(ServerMsg::Swing{Who::monster(world::kRat)}));
    EXPECT_EQ(answered.back(), ServerMsg{(ServerMsg::Hit{Who::player(me), *b.back, protocol::Health{b.my_hp, 30}})});
  }
  // The kill, in the batch of the last attack: gone, its tail on its tile, the experience and a
  // level with its point.
  EXPECT_THAT(got, ::testing::Contains(ServerMsg{ServerMsg::MonsterGone{world::kRat}}));
  const auto* drop = first_of<ServerMsg::GroundItemAppeared>(got);
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(drop->item.pos, world::kRatPos);
  EXPECT_EQ(drop->item.item.name, "Rat tail");
  EXPECT_THAT(got, ::testing::Contains(ServerMsg{ServerMsg::LevelUp{me}}));
  const auto sheet = first_of<ServerMsg::CharacterSheet>(got)->sheet;
  EXPECT_EQ(sheet.level, 2);
  EXPECT_EQ(sheet.experience, world::kRatExperience);
  EXPECT_EQ(sheet.next_level, world::experience_for(2));
  EXPECT_EQ(sheet.points, 1);
  EXPECT_EQ(sheet.hp, sheet.max_hp);

  // The point goes to strength; a second has nothing to spend.
  auto spent = answer<ServerMsg::CharacterSheet>(client, ClientMsg::SpendStatPoint{game_core::stats::Stat::Strength});
  const auto after = first_of<ServerMsg::CharacterSheet>(spent)->sheet;
  EXPECT_EQ(after.points, 0);
  EXPECT_EQ(after.base_stats.strength, sheet.base_stats.strength + 1);
  EXPECT_EQ(after.base_stats.agility, sheet.base_stats.agility);
  EXPECT_THAT(system_text(answer<ServerMsg::SystemLine>(client, ClientMsg::SpendStatPoint{game_core::stats::Stat::Agility})),
              ::testing::HasSubstr("no stat points"));

  // The drop stays on the ground for whoever enters.
  Client other(*server_, cert_);
  const auto seen = enter(other, "fay");
  ASSERT_NE(first_of<ServerMsg::EnterMap>(seen), nullptr);
  EXPECT_THAT(first_of<ServerMsg::EnterMap>(seen)->items, ::testing::Contains(drop->item));
  // Attacking the empty tile is a swing at the air.
  EXPECT_THAT(answer<ServerMsg::Swing>(client, ClientMsg::Attack{}).back(), ServerMsg{ServerMsg::Swing{Who::player(me)}});
}

TEST_F(WorldTest, TheShamanCastsBackAndTheCrowSpeaksNowAndThen) {
  Client client(*server_, cert_);
  const auto me = play(client, "gil");
  // Above the shaman at (9, 11), facing down.
  EXPECT_EQ(walk(client, me, {{Direction::Down, 1}, {Direction::Right, 4}, {Direction::Down, 4}}), (TilePos{9, 10}));
  walk(client, me, {{Direction::Down, 1}});  // a bump into the shaman: facing it
  auto hit = answer<ServerMsg::CastStarted>(client, ClientMsg::Attack{});
  EXPECT_THAT(hit, ::testing::Contains(ServerMsg{
                       ServerMsg::Hit{Who::monster(world::kShaman), HitOutcome::Damage{4, false}, protocol::Health{36, 40}}}));
  EXPECT_EQ(hit.back(), ServerMsg{(ServerMsg::CastStarted{Who::monster(world::kShaman), "Hex", 1200})});
  auto hex = until<ServerMsg::VitalChanged>(client);
  EXPECT_THAT(hex, ::testing::Contains(ServerMsg{ServerMsg::CastEnded{Who::monster(world::kShaman)}}));
  EXPECT_EQ(hex.back(), ServerMsg{(ServerMsg::VitalChanged{Who::player(me), Vital::HP, -3, protocol::EffectKind::Harm,
                                                            protocol::Health{27, 30}})});

  // Near the crow at (15, 11), it speaks now and then.
  EXPECT_EQ(walk(client, me, {{Direction::Right, 2}}), (TilePos{11, 10}));
  const auto said = until<ServerMsg::MonsterSays>(client);
  EXPECT_EQ(said.back(), ServerMsg{(ServerMsg::MonsterSays{world::kCrow, "Caw!"})});
}

// The shaman's hex lands while its attacker is gone in one way or another; each time the
// attacker comes back the shaman casts at it again. A moderator on the field sees each hex end.
TEST_F(WorldTest, TheShamanCastsAgainAtAnAttackerWhoWasGoneWhenItsHexLanded) {
  Client moderator(*server_, cert_);
  play(moderator, "moderator");
  auto gil = std::make_unique<Client>(*server_, cert_);
  auto me = play(*gil, "gil");
  ASSERT_EQ(walk(*gil, me, {{Direction::Down, 1}, {Direction::Right, 4}, {Direction::Down, 4}}), (TilePos{9, 10}));
  walk(*gil, me, {{Direction::Down, 1}});  // facing the shaman
  // Plays gil's one character from the list that arrives.
  const auto play_from = [&](const std::vector<protocol::CharacterSummary>& list) {
    ASSERT_EQ(list.size(), 1u);
    gil->send(ClientMsg::PlayCharacter{list[0].id});
    const auto in = until<ServerMsg::EnteredGame>(*gil);
    me = first_of<ServerMsg::EnteredGame>(in)->player;
  };
  const auto back_at_the_list = [&] { play_from(first_of<ServerMsg::Characters>(until<ServerMsg::Characters>(*gil))->characters); };
  struct Case {
    const char* how;
    std::function<void()> away;
    std::function<void()> back;
  };
  const Case cases[] = {
      {"leaves the game", [&] { gil->send(ClientMsg::LeaveGame{}); }, back_at_the_list},
      {"is kicked", [&] { moderator.send(ClientMsg::Chat{"/kick gil's hero"}); }, back_at_the_list},
      {"loses the connection", [&] { gil.reset(); },
       [&] {
         gil = std::make_unique<Client>(*server_, cert_);
         play_from(first_of<ServerMsg::LoggedIn>(gil->ask(ClientMsg::LogIn{"gil", "any password", false}))->characters);
       }},
  };
  const auto attack = [&] {
    gil->send(ClientMsg::Attack{});
    return until<ServerMsg::Hit>(*gil);
  };
  const ServerMsg hex{ServerMsg::CastStarted{Who::monster(world::kShaman), "Hex", 1200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    EXPECT_THAT(attack(), ::testing::Contains(hex));
    const auto gone = me;
    c.away();
    bool left = false, ended = false;
    read_until(moderator, [&](const ServerMsg& m) {
      left = left || m == ServerMsg{ServerMsg::PlayerLeft{gone}};
      ended = ended || m == ServerMsg{ServerMsg::CastEnded{Who::monster(world::kShaman)}};
      return left && ended;
    });
    c.back();
  }
  EXPECT_THAT(attack(), ::testing::Contains(hex));
}

TEST_F(WorldTest, SpellsAreCastFromTheBookAndTheHotbarWithTheirCostsCooldownsAndTargets) {
  Client client(*server_, cert_);
  const auto me = play(client, "hal");

  // Mend onto hotbar slot 3, cast from there: a cast bar, then the mana, the cooldown, the heal.
  auto bar = answer<ServerMsg::Hotbar>(client, ClientMsg::SetHotbar{3, protocol::HotbarSource{protocol::HotbarSource::Spell{0}}});
  const auto slots = first_of<ServerMsg::Hotbar>(bar)->slots;
  ASSERT_EQ(slots.size(), 12u);
  EXPECT_EQ(slots[3], (protocol::HotbarView{"Mend", 4, 1}));
  auto started = answer<ServerMsg::CastStarted>(client, ClientMsg::UseHotbar{3});
  EXPECT_EQ(started.back(), ServerMsg{(ServerMsg::CastStarted{Who::player(me), "Mend", 800})});
  auto mended = until<ServerMsg::Cooldown>(client);
  EXPECT_THAT(mended, ::testing::Contains(ServerMsg{ServerMsg::CastEnded{Who::player(me)}}));
  EXPECT_THAT(mended, ::testing::Contains(ServerMsg{ServerMsg::VitalChanged{
                          Who::player(me), Vital::MP, -3, protocol::EffectKind::Special, protocol::Health{7, 10}}}));
  EXPECT_THAT(mended, ::testing::Contains(ServerMsg{ServerMsg::Cooldown{1, 3000}}));
  EXPECT_THAT(mended, ::testing::Contains(ServerMsg{ServerMsg::PlayAnimation{
                          Who::player(me), game_core::spell::SpellAnimation::Normal{1}}}));

  // Refusals, each a line: the cooldown, an empty slot, Spark without a target.
  struct Refusal {
    ClientMsg msg;
    std::string text;
  };
  const Refusal refusals[] = {{ClientMsg::CastSpell{0}, "Mend is not ready yet."},
                              {ClientMsg::CastSpell{7}, "There is no spell in that slot."},
                              {ClientMsg::CastSpell{1}, "Choose a monster to target first."}};
  for (const auto& r : refusals) EXPECT_EQ(system_text(answer<ServerMsg::SystemLine>(client, r.msg)), r.text);

  // Spark at the targeted rat, four tiles off: a hit of 6 and the rat's answer.
  auto targeted = answer<ServerMsg::TargetChanged>(client, ClientMsg::SetTarget{Who::monster(world::kRat)});
  EXPECT_EQ(targeted.back(), ServerMsg{ServerMsg::TargetChanged{Who::monster(world::kRat)}});
  answer<ServerMsg::CastStarted>(client, ClientMsg::CastSpell{1});
  auto sparked = until<ServerMsg::Hit>(client);
  EXPECT_THAT(sparked, ::testing::Contains(ServerMsg{ServerMsg::PlayAnimation{
                           Who::monster(world::kRat), game_core::spell::SpellAnimation::Normal{2}}}));
  EXPECT_EQ(sparked.back(), ServerMsg{(ServerMsg::Hit{Who::monster(world::kRat), HitOutcome::Damage{6, false},
                                                      protocol::Health{6, 12}})});

  // A target that is not there is refused; clearing works.
  EXPECT_EQ(answer<ServerMsg::TargetChanged>(client, ClientMsg::SetTarget{Who::monster(99)}).back(),
            ServerMsg{ServerMsg::TargetChanged{}});
  EXPECT_EQ(answer<ServerMsg::TargetChanged>(client, ClientMsg::SetTarget{Who::player(world::kScriptedPlayer)}).back(),
            ServerMsg{ServerMsg::TargetChanged{Who::player(world::kScriptedPlayer)}});

  // A cancelled cast ends at once and costs nothing. Mend's cooldown runs out first.
  std::this_thread::sleep_for(3s);
  answer<ServerMsg::CastStarted>(client, ClientMsg::CastSpell{0});
  auto cancelled = answer<ServerMsg::CastEnded>(client, ClientMsg::CancelCast{});
  EXPECT_EQ(first_of<ServerMsg::Cooldown>(cancelled), nullptr);
  std::this_thread::sleep_for(1s);

  // Forgetting Spark empties its slot; the hotbar keeps Mend.
  client.send(ClientMsg::ForgetSpell{1});
  auto forgot = until<ServerMsg::Hotbar>(client);
  EXPECT_EQ(first_of<ServerMsg::Cooldown>(forgot), nullptr);  // the cancelled Mend never finished
  const auto* book = first_of<ServerMsg::Spells>(forgot);
  ASSERT_NE(book, nullptr);
  EXPECT_TRUE(book->spells[0]);
  EXPECT_FALSE(book->spells[1]);
  EXPECT_EQ(first_of<ServerMsg::Hotbar>(forgot)->slots[3], (protocol::HotbarView{"Mend", 4, 1}));
}

TEST_F(WorldTest, TwoPlayersSeeEachOtherEnterWalkTurnChatAndLeave) {
  Client ann(*server_, cert_);
  const auto a = play(ann, "ivy");
  auto bob_client = std::make_unique<Client>(*server_, cert_);
  Client& bob = *bob_client;
  const auto b = play(bob, "jon");
  const auto* seen = first_of<ServerMsg::EnterMap>(entered_);
  ASSERT_NE(seen, nullptr);
  EXPECT_THAT(seen->players, ::testing::Contains(::testing::Field(&protocol::PlayerInfo::id, a)));

  auto arrived = until<ServerMsg::Presence>(ann);
  const auto* appeared = first_of<ServerMsg::PlayerAppeared>(arrived);
  ASSERT_NE(appeared, nullptr);
  EXPECT_EQ(appeared->player.id, b);
  EXPECT_EQ(appeared->player.name, "jon's hero");
  EXPECT_EQ(arrived.back(), ServerMsg{(ServerMsg::Presence{"jon's hero", 1, "Wanderer", std::nullopt, std::nullopt, true})});

  // Bob's step and turn reach Ann; so does his chat, which he hears too.
  bob.send(ClientMsg::Step{Direction::Up, true});
  EXPECT_EQ(until<ServerMsg::PlayerMoved>(ann).back(), ServerMsg{(ServerMsg::PlayerMoved{b, {5, 4}, Direction::Up, true})});
  bob.send(ClientMsg::Turn{Direction::Left});
  EXPECT_EQ(until<ServerMsg::PlayerMoved>(ann).back(), ServerMsg{(ServerMsg::PlayerMoved{b, {5, 4}, Direction::Left, false})});
  bob.send(ClientMsg::Chat{"hello, ivy"});
  const ServerMsg said = ServerMsg::Chat{protocol::ChatKind::Say, "jon's hero", "hello, ivy"};
  EXPECT_EQ(until<ServerMsg::Chat>(ann).back(), said);
  EXPECT_EQ(until<ServerMsg::Chat>(bob).back(), said);
  // Ann cannot walk into Bob.
  EXPECT_EQ(walk(ann, a, {{Direction::Up, 1}}), world::kStart);

  // Bob leaves for the character list: Ann sees him go.
  auto list = answer<ServerMsg::Characters>(bob, ClientMsg::LeaveGame{});
  EXPECT_EQ(first_of<ServerMsg::Characters>(list)->characters.size(), 1u);
  auto gone = until<ServerMsg::Presence>(ann);
  EXPECT_THAT(gone, ::testing::Contains(ServerMsg{ServerMsg::PlayerLeft{b}}));
  EXPECT_FALSE(gone.back().get_if<ServerMsg::Presence>()->entered);
  // The same character comes back; the connection's end takes it away again.
  const auto again = answer<ServerMsg::EnterMap>(bob, ClientMsg::PlayCharacter{list.back().get_if<ServerMsg::Characters>()->characters[0].id});
  const auto b2 = first_of<ServerMsg::EnteredGame>(again)->player;
  const auto back = until<ServerMsg::PlayerAppeared>(ann);
  ASSERT_NE(first_of<ServerMsg::PlayerAppeared>(back), nullptr);
  EXPECT_EQ(first_of<ServerMsg::PlayerAppeared>(back)->player.id, b2);
  bob_client.reset();  // the connection ends
  EXPECT_THAT(until<ServerMsg::PlayerLeft>(ann), ::testing::Contains(ServerMsg{ServerMsg::PlayerLeft{b2}}));
}

TEST_F(WorldTest, NamesAreTheirsAloneLooksComeFromTheClassAndLoggingOutForgetsTheToken) {
  Client client(*server_, cert_);
  const auto me = play(client, "kim");
  Client other(*server_, cert_);
  auto in = other.ask(ClientMsg::MakeAccount{"lee", "pw", true});
  const auto token = *first_of<ServerMsg::LoggedIn>(in)->token;
  struct Case {
    std::string name;
    std::uint16_t look;
    std::string error;
  };
  const Case cases[] = {{"kim's hero", 0, "That name is taken."},
                        {std::string(world::kScriptedPlayerName), 0, "That name is taken."},
                        {"Lee", 9, "no such look"}};
  for (const auto& c : cases) {
    auto made = other.ask(ClientMsg::MakeCharacter{c.name, world::only_class().id, c.look});
    EXPECT_EQ(made, (std::vector<ServerMsg>{ServerMsg::AccountError{c.error}})) << c.name;
  }

  EXPECT_EQ(answer<ServerMsg::LookChanged>(client, ClientMsg::ChooseLook{2}).back(), ServerMsg{(ServerMsg::LookChanged{me, 2})});
  EXPECT_EQ(system_text(answer<ServerMsg::SystemLine>(client, ClientMsg::ChooseLook{40})), "That look is not yours to take.");

  other.send(ClientMsg::LogOut{token});
  ASSERT_TRUE(server_->wait_for([](const ClientMsg& m) { return m.is<ClientMsg::LogOut>(); }));
  Client later(*server_, cert_);
  auto refused = later.ask(ClientMsg::SavedLogIn{token});
  EXPECT_TRUE(first_of<ServerMsg::LoginRefused>(refused));
}

}  // namespace
