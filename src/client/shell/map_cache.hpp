#pragma once
// The map packages received from one server, kept in memory and, one file per map, in the
// server's folder of the cache root.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "client/shell/install.hpp"
#include "game_core/ids.hpp"
#include "protocol/map_package.hpp"

namespace client::map_cache {

// The per-user cache folder; never created here.
std::optional<std::filesystem::path> cache_root();

// The socket address in its usual text form with every character but ASCII letters, digits and
// "." replaced by "_": "127.0.0.1_7001", "___1__7001" for [::1]:7001.
std::string folder_name(const install::SocketAddress& address);

// The cache root joined with "servers" and the server's folder name.
std::optional<std::filesystem::path> server_folder(const install::SocketAddress& address);
// As above under the given cache root; none without one.
std::optional<std::filesystem::path> server_folder(const install::SocketAddress& address,
                                                   const std::optional<std::filesystem::path>& cache_root);

struct MapCache {
  // The server folder; none without a cache root, and then nothing is read or written.
  std::optional<std::filesystem::path> folder;
  // The packages held in memory, one per map id.
  std::unordered_map<game_core::ids::MapId, protocol::MapPackage> maps;

  // A new, empty cache for the server; warns once when there is no cache folder.
  static MapCache for_server(const install::SocketAddress& address);
  // As above under the given cache root.
  static MapCache for_server(const install::SocketAddress& address,
                             const std::optional<std::filesystem::path>& cache_root);

  // The map file "<id>.map" in the server folder.
  std::optional<std::filesystem::path> file(const game_core::ids::MapId& id) const;

  // The package of that map and revision from memory, else from its file (which then replaces
  // the memory entry); none when neither holds exactly that id and revision.
  std::optional<protocol::MapPackage> get(const game_core::ids::MapId& id, std::uint64_t revision);

  // Stores the package in its file, through a temporary file and a rename, and in memory.
  // A failed write is one warning; the package is held in memory all the same.
  void put(protocol::MapPackage package);

  // Stores the package in memory only.
  void remember(protocol::MapPackage package);
};

}  // namespace client::map_cache
