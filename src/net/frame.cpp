/*
 * Builds and reads length-prefixed frames and turns framing errors into transport errors. Reading
 * goes in strict order: the prefix, the check of its length, and only then a buffer for the body.
 */
#include "net/frame.hpp"

#include <array>
#include <string>

namespace net {

namespace {
Error ended_inside_frame() { return Error("the stream ended inside a frame"); }
}  // namespace

Error frame_error(const protocol::FrameError& error) {
  Error out(error.text());
  if (const auto* cause = error.cause()) out.chain.emplace_back(cause->text());
  return out;
}

Result<std::vector<std::uint8_t>> make_frame(std::span<const std::uint8_t> payload) {
  if (payload.size() > kFrameLimit)
    return codec::fail(frame_error({protocol::FrameError::TooLarge{payload.size()}}));
  std::vector<std::uint8_t> frame(payload.size() + 4);
  const auto n = static_cast<std::uint32_t>(payload.size());
  // The low byte goes first: a payload of 300 bytes, 0x12C, gets the prefix 2C 01 00 00.
  for (int i = 0; i < 4; ++i) frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
  std::copy(payload.begin(), payload.end(), frame.begin() + 4);
  return frame;
}

Status write_frame(SendStream& out, std::span<const std::uint8_t> frame) {
  return out.write_all(frame);
}

Result<std::optional<std::vector<std::uint8_t>>> read_frame(RecvStream& in) {
  std::array<std::uint8_t, protocol::kPrefixSize> prefix{};
  auto head = in.read_exact(prefix);
  if (!head) return codec::fail(std::move(head).error());
  if (head->end) {
    // An end before the first byte is clean; an end after part of the prefix is an error.
    if (head->got == 0) return std::optional<std::vector<std::uint8_t>>{};
    return codec::fail(ended_inside_frame());
  }
  const auto length = protocol::frame_length(prefix);
  if (!length) return codec::fail(frame_error(length.error()));
  std::vector<std::uint8_t> body(*length);
  // A frame of length zero needs no further read and returns an empty body, which differs from the
  // empty optional of a clean end.
  if (*length > 0) {
    auto got = in.read_exact(body);
    if (!got) return codec::fail(std::move(got).error());
    if (got->end) return codec::fail(ended_inside_frame());
  }
  return std::optional<std::vector<std::uint8_t>>(std::move(body));
}

}  // namespace net
