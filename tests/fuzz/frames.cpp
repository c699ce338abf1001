// A stream of server frames read the way the network thread reads them: a 4-byte prefix
// checked against the limit before any of the body is taken, then the body decoded as one
// batch; the stream ends cleanly only between frames. Each frame is held to the properties of
// the body target, and a frame the prefix refuses stops the stream with its length.

#include <algorithm>
#include <array>

#include "decoding.hpp"
#include "net/frame.hpp"
#include "protocol/frame.hpp"
#include "protocol/server_msg.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  codec::ByteView stream(data, size);
  while (!stream.empty()) {
    if (stream.size() < protocol::kPrefixSize) return 0;  // ends inside a prefix
    std::array<std::uint8_t, protocol::kPrefixSize> prefix{};
    std::copy_n(stream.begin(), protocol::kPrefixSize, prefix.begin());
    stream = stream.subspan(protocol::kPrefixSize);
    const std::uint32_t announced = std::uint32_t{prefix[0]} | std::uint32_t{prefix[1]} << 8 |
                                    std::uint32_t{prefix[2]} << 16 | std::uint32_t{prefix[3]} << 24;
    auto length = protocol::frame_length(prefix);
    if (!length) {
      FUZZ_CHECK(announced > protocol::kFrameLimit);
      const auto* too_large = std::get_if<protocol::FrameError::TooLarge>(&length.error().value);
      FUZZ_CHECK(too_large != nullptr && too_large->length == announced);
      FUZZ_CHECK(net::frame_error(length.error()).chain.size() == 1);
      return 0;
    }
    FUZZ_CHECK(*length == announced);
    if (stream.size() < *length) return 0;  // ends inside a body
    const codec::ByteView body = stream.first(*length);
    stream = stream.subspan(*length);

    const auto batch = fuzz::decode_bounded(protocol::decode_server_frame, body);
    if (!batch) {
      // The network thread's error: the framing text, then the decoding cause.
      FUZZ_CHECK(net::frame_error(batch.error()).chain.size() == 2);
      return 0;
    }
    // The frame the test server would send for the batch announces its own body.
    auto resent = protocol::encode(*batch);
    FUZZ_CHECK(resent.has_value());
    auto resent_length = net::make_frame(codec::ByteView(*resent).subspan(protocol::kPrefixSize));
    FUZZ_CHECK(resent_length && *resent_length == *resent);
    auto again = protocol::decode_server_frame(codec::ByteView(*resent).subspan(protocol::kPrefixSize));
    FUZZ_CHECK(again && *again == *batch);
  }
  return 0;
}
