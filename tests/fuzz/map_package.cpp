// A map package as the server sends it: decoding fails or gives a package that encodes back
// to the same package with the same revision, within bounded memory.

#include "decoding.hpp"
#include "protocol/map_package.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded = fuzz::decode_bounded(codec::decode<protocol::MapPackage>, {data, size});
  if (!decoded) {
    FUZZ_CHECK(!decoded.error().text().empty());
    return 0;
  }
  const protocol::MapPackage& package = *decoded;
  FUZZ_CHECK(package.map.codec_valid());

  const codec::Bytes bytes = codec::encode(package);
  FUZZ_CHECK(codec::encoded_size(package) == bytes.size());
  FUZZ_CHECK(bytes.size() <= size);
  auto again = codec::decode<protocol::MapPackage>(bytes);
  FUZZ_CHECK(again && *again == package);
  FUZZ_CHECK(again->revision() == package.revision());
  FUZZ_CHECK(codec::encode(*again) == bytes);
  return 0;
}
