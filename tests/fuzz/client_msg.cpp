// A client message body, as the scripted test server decodes it: decoding fails with its error
// or gives a message that encodes back to the same message, whose counted length is its encoded
// length, within bounded memory.

#include <algorithm>
#include <array>

#include "decoding.hpp"
#include "protocol/client_msg.hpp"
#include "protocol/frame.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded = fuzz::decode_bounded(protocol::decode_client_msg, {data, size});
  if (!decoded) {
    FUZZ_CHECK(decoded.error().cause() != nullptr);
    FUZZ_CHECK(!decoded.error().text().empty());
    return 0;
  }
  const protocol::ClientMsg& msg = *decoded;

  const codec::Bytes bytes = codec::encode(msg);
  FUZZ_CHECK(bytes.size() <= size);
  const protocol::FrameFit fit = protocol::fits_one_frame(msg);
  FUZZ_CHECK(fit.payload_size == bytes.size());
  FUZZ_CHECK(fit.fits == (bytes.size() <= protocol::kFrameLimit));

  // The sender's whole frame: the prefix announces the payload.
  auto frame = protocol::encode(msg);
  FUZZ_CHECK(static_cast<bool>(frame) == fit.fits);
  if (frame) {
    std::array<std::uint8_t, protocol::kPrefixSize> prefix{};
    std::copy_n(frame->begin(), protocol::kPrefixSize, prefix.begin());
    auto length = protocol::frame_length(prefix);
    FUZZ_CHECK(length && *length == bytes.size() && frame->size() == protocol::kPrefixSize + bytes.size());
  }
  auto again = protocol::decode_client_msg(bytes);
  FUZZ_CHECK(again && *again == msg);
  FUZZ_CHECK(codec::encode(*again) == bytes);
  fuzz::check_copies(msg);
  return 0;
}
