// A map cache file read through the cache's own read path: the file gives back a package only
// when it decodes to a package of exactly the asked map and revision, and then that package;
// a package stored by the cache reads back the same from a new cache.

#include <optional>

#include "client/shell/map_cache.hpp"
#include "codec/codec.hpp"
#include "fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using client::map_cache::MapCache;
  const client::install::SocketAddress server{"127.0.0.1", 7001};
  const codec::ByteView input(data, size);
  auto decoded = codec::decode<protocol::MapPackage>(input);
  game_core::ids::MapId id;
  std::uint64_t revision = 0;
  if (decoded) {
    id = decoded->map.id;
    revision = decoded->revision();
  }

  MapCache reader = MapCache::for_server(server, fuzz::scratch());
  std::error_code ignored;
  std::filesystem::create_directories(*reader.folder, ignored);
  fuzz::write_file(*reader.file(id), fuzz::text(input));

  auto got = reader.get(id, revision);
  FUZZ_CHECK(got.has_value() == decoded.has_value());
  if (!got) return 0;
  FUZZ_CHECK(*got == *decoded);
  FUZZ_CHECK(!MapCache::for_server(server, fuzz::scratch()).get(id, revision + 1));
  // Held in memory now, so a second read needs no file.
  std::filesystem::remove(*reader.file(id), ignored);
  auto held = reader.get(id, revision);
  FUZZ_CHECK(held && *held == *decoded);

  MapCache writer = MapCache::for_server(server, fuzz::scratch());
  writer.put(*decoded);
  auto stored = MapCache::for_server(server, fuzz::scratch()).get(id, revision);
  FUZZ_CHECK(stored && *stored == *decoded);
  return 0;
}
