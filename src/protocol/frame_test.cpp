/*
 * Pins the bytes of frames and the errors for bad ones, with the expected bytes written out by
 * hand. The client tests go from message to frame and work around the payload limit. The prefix
 * test feeds four bytes to frame_length, and the body tests give decode_server_frame the bytes
 * that follow a prefix. The last test joins both directions: it encodes a batch, drops the prefix
 * and decodes the rest.
 */
#include "protocol/frame.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/client_msg.hpp"
#include "protocol/server_msg.hpp"

namespace protocol {
namespace {

using codec::Bytes;

TEST(ClientFrame, GreetingIsTheSixBytesOfVersion36) {
  auto frame = encode(ClientMsg{ClientMsg::Hello{}});
  ASSERT_TRUE(frame);
  // Payload length 2, then index 0 for Hello and 0x24 = 36, the version in a single varint byte.
  EXPECT_EQ(*frame, (Bytes{0x02, 0x00, 0x00, 0x00, 0x00, 0x24}));
  // A bare variant struct is framed as its message, index included.
  auto attack = encode(ClientMsg::Attack{});
  ASSERT_TRUE(attack);
  EXPECT_EQ(*attack, (Bytes{0x01, 0x00, 0x00, 0x00, 0x0C}));
}

// A chat line of n bytes has a payload of 1 (index) + varint(n) + n bytes.
ClientMsg chat_of(std::size_t n) { return ClientMsg::Chat{std::string(n, 'a')}; }

TEST(ClientFrame, PrefixIsLittleEndianPayloadLength) {
  auto frame = encode(chat_of(297));  // 1 + 2 + 297 = 300 bytes
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->size(), 304u);
  // 300 is 0x012C, so 2C comes first. The fifth byte is already payload: index 10, Chat.
  EXPECT_EQ((Bytes(frame->begin(), frame->begin() + 5)), (Bytes{0x2C, 0x01, 0x00, 0x00, 0x0A}));
}

TEST(ClientFrame, PayloadLimitIsInclusive) {
  auto at_limit = encode(chat_of(262140));  // 1 + 3 + 262140 = 262144
  ASSERT_TRUE(at_limit);
  EXPECT_EQ(at_limit->size(), 262148u);
  EXPECT_EQ((Bytes(at_limit->begin(), at_limit->begin() + 4)), (Bytes{0x00, 0x00, 0x04, 0x00}));

  // The text length still takes three varint bytes, so one more character makes the payload
  // exactly one byte longer.
  auto over = encode(chat_of(262141));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), FrameError{FrameError::TooLarge{262145}});
  EXPECT_EQ(over.error().text(), "frame of 262145 bytes exceeds the 262144-byte limit");
  EXPECT_EQ(over.error().cause(), nullptr);
}

TEST(ClientFrame, FitsOneFrameCountsWhatTheEncoderWrites) {
  struct Case {
    std::size_t text;     // chat bytes
    std::size_t payload;  // 1 (index) + varint(text) + text
    bool fits;
  };
  // The texts sit on both sides of each varint step. From 127 to 128 the length grows from one
  // byte to two, so the payload jumps by two, from 129 to 131; the same happens between 16383 and
  // 16384.
  const Case cases[] = {
      {0, 2, true},           {127, 129, true},           {128, 131, true},
      {16383, 16386, true},   {16384, 16388, true},       {262140, 262144, true},  // at the limit
      {262141, 262145, false},  // one byte over
  };
  for (const auto& c : cases) {
    const ClientMsg msg = chat_of(c.text);
    EXPECT_EQ(fits_one_frame(msg), (FrameFit{c.payload, c.fits})) << c.text;
    // Ties the count to the encoder, so the two cannot drift apart at the limit.
    EXPECT_EQ(encode(msg).has_value(), c.fits) << c.text;
  }
}

