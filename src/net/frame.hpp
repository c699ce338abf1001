#pragma once
// Length-prefixed frames on a stream: a 4-byte little-endian payload length, then the payload.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "net/error.hpp"
#include "net/transport.hpp"
#include "protocol/frame.hpp"

namespace net {

// The largest payload a frame may carry, inclusive.
inline constexpr std::size_t kFrameLimit = protocol::kFrameLimit;

// A framing error as a transport error: its text, then its cause's.
Error frame_error(const protocol::FrameError& error);

// Prefix and payload in one buffer; a payload over the limit is refused.
Result<std::vector<std::uint8_t>> make_frame(std::span<const std::uint8_t> payload);

// Writes a whole frame (or any bytes) to the sending half.
Status write_frame(SendStream& out, std::span<const std::uint8_t> frame);

// Reads one frame's payload; nothing at a clean end of the stream before the first prefix byte.
// A prefix over the limit fails before any of the body is read; an end inside a frame is an
// error.
Result<std::optional<std::vector<std::uint8_t>>> read_frame(RecvStream& in);

}  // namespace net
