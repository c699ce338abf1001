/*
 * Pins down the wire format of client messages and checks that encoding and decoding agree. The
 * first test compares messages built by hand with literal payload bytes, both bare and behind the
 * frame prefix. The second sends generated values of each variant through encode and decode, and
 * compares the consumed and counted lengths with the frame. Both are needed: a round trip alone
 * would still pass if writer and reader changed the format in the same way.
 */
#include "protocol/client_msg.hpp"

#include <gtest/gtest.h>

#include <utility>

#include "protocol/sample_values.hpp"

namespace protocol {
namespace {

using codec::Bytes;
using game_core::movement::Direction;

game_core::ids::MapId sample_map_id() {
  game_core::ids::MapId id;
  // With 16 bytes this gives 0x00, 0x11, up to 0xFF, all distinct, so swapped or dropped id bytes
  // show up in the payload.
  for (std::size_t i = 0; i < id.bytes.size(); ++i) id.bytes[i] = static_cast<std::uint8_t>(0x11 * i);
  return id;
}

TEST(ClientMsgBytes, PayloadsAreIndexThenFieldsInOrder) {
  struct Case {
    const char* what;
    ClientMsg msg;
    Bytes payload;
  };
  // Variant index 43, then the id's length of 16; the loop appends the id bytes themselves.
  Bytes request_map{0x2B, 0x10};
  for (auto b : sample_map_id().bytes) request_map.push_back(b);

  // Unsigned integers are varints, low seven bits first: 300 is 0xAC 0x02. Signed ones are
  // zigzagged first, so -1 becomes 1, 5 becomes 0x0A and -2 becomes 3. An optional is a 0 or 1
  // byte, followed by the value only if present. A raw byte field stays one byte even above 127:
  // slot 200 is 0xC8, while spell 200 takes 0xC8 0x01.
  const Case cases[] = {
      {"greeting", ClientMsg::Hello{}, {0x00, 0x24}},
      {"step up walking", ClientMsg::Step{Direction::Up, false}, {0x09, 0x00, 0x00}},
      {"step right running", ClientMsg::Step{Direction::Right, true}, {0x09, 0x03, 0x01}},
      {"chat hi", ClientMsg::Chat{"hi"}, {0x0A, 0x02, 0x68, 0x69}},
      {"play character -1", ClientMsg::PlayCharacter{-1}, {0x06, 0x01}},
      {"play character 5", ClientMsg::PlayCharacter{5}, {0x06, 0x0A}},
      {"drop 300 from slot 2", ClientMsg::DropItem{2, 300}, {0x10, 0x02, 0xAC, 0x02}},
      {"clear target", ClientMsg::SetTarget{std::nullopt}, {0x25, 0x00}},
      {"target monster 7", ClientMsg::SetTarget{Who::monster(7)}, {0x25, 0x01, 0x01, 0x07}},
      {"target player 300", ClientMsg::SetTarget{Who::player(300)}, {0x25, 0x01, 0x00, 0xAC, 0x02}},
      {"hotbar 3 holds item 12", ClientMsg::SetHotbar{3, HotbarSource{HotbarSource::Item{12}}},
       {0x27, 0x03, 0x01, 0x01, 0x0C}},
      {"hotbar 3 holds spell 200", ClientMsg::SetHotbar{3, HotbarSource{HotbarSource::Spell{200}}},
       {0x27, 0x03, 0x01, 0x00, 0xC8, 0x01}},
      {"clear hotbar 3", ClientMsg::SetHotbar{3, std::nullopt}, {0x27, 0x03, 0x00}},
      {"hotbar slot is a raw byte", ClientMsg::UseHotbar{200}, {0x28, 0xC8}},
      {"log out without token", ClientMsg::LogOut{std::nullopt}, {0x07, 0x00}},
      {"log out with token", ClientMsg::LogOut{Bytes{0xAA, 0xBB}}, {0x07, 0x01, 0x02, 0xAA, 0xBB}},
      {"request map", ClientMsg::RequestMap{sample_map_id()}, request_map},
      {"log in", ClientMsg::LogIn{"al", "pw", true}, {0x02, 0x02, 'a', 'l', 0x02, 'p', 'w', 0x01}},
      {"choose name", ClientMsg::ChooseName{-2, "x"}, {0x05, 0x03, 0x01, 'x'}},
      {"make map", ClientMsg::MakeMap{"m", 300, 2}, {0x2F, 0x01, 'm', 0xAC, 0x02, 0x02}},
      {"rankings of all", ClientMsg::RequestRankings{std::nullopt}, {0x2E, 0x00}},
      {"attack", ClientMsg::Attack{}, {0x0C}},
      {"abandon quest", ClientMsg::AbandonQuest{}, {0x36, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codec::encode(c.msg), c.payload) << c.what;
    auto frame = encode(c.msg);
    ASSERT_TRUE(frame) << c.what;
    // Must stop the test on a mismatch, since the next line steps kPrefixSize bytes into the
    // frame.
    ASSERT_EQ(frame->size(), c.payload.size() + kPrefixSize) << c.what;
    EXPECT_EQ(Bytes(frame->begin() + kPrefixSize, frame->end()), c.payload) << c.what;
  }
}

// A failed ASSERT returns from this helper only, so the caller's loop still goes on to the
// remaining variants.
void round_trip_variant(std::size_t index) {
  for (std::uint32_t seed : {1u, 77u, 4242u}) {
    ClientMsg msg;
    testing::fill_message(msg, index, seed);
    auto frame = encode(msg);
    ASSERT_TRUE(frame) << "variant " << index;
    // The index is the first payload byte: every index is below 128.
    EXPECT_EQ((*frame)[kPrefixSize], index);
    auto back = decode_client_msg(codec::ByteView(*frame).subspan(kPrefixSize));
    ASSERT_TRUE(back) << "variant " << index << ": " << back.error().text();
    EXPECT_EQ(*back, msg) << "variant " << index;
    // The whole payload is used: no field is read that was not written, or the reverse.
    auto prefix = codec::decode_prefix<ClientMsg>(codec::ByteView(*frame).subspan(kPrefixSize));
    ASSERT_TRUE(prefix);
    EXPECT_EQ(prefix->consumed, frame->size() - kPrefixSize) << "variant " << index;
    // The length counted without encoding is the length encoded.
    EXPECT_EQ(fits_one_frame(msg), (FrameFit{frame->size() - kPrefixSize, true})) << "variant " << index;
  }
}

TEST(ClientMsgRoundTrip, EveryVariantSurvivesEncodeAndDecode) {
  // Adding or removing a variant breaks the build here, so the loop bound below has to be updated
  // with it.
  static_assert(std::variant_size_v<ClientMsg::Value> == 55);
  for (std::size_t index = 0; index < 55; ++index) round_trip_variant(index);
}

}  // namespace
}  // namespace protocol
