#pragma once
// Where the client's installed files are, what its installation file says, and which server
// it talks to.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/result.hpp"
#include "notation/notation.hpp"

namespace client::install {

// client.ron in the resources folder; every key may be left out.
struct ClientFile {
  std::optional<std::string> server;
  std::optional<std::string> cert;
  std::optional<std::string> updates;
  NOTATION_RECORD(ClientFile, server, cert, updates)
  bool operator==(const ClientFile&) const = default;
};

struct Installation {
  std::filesystem::path resources;
  std::string server;  // not yet resolved
  std::filesystem::path cert;
  std::optional<std::string> updates;  // checked, ends in "/"
  bool operator==(const Installation&) const = default;
};

// An IP address as text (IPv4 or IPv6, without brackets) and a port.
struct SocketAddress {
  std::string ip;
  std::uint16_t port = 0;
  bool operator==(const SocketAddress&) const = default;
};

inline constexpr std::string_view kDefaultServer = "127.0.0.1:7001";
inline constexpr std::string_view kDefaultCert = "dev-cert.der";

// The root of the source tree this program was built from.
std::filesystem::path source_root();

// The folders that may hold the client's resources, in the order they are tried: the bundle's
// resource folder beside the program's folder, the program's folder, the source root.
std::vector<std::filesystem::path> candidate_folders(
    const std::optional<std::filesystem::path>& program, const std::filesystem::path& source_root);

// The first candidate that passes the test, else the last one; none only for an empty list.
std::optional<std::filesystem::path> resources_folder(
    const std::vector<std::filesystem::path>& candidates,
    const std::function<bool(const std::filesystem::path&)>& test);

// The start-up test: the folder holds a folder named "assets".
bool holds_assets(const std::filesystem::path& folder);

// Reads the installation from the text of client.ron (none when there is no readable file)
// and the first command-line argument, which beats the file's server.
codec::Result<Installation, std::string> install(const std::filesystem::path& resources,
                                                 std::optional<std::string_view> file_text,
                                                 std::optional<std::string_view> argument);

// A checked updates address: trimmed, http:// or https://, ending in "/".
codec::Result<std::string, std::string> updates_folder(std::string_view text);

// Looks a host up; the addresses in the resolver's order, or the resolver's error text.
using Lookup = std::function<codec::Result<std::vector<SocketAddress>, std::string>(
    const std::string& host, std::uint16_t port)>;

// The system's resolver; literal addresses need no lookup.
codec::Result<std::vector<SocketAddress>, std::string> system_lookup(const std::string& host,
                                                                     std::uint16_t port);

// The first socket address of a server text "host:port" ("[v6]:port" for IPv6 literals).
codec::Result<SocketAddress, std::string> resolve(std::string_view server,
                                                  const Lookup& lookup = system_lookup);

}  // namespace client::install