TEST(ServerFramePrefix, LengthOverTheLimitIsRefusedFromThePrefixAlone) {
  struct Case {
    std::array<std::uint8_t, 4> prefix;
    std::optional<std::uint32_t> length;  // none: refused
  };
  // 00 00 04 00 reads as 0x40000 = 262144, the limit itself, and passes; one more is refused.
  const Case cases[] = {
      {{0x00, 0x00, 0x00, 0x00}, 0},
      {{0x2C, 0x01, 0x00, 0x00}, 300},
      {{0x00, 0x00, 0x04, 0x00}, 262144},
      {{0x01, 0x00, 0x04, 0x00}, std::nullopt},
      {{0xFF, 0xFF, 0xFF, 0xFF}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto length = frame_length(c.prefix);
    if (c.length) {
      ASSERT_TRUE(length);
      EXPECT_EQ(*length, *c.length);
    } else {
      ASSERT_FALSE(length);
      ASSERT_TRUE(std::holds_alternative<FrameError::TooLarge>(length.error().value));
    }
  }
  EXPECT_EQ(frame_length({0x01, 0x00, 0x04, 0x00}).error().text(),
            "frame of 262145 bytes exceeds the 262144-byte limit");
  EXPECT_EQ(frame_length({0xFF, 0xFF, 0xFF, 0xFF}).error().text(),
            "frame of 4294967295 bytes exceeds the 262144-byte limit");
}

// Reduces a batch to the variant index of each message, so that the table below can list plain
// numbers.
std::vector<std::size_t> indices(const ServerFrame& frame) {
  std::vector<std::size_t> out;
  for (const auto& m : frame.messages) out.push_back(m.index());
  return out;
}

TEST(ServerFrameBody, DecodesBatchesInOrderAndIgnoresTrailingBytes) {
  struct Case {
    Bytes body;
    std::vector<std::size_t> messages;
  };
  // The first byte is the message count. These messages have no fields, so each takes just its
  // index byte. In the last case the count is 0, which makes the 0x10 a trailing byte.
  const Case cases[] = {
      {{0x00}, {}},
      {{0x01, 0x10}, {16}},              // ShopClosed
      {{0x02, 0x11, 0x12}, {17, 18}},    // BankOpened, BankClosed
      {{0x01, 0x10, 0xFF, 0xFF}, {16}},  // bytes after the counted messages
      {{0x00, 0x10}, {}},
  };
  for (const auto& c : cases) {
    auto frame = decode_server_frame(c.body);
    ASSERT_TRUE(frame) << c.body.size();
    EXPECT_EQ(indices(*frame), c.messages);
  }
  auto two = decode_server_frame(Bytes{0x02, 0x11, 0x12});
  ASSERT_TRUE(two);
  EXPECT_TRUE(two->messages[0].is<ServerMsg::BankOpened>());
  EXPECT_TRUE(two->messages[1].is<ServerMsg::BankClosed>());
}

TEST(ServerFrameBody, AnyFaultFailsTheWholeBatch) {
  struct Case {
    const char* what;
    Bytes body;
    codec::ErrorKind kind;
  };
  // In the case cut short, two whole messages come before the fault, yet the caller gets only the
  // error and none of them.
  const Case cases[] = {
      {"empty body: the count is missing", {}, codec::ErrorKind::UnexpectedEnd},
      {"index 72", {0x01, 0x48}, codec::ErrorKind::Invalid},
      {"durability with worn slot 4", {0x01, 0x47, 0x04, 0x00}, codec::ErrorKind::Invalid},
      {"third message cut short", {0x03, 0x10, 0x11, 0x21, 0x05}, codec::ErrorKind::UnexpectedEnd},
      {"fewer messages than counted", {0x02, 0x10}, codec::ErrorKind::UnexpectedEnd},
      {"system line kind 6", {0x01, 0x20, 0x06, 0x00}, codec::ErrorKind::Invalid},
      {"chat kind 8", {0x01, 0x30, 0x08, 0x00, 0x00}, codec::ErrorKind::Invalid},
  };
  for (const auto& c : cases) {
    auto frame = decode_server_frame(c.body);
    ASSERT_FALSE(frame) << c.what;
    EXPECT_EQ(frame.error(), FrameError{FrameError::Decode{codec::Error{c.kind}}}) << c.what;
    ASSERT_NE(frame.error().cause(), nullptr);
    EXPECT_EQ(frame.error().text(),
              "could not decode message: " + std::string(codec::Error{c.kind}.text()));
  }
}

TEST(ServerFrameBody, TestSideEncoderFramesABatch) {
  ServerFrame batch{{ServerMsg::ShopClosed{}, ServerMsg::EnteredGame{300}}};
  auto frame = encode(batch);
  ASSERT_TRUE(frame);
  // Payload length 5, count 2, index 0x10 for ShopClosed, then index 4 for EnteredGame. Its 300 is
  // the varint AC 02: the low seven bits 0x2C with the continuation bit set, then 300 >> 7 = 2.
  EXPECT_EQ(*frame, (Bytes{0x05, 0x00, 0x00, 0x00, 0x02, 0x10, 0x04, 0xAC, 0x02}));
  // The decoder expects the body alone; with the prefix left on, its first byte would be read as
  // the message count.
  auto back = decode_server_frame(codec::ByteView(*frame).subspan(kPrefixSize));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, batch);
}

}  // namespace
}  // namespace protocol
