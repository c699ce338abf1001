// A map package as the server sends it: decoding fails or gives a package that encodes back
// to the same package with the same revision, within bounded memory.

#include <optional>

#include "codec/codec.hpp"
#include "fuzz.hpp"
#include "protocol/decode_bound.hpp"
#include "protocol/map_package.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const codec::ByteView input(data, size);
  std::optional<codec::Result<protocol::MapPackage, codec::Error>> decoded;
  const auto peak = fuzz::peak_heap([&] { decoded.emplace(codec::decode<protocol::MapPackage>(input)); });
  FUZZ_CHECK(peak <= protocol::kDecodeBytesPerInputByte * static_cast<std::int64_t>(size) +
                         protocol::kDecodeAllowance);
  if (!*decoded) {
    FUZZ_CHECK(!decoded->error().text().empty());
    return 0;
  }
  const protocol::MapPackage& package = **decoded;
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
