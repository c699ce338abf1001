// A server frame body, as the network thread decodes it: decoding fails with its error or
// gives a batch that encodes back to bytes decoding to the same batch, within bounded memory.

#include "decoding.hpp"
#include "protocol/frame.hpp"
#include "protocol/server_msg.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded = fuzz::decode_bounded(protocol::decode_server_frame, {data, size});
  if (!decoded) {
    FUZZ_CHECK(decoded.error().cause() != nullptr);
    FUZZ_CHECK(!decoded.error().text().empty());
    return 0;
  }
  const protocol::ServerFrame& frame = *decoded;

  const codec::Bytes bytes = codec::encode(frame);
  FUZZ_CHECK(codec::encoded_size(frame) == bytes.size());
  // The writer's form is the shortest the reader takes, so it is never longer than the input.
  FUZZ_CHECK(bytes.size() <= size);
  auto again = protocol::decode_server_frame(bytes);
  FUZZ_CHECK(again && *again == frame);
  FUZZ_CHECK(codec::encode(*again) == bytes);
  fuzz::check_copies(frame);
  return 0;
}
