#include "net/frame.hpp"

#include <array>
#include <string>

namespace net {

namespace {
Error ended_inside_frame() { return Error("the stream ended inside a frame"); }
}  // namespace

Error frame_too_large(std::uint64_t length) {
  return Error("frame of " + std::to_string(length) + " bytes exceeds the " +
               std::to_string(kFrameLimit) + "-byte limit");
}

Result<std::vector<std::uint8_t>> make_frame(std::span<const std::uint8_t> payload) {
  if (payload.size() > kFrameLimit) return codec::fail(frame_too_large(payload.size()));
  std::vector<std::uint8_t> frame(payload.size() + 4);
  const auto n = static_cast<std::uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
  std::copy(payload.begin(), payload.end(), frame.begin() + 4);
  return frame;
}

Status write_frame(SendStream& out, std::span<const std::uint8_t> frame) {
  return out.write_all(frame);
}

Result<std::optional<std::vector<std::uint8_t>>> read_frame(RecvStream& in) {
  std::array<std::uint8_t, 4> prefix{};
  auto head = in.read_exact(prefix);
  if (!head) return codec::fail(std::move(head).error());
  if (head->end) {
    if (head->got == 0) return std::optional<std::vector<std::uint8_t>>{};
    return codec::fail(ended_inside_frame());
  }
  const std::uint32_t length = static_cast<std::uint32_t>(prefix[0]) |
                               static_cast<std::uint32_t>(prefix[1]) << 8 |
                               static_cast<std::uint32_t>(prefix[2]) << 16 |
                               static_cast<std::uint32_t>(prefix[3]) << 24;
  if (length > kFrameLimit) return codec::fail(frame_too_large(length));
  std::vector<std::uint8_t> body(length);
  if (length > 0) {
    auto got = in.read_exact(body);
    if (!got) return codec::fail(std::move(got).error());
    if (got->end) return codec::fail(ended_inside_frame());
  }
  return std::optional<std::vector<std::uint8_t>>(std::move(body));
}

}  // namespace net
