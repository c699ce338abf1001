/*
 * Keeps downloaded map packages in memory and in one folder per server on disk. get() looks in
 * memory, then in the file, and hands out a package only if its id and revision match the request;
 * put() writes the file and then remembers the package. Without a cache folder, only the memory
 * part works. Disk trouble costs a later download and is not passed on to the caller.
 */
#include "client/shell/map_cache.hpp"

#include <arpa/inet.h>
#include <spdlog/logger.h>

#include <cstdlib>

#include "client/shell/log_file.hpp"
#include "client/shell/whole_file.hpp"
#include "codec/codec.hpp"
#include "engine/files.hpp"
#include "protocol/frame.hpp"

namespace client::map_cache {

namespace {

constexpr std::string_view kTarget = "client::map_cache";

// A variable set to an empty string counts as present; only an unset one gives nullopt.
std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Where the desktop keeps per-user caches, without the override.
std::optional<std::filesystem::path> platform_cache_root() {
#if defined(__APPLE__)
  auto home = env("HOME");
  if (!home) return std::nullopt;
  return std::filesystem::path(*home) / "Library" / "Caches" / "talveri";
#else
  // A relative XDG_CACHE_HOME is ignored, as the XDG base directory rules ask, and HOME is tried
  // instead.
  if (auto xdg = env("XDG_CACHE_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
    return std::filesystem::path(*xdg) / "talveri";
  }
  auto home = env("HOME");
  if (!home) return std::nullopt;
  return std::filesystem::path(*home) / ".cache" / "talveri";
#endif
}

// "1.2.3.4:port" or "[v6]:port", with the address in its canonical text.
std::string address_text(const install::SocketAddress& address) {
  std::string ip = address.ip;
  // A colon occurs only in IPv6 text, which needs brackets to keep the port apart.
  if (ip.find(':') != std::string::npos) {
    in6_addr v6{};
    char buf[INET6_ADDRSTRLEN] = {};
    // Parsing and printing again gives one spelling, so "0:0:0:0:0:0:0:1" and "::1" share a
    // folder. Text that doesn't parse is kept as it is.
    if (::inet_pton(AF_INET6, ip.c_str(), &v6) == 1 && ::inet_ntop(AF_INET6, &v6, buf, sizeof buf) != nullptr) {
      ip = buf;
    }
    return "[" + ip + "]:" + std::to_string(address.port);
  }
  return ip + ":" + std::to_string(address.port);
}

}  // namespace

std::optional<std::filesystem::path> cache_root() {
  // The override is used as given, without the platform's "talveri" subfolder.
  if (auto over = env("TALVERI_CACHE")) return std::filesystem::path(*over);
  return platform_cache_root();
}

std::string folder_name(const install::SocketAddress& address) {
  std::string name = address_text(address);
  for (char& c : name) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
    if (!keep) c = '_';
  }
  return name;
}

std::optional<std::filesystem::path> server_folder(const install::SocketAddress& address) {
  return server_folder(address, cache_root());
}

std::optional<std::filesystem::path> server_folder(const install::SocketAddress& address,
                                                   const std::optional<std::filesystem::path>& cache_root) {
  if (!cache_root) return std::nullopt;
  return *cache_root / "servers" / folder_name(address);
}

MapCache MapCache::for_server(const install::SocketAddress& address) { return for_server(address, cache_root()); }

MapCache MapCache::for_server(const install::SocketAddress& address,
                              const std::optional<std::filesystem::path>& cache_root) {
  MapCache cache;
  cache.folder = server_folder(address, cache_root);
  if (!cache.folder) {
    // Warns once per cache made; file() then returns nullopt, so get() and put() skip the disk.
    log_file::logger(kTarget).warn("no cache folder on this system; maps will be downloaded every session");
  }
  return cache;
}

std::optional<std::filesystem::path> MapCache::file(const game_core::ids::MapId& id) const {
  if (!folder) return std::nullopt;
  return *folder / (id.to_string() + ".map");
}

std::optional<protocol::MapPackage> MapCache::get(const game_core::ids::MapId& id, std::uint64_t revision) {
  // A remembered package of another revision isn't an answer, so the search goes on to the file.
  if (auto it = maps.find(id); it != maps.end() && it->second.revision() == revision) return it->second;
  auto path = file(id);
  if (!path) return std::nullopt;
  // A package larger than a frame can never have been received.
  auto bytes = whole_file::read(*path, protocol::kFrameLimit);
  if (!bytes) return std::nullopt;
  auto decoded = codec::decode<protocol::MapPackage>(
      codec::ByteView(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
  if (!decoded) return std::nullopt;
  // The file name holds only the id, so the revision, and the id itself, must be checked against
  // the contents.
  if (decoded->map.id != id || decoded->revision() != revision) return std::nullopt;
  // Stores a copy, so that the next request for this revision needs no disk; the decoded original
  // is moved out to the caller.
  maps.insert_or_assign(id, *decoded);
  return std::move(*decoded);
}

void MapCache::put(protocol::MapPackage package) {
  if (auto path = file(package.map.id)) {
    const codec::Bytes bytes = codec::encode(package);
    // A cache: its files are checked on reading and fetched again when they are bad, so the
    // write is not flushed to the disk, which would hold up the frame.
    auto temporary = *path;
    // Changes "x.map" to "x.tmp", which keeps the temporary file in the same folder.
    temporary.replace_extension("tmp");
    const auto error = engine::files::write_whole(
        *path, bytes, {.make_folders = true, .sync = false, .temporary = std::move(temporary)});
    if (error) {
      // A failed write only warns: the package is still remembered below and serves this session.
      log_file::logger(kTarget).warn("could not save map {} to the cache: {}", package.map.id.to_string(),
                                        error.message());
    }
  }
  // Comes last because it moves from `package`, which the code above still reads.
  remember(std::move(package));
}

void MapCache::remember(protocol::MapPackage package) {
  // Copies the key before the package that holds it is moved from.
  auto id = package.map.id;
  maps.insert_or_assign(id, std::move(package));
}

}  // namespace client::map_cache
