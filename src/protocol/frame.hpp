#pragma once
// Frames: a 4-byte little-endian payload length, then the payload in the compact encoding.
// A client frame holds one ClientMsg; a server frame holds one ServerFrame (a batch).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>

#include "codec/codec.hpp"
#include "codec/result.hpp"

namespace protocol {

struct ClientMsg;
struct ServerFrame;

// The protocol version that the greeting carries.
inline constexpr std::uint16_t kProtocolVersion = 36;
// The largest payload of a frame, in bytes, in either direction.
inline constexpr std::uint32_t kFrameLimit = 262144;
inline constexpr std::size_t kPrefixSize = 4;

struct FrameError {
  struct TooLarge {
    std::uint64_t length = 0;  // the offending payload length
    bool operator==(const TooLarge&) const = default;
  };
  struct Decode {
    codec::Error error;
    bool operator==(const Decode&) const = default;
  };
  std::variant<TooLarge, Decode> value;

  // "frame of {} bytes exceeds the {}-byte limit" or "could not decode message: {}".
  std::string text() const;
  // The decoding error behind a Decode; none for TooLarge.
  const codec::Error* cause() const { return std::get_if<Decode>(&value) ? &std::get<Decode>(value).error : nullptr; }
  bool operator==(const FrameError&) const = default;
};

using FrameResult = codec::Result<codec::Bytes, FrameError>;

// Encodes any value into one whole frame (prefix and payload); refuses payloads over the limit.
// Messages go through `encode` below, so that a bare variant struct becomes its message first.
template <class T>
FrameResult encode_frame(const T& value) {
  codec::Bytes out(kPrefixSize, 0);
  codec::encode_into(out, value);
  const std::size_t length = out.size() - kPrefixSize;
  if (length > kFrameLimit) return codec::fail(FrameError{FrameError::TooLarge{length}});
  const auto n = static_cast<std::uint32_t>(length);
  for (std::size_t i = 0; i < kPrefixSize; ++i) out[i] = static_cast<std::uint8_t>(n >> (8 * i));
  return out;
}

// One client message as one frame.
FrameResult encode(const ClientMsg& msg);

// Whether a client message fits one frame, and its payload length; counted without encoding.
// Senders of typed or server-sent text check this before sending.
struct FrameFit {
  std::size_t payload_size = 0;
  bool fits = false;
  bool operator==(const FrameFit&) const = default;
};
FrameFit fits_one_frame(const ClientMsg& msg);

// The payload length announced by a frame's prefix, refused when over the limit; the caller
// reads that many body bytes only after this succeeds.
codec::Result<std::uint32_t, FrameError> frame_length(const std::array<std::uint8_t, kPrefixSize>& prefix);

// Decodes the body of a server frame (the bytes after the prefix). Bytes after the last
// counted message are ignored; any fault fails the whole batch.
codec::Result<ServerFrame, FrameError> decode_server_frame(codec::ByteView body);

// For test servers only; the client never writes server frames or reads client frames.
FrameResult encode(const ServerFrame& frame);
codec::Result<ClientMsg, FrameError> decode_client_msg(codec::ByteView body);

}  // namespace protocol
