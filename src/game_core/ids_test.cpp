/*
 * Checks the text, encoding, decoding and ordering of the 16-byte ids. One helper builds an id
 * whose bytes all differ, so a moved or lost byte shows in both the text and the encoded form. The
 * encoding is a length byte followed by the raw bytes, and decoding has to refuse ids of another
 * length.
 */
#include "game_core/ids.hpp"

#include <gtest/gtest.h>

namespace {

using game_core::ids::ItemId;
using game_core::ids::MapId;
using game_core::ids::QuestId;

MapId stepped() {
  MapId id;
  // Byte i is 0x11 times i, so 1 gives 0x11 and 15 gives 0xFF, the largest value that still fits.
  for (std::size_t i = 0; i < 16; ++i) id.bytes[i] = static_cast<std::uint8_t>(0x11 * i);
  return id;
}

TEST(Ids, TextAndShortForms) {
  MapId id = stepped();
  EXPECT_EQ(id.to_string(), "00112233-4455-6677-8899-aabbccddeeff");
  EXPECT_EQ(game_core::ids::short_form(id), "00112233");
  QuestId q;
  q.bytes = id.bytes;
  EXPECT_EQ(q.short_form(), "00112233");

  MapId nil;
  EXPECT_EQ(nil.to_string(), "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(nil.short_form(), "00000000");
}

TEST(Ids, EncodeAsSixteenByteString) {
  MapId id = stepped();
  codec::Bytes bytes = codec::encode(id);
  ASSERT_EQ(bytes.size(), 17u);
  EXPECT_EQ(bytes[0], 0x10);
  EXPECT_TRUE(std::equal(id.bytes.begin(), id.bytes.end(), bytes.begin() + 1));
  EXPECT_EQ(*codec::decode<MapId>(bytes), id);

  EXPECT_EQ(codec::encode(std::optional<ItemId>{}), (codec::Bytes{0x00}));
  // One presence byte, one length byte and 16 id bytes make 18.
  EXPECT_EQ(codec::encode(std::optional<ItemId>{ItemId{}}).size(), 18u);
}

TEST(Ids, DecodeRefusesOtherLengths) {
  codec::Bytes ten = {0x10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(codec::decode<MapId>(ten).error().kind, codec::ErrorKind::UnexpectedEnd);
  codec::Bytes seventeen(18, 0xAB);
  seventeen[0] = 17;
  EXPECT_EQ(codec::decode<MapId>(seventeen).error().kind, codec::ErrorKind::Invalid);
  codec::Bytes fifteen(16, 0xAB);
  fifteen[0] = 15;
  EXPECT_EQ(codec::decode<MapId>(fifteen).error().kind, codec::ErrorKind::Invalid);
}

TEST(Ids, OrderByUnsignedBytes) {
  MapId a, b;
  b.bytes[15] = 1;
  EXPECT_LT(a, b);
  EXPECT_NE(a, b);
  MapId lo, hi;
  // As signed bytes 0x80 would be -128 and sort first, so this pair fails under a signed
  // comparison.
  lo.bytes[0] = 0x7F;
  hi.bytes[0] = 0x80;
  EXPECT_LT(lo, hi);
  EXPECT_LT(lo.to_string(), hi.to_string());
}

}  // namespace
