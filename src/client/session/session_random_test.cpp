// A long random sequence of server messages must leave the session sound.
#include <random>
#include <utility>

#include <gtest/gtest.h>

#include "client/session/session.hpp"
#include "client/session/session_testing.hpp"
#include "codec/codec.hpp"
#include "protocol/sample_values.hpp"

namespace client::session {
namespace {

using testing::Harness;
using M = protocol::ServerMsg;

// The index chooses the variant to build and the seed its contents. The caller keeps the index
// below the number of variants.
M filled(std::size_t index, std::uint32_t seed) {
  M msg;
  protocol::testing::fill_message(msg, index, seed);
  return msg;
}

// Messages about a handful of figures, tiles and items, so that they meet each other.
M about_figures(std::mt19937& rng) {
  // Gives 0 to n - 1. Ids thus come from 0 to 3 for players and monsters alike, so appearing,
  // moving and leaving often hit the same figure, or one that isn't there.
  auto small = [&](int n) { return std::uint16_t(rng() % n); };
  auto who = [&] {
    return rng() % 2 ? protocol::Who::player(small(4)) : protocol::Who::monster(small(4));
  };
  // Coordinates run from 0 to 4 while package_of makes maps of 4 by 4 tiles, so a 4 names a tile
  // just outside the map.
  game_core::map::TilePos pos{small(5), small(5)};
  auto facing = game_core::movement::Direction(small(4));
  switch (rng() % 16) {
    case 0: return M::PlayerAppeared{testing::player_at(small(4), pos.x, pos.y)};
    case 1: return M::MonsterAppeared{testing::monster_at(small(4), pos.x, pos.y)};
    case 2: return M::PlayerMoved{small(4), pos, facing, rng() % 2 == 0};
    case 3: return M::MonsterMoved{small(4), pos, facing};
    case 4: return M::Hit{who(), protocol::HitOutcome::Damage{3, true}, protocol::Health{1, 2}};
    case 5: return M::PlayerLeft{small(4)};
    case 6: return M::MonsterGone{small(4)};
    case 7: return M::GroundItemAppeared{protocol::GroundItemInfo{small(3), pos, {}}};
    case 8: return M::GroundItemGone{small(3)};
    case 9: return M::CastStarted{who(), "Bolt", 100};
    case 10: return M::EnterMap{testing::package_of(std::uint8_t(1 + small(2))).map.id, 0,
                                {testing::player_at(small(4), pos.x, pos.y)},
                                {testing::monster_at(small(4), 1, 1)}, {}};
    case 11: return M::Swing{who()};
    case 12: return M::VitalChanged{who(), game_core::effect::Vital::HP, -4,
                                    protocol::EffectKind::Harm, protocol::Health{0, 9}};
    case 13: return M::DoorOpened{pos};
    case 14: return M::EnteredGame{small(4)};
    // Cases 0 to 14 are named above, so this takes the remaining value, 15.
    default: return M::LevelUp{small(4)};
  }
}

// Each of 600 frames brings 0 to 11 messages, about a third of them of any variant and the rest
// from about_figures. The links between the session's maps and the world's entities are checked
// after every frame.
TEST(SessionRandom, LongSequenceOfDecodedMessagesKeepsTheSessionSound) {
  Harness h(protocol::Role::Admin);
  // The standard fixes the output of mt19937 for a given seed, so a failing sequence comes back on
  // the next run.
  std::mt19937 rng(20261221);
  // Taken from the variant itself, so a newly added message kind joins the sequence without a
  // change here.
  constexpr std::size_t kVariants = std::variant_size_v<M::Value>;
  for (int frame = 0; frame < 600; ++frame) {
    std::vector<M> batch;
    int count = int(rng() % 12);
    for (int i = 0; i < count; ++i) {
      M msg = rng() % 3 == 0 ? filled(rng() % kVariants, std::uint32_t(rng()))
                             : about_figures(rng);
      // The trip through the codec gives the session what it would get from the network, and fails
      // at once for a variant that can't be read back.
      auto decoded = codec::decode<M>(codec::encode(msg));
      ASSERT_TRUE(decoded) << "variant " << msg.index();
      batch.push_back(std::move(decoded).value());
    }
    // Let my step animation run or end now and then, so messages are held and released.
    Session& s = h.session();
    // My id may be unset, and it may name a figure that has left, so each lookup is checked before
    // the progress is written.
    if (s.my_id) {
      if (auto it = s.players.find(*s.my_id); it != s.players.end()) {
        if (auto* c = h.world().get_mut<characters::Character>(it->second))
          c->progress = rng() % 3 == 0 ? 0.5f : 1.0f;
      }
    }
    // The closing is queued ahead of the batch, so the same frame handles the end first and then
    // still applies the messages.
    if (rng() % 97 == 0) h.close("lost");
    h.batch(std::move(batch));
    *h.now += std::chrono::milliseconds(16);

    ASSERT_LE(s.chat.size(), Session::kChatLines);
    for (auto& [id, e] : s.players) ASSERT_TRUE(h.world().has<characters::Character>(e));
    for (auto& [id, e] : s.monsters) ASSERT_TRUE(h.world().has<characters::Character>(e));
    for (auto& [id, item] : s.ground_items) ASSERT_TRUE(h.world().alive(item.first));
    // Together with the checks above, equal counts mean that no figure is left in the world
    // without an id in one of the two maps.
    ASSERT_EQ(h.count<characters::Character>(), s.players.size() + s.monsters.size());
  }
}

}  // namespace
}  // namespace client::session
