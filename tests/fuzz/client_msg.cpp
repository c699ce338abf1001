// A client message body, as the scripted test server decodes it: decoding fails with its error
// or gives a message that encodes back to the same message, whose counted length is its encoded
// length, within bounded memory.

#include <optional>

#include "fuzz.hpp"
#include "protocol/client_msg.hpp"
#include "protocol/decode_bound.hpp"
#include "protocol/frame.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const codec::ByteView body(data, size);
  std::optional<codec::Result<protocol::ClientMsg, protocol::FrameError>> decoded;
  const auto peak = fuzz::peak_heap([&] { decoded.emplace(protocol::decode_client_msg(body)); });
  FUZZ_CHECK(peak <= protocol::kDecodeBytesPerInputByte * static_cast<std::int64_t>(size) +
                         protocol::kDecodeAllowance);
  if (!*decoded) {
    FUZZ_CHECK(decoded->error().cause() != nullptr);
    FUZZ_CHECK(!decoded->error().text().empty());
    return 0;
  }
  const protocol::ClientMsg& msg = **decoded;

  const codec::Bytes bytes = codec::encode(msg);
  FUZZ_CHECK(bytes.size() <= size);
  const protocol::FrameFit fit = protocol::fits_one_frame(msg);
  FUZZ_CHECK(fit.payload_size == bytes.size());
  FUZZ_CHECK(fit.fits == (bytes.size() <= protocol::kFrameLimit));

  // The sender's whole frame: the prefix announces the payload, which decodes to the message.
  auto frame = protocol::encode(msg);
  FUZZ_CHECK(static_cast<bool>(frame) == fit.fits);
  if (frame) {
    std::array<std::uint8_t, protocol::kPrefixSize> prefix{};
    std::copy_n(frame->begin(), protocol::kPrefixSize, prefix.begin());
    auto length = protocol::frame_length(prefix);
    FUZZ_CHECK(length && *length == bytes.size());
    FUZZ_CHECK(codec::ByteView(*frame).subspan(protocol::kPrefixSize).size() == bytes.size());
  }
  auto again = protocol::decode_client_msg(bytes);
  FUZZ_CHECK(again && *again == msg);
  FUZZ_CHECK(codec::encode(*again) == bytes);

  protocol::ClientMsg copy = msg;
  FUZZ_CHECK(copy == msg);
  protocol::ClientMsg moved = std::move(copy);
  FUZZ_CHECK(moved == msg);
  copy = moved;
  FUZZ_CHECK(copy == msg);
  return 0;
}
