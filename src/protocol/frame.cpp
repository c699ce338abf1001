/*
 * Turns messages into length-prefixed frames and back. Sending goes through encode_frame, which
 * writes prefix and payload together. Receiving takes two steps: frame_length on the four prefix
 * bytes, then a decode call on the body alone. A failure in either direction comes back as a
 * FrameError value.
 */
#include "protocol/frame.hpp"

#include "protocol/client_msg.hpp"
#include "protocol/server_msg.hpp"

namespace protocol {

std::string FrameError::text() const {
  if (const auto* too_large = std::get_if<TooLarge>(&value)) {
    return "frame of " + std::to_string(too_large->length) + " bytes exceeds the " +
           std::to_string(kFrameLimit) + "-byte limit";
  }
  return "could not decode message: " + std::string(std::get<Decode>(value).error.text());
}

FrameResult encode(const ClientMsg& msg) { return encode_frame(msg); }

FrameResult encode(const ServerFrame& frame) { return encode_frame(frame); }

FrameFit fits_one_frame(const ClientMsg& msg) {
  const std::size_t size = codec_size(msg);
  return {size, size <= kFrameLimit};
}

codec::Result<std::uint32_t, FrameError> frame_length(
    const std::array<std::uint8_t, kPrefixSize>& prefix) {
  std::uint32_t length = 0;
  // The first byte is the lowest: 2C 01 00 00 gives 0x2C + (0x01 << 8) = 300. Widening each byte
  // before the shift keeps bit 31 out of a signed int.
  for (std::size_t i = 0; i < kPrefixSize; ++i) length |= std::uint32_t{prefix[i]} << (8 * i);
  if (length > kFrameLimit) return codec::fail(FrameError{FrameError::TooLarge{length}});
  return length;
}

codec::Result<ServerFrame, FrameError> decode_server_frame(codec::ByteView body) {
  auto frame = codec::decode<ServerFrame>(body);
  if (!frame) return codec::fail(FrameError{FrameError::Decode{frame.error()}});
  return std::move(*frame);
}

codec::Result<ClientMsg, FrameError> decode_client_msg(codec::ByteView body) {
  auto msg = codec::decode<ClientMsg>(body);
  if (!msg) return codec::fail(FrameError{FrameError::Decode{msg.error()}});
  return std::move(*msg);
}

}  // namespace protocol
