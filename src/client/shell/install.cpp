/*
 * Finds the client's resource folder, reads the settings text that goes with it and turns a server
 * text into a socket address. The pieces fit in sequence: candidate_folders builds the list that
 * resources_folder searches with a test such as holds_assets, install merges the chosen folder
 * with the file text and the argument, and resolve takes the server string that install passes on
 * unchecked. Mistakes come back as message text in a codec::Result. No function keeps state
 * between calls.
 */
#include "client/shell/install.hpp"

#include <netdb.h>
#include <sys/socket.h>
#include <arpa/inet.h>
#include <netinet/in.h>

#include <system_error>

namespace client::install {

namespace {

constexpr std::string_view kExampleHost = "game.example.org";

// A path built from a char8_t string is read as UTF-8 on every platform, while one built from
// plain chars uses the platform's own narrow encoding.
std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The folder a path lies in; none for a root or an empty path.
std::optional<std::filesystem::path> parent_of(const std::filesystem::path& path) {
  // parent_path() of a root is the root itself, so without this check the program "/client" would
  // also give the candidate "/Resources".
  if (path.empty() || path == path.root_path()) return std::nullopt;
  return path.parent_path();
}

// The code points with Unicode's White_Space property: the no-break space 0xA0 counts, the
// zero-width space 0x200B does not.
bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Decodes the character starting at i of valid UTF-8; returns its length.
std::size_t decode(std::string_view s, std::size_t i, char32_t& c) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  // Keeps the loop below inside s when the lead byte announces more bytes than are left; that byte
  // then stands for itself.
  if (i + n > s.size()) n = 1;
  // Masks off the length bits of the lead byte. For E2 80 83, n is 3 and 0xE2 & 0x0F is 2; the
  // loop then makes 0x80 and finally 0x2003, the em space.
  c = n == 1 ? b : b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return n;
}

// The result is a view into the caller's text and must not outlive it. Text that is all white
// space gives an empty view.
std::string_view trim(std::string_view s) {
  char32_t c;
  while (!s.empty()) {
    const std::size_t n = decode(s, 0, c);
    if (!white_space(c)) break;
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    // Characters can only be decoded forwards, so step back over continuation bytes (10xxxxxx) to
    // the lead byte of the last character.
    std::size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    decode(s, start, c);
    if (!white_space(c)) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}

// A text in double quotes with backslash escapes.
std::string quoted(std::string_view text) {
  notation::Writer w;
  w.put_string(text);
  return std::move(w.out());
}

std::string cant_find(std::string_view server, std::string_view why) {
  return "can't find the server '" + std::string(server) + "': " + std::string(why) +
         ". It should look like " + std::string(kExampleHost) + ":7001 or 127.0.0.1:7001.";
}

}  // namespace

// __FILE__ is fixed at compile time. The calls strip install.cpp, shell, client and src in turn,
// so their number must change if this file moves to another depth.
std::filesystem::path source_root() {
  // This file is <root>/src/client/shell/install.cpp.
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

std::vector<std::filesystem::path> candidate_folders(
    const std::optional<std::filesystem::path>& program, const std::filesystem::path& source_root) {
  std::vector<std::filesystem::path> folders;
  if (program) {
    if (auto folder = parent_of(*program)) {
      // For /opt/game/client this adds /opt/Resources, then /opt/game.
      if (auto above = parent_of(*folder)) folders.push_back(*above / "Resources");
      folders.push_back(*folder);
    }
  }
  // Must stay last: resources_folder falls back to the last entry when no folder passes.
  folders.push_back(source_root);
  return folders;
}

std::optional<std::filesystem::path> resources_folder(
    const std::vector<std::filesystem::path>& candidates,
    const std::function<bool(const std::filesystem::path&)>& test) {
  for (const auto& folder : candidates) {
    if (test(folder)) return folder;
  }
  if (candidates.empty()) return std::nullopt;
  return candidates.back();
}

bool holds_assets(const std::filesystem::path& folder) {
  // With an error code, a missing or unreadable folder counts as false instead of throwing.
  std::error_code ec;
  return std::filesystem::is_directory(folder / "assets", ec);
}

codec::Result<Installation, std::string> install(const std::filesystem::path& resources,
                                                 std::optional<std::string_view> file_text,
                                                 std::optional<std::string_view> argument) {
  // Without a file text this stays as made, with every key absent, so the defaults below cover
  // both cases.
  ClientFile file;
  if (file_text) {
    notation::Options options;
    options.extensions = notation::kImplicitSome;
    // A misspelt key becomes an error instead of silently leaving the default in force.
    options.deny_unknown_fields = true;
    auto read = notation::read<ClientFile>(*file_text, options);
    if (!read) {
      return codec::fail((resources / "client.ron").string() + " has a mistake: " +
                         read.error().text());
    }
    file = std::move(*read);
  }
  Installation installation;
  installation.resources = resources;
  installation.server = argument ? std::string(*argument)
                        : file.server ? *file.server
                                      : std::string(kDefaultServer);
  // An absolute cert path replaces the resources folder in this join; a relative one is placed
  // inside it.
  installation.cert = resources / path_from_utf8(file.cert ? *file.cert : kDefaultCert);
  if (file.updates) {
    auto updates = updates_folder(*file.updates);
    if (!updates) return codec::fail(std::move(updates).error());
    installation.updates = std::move(*updates);
  }
  return installation;
}

codec::Result<std::string, std::string> updates_folder(std::string_view text) {
  const std::string_view address = trim(text);
  if (!address.starts_with("http://") && !address.starts_with("https://")) {
    return codec::fail("updates should be a web address such as http://" +
                       std::string(kExampleHost) + "/updates/, not " + quoted(address));
  }
  std::string folder(address);
  if (!folder.ends_with('/')) folder += '/';
  return folder;
}

codec::Result<std::vector<SocketAddress>, std::string> system_lookup(const std::string& host,
                                                                     std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Naming one socket type keeps getaddrinfo from listing the same address once per type.
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  // A literal address is taken as it stands, without asking a name server.
  hints.ai_flags |= AI_NUMERICHOST;
  int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  // In the numeric-only pass this code means that the host is no literal address, so ask again
  // with names allowed. Other errors are reported at once.
  if (rc == EAI_NONAME) {
    hints.ai_flags &= ~AI_NUMERICHOST;
    rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  }
  if (rc != 0) return codec::fail(std::string(gai_strerror(rc)));
  std::vector<SocketAddress> addresses;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    if (a->ai_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
      inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    } else if (a->ai_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
      inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    } else {
      continue;
    }
    addresses.push_back(SocketAddress{text, port});
  }
  freeaddrinfo(found);
  return addresses;
}

codec::Result<SocketAddress, std::string> resolve(std::string_view server, const Lookup& lookup) {
  // The last colon separates the port, so "::1:7002" splits into "::1" and "7002" even without
  // brackets.
  const std::size_t colon = server.rfind(':');
  if (colon == std::string_view::npos) return codec::fail(cant_find(server, "invalid socket address"));
  std::string_view host = server.substr(0, colon);
  const std::string_view port_text = server.substr(colon + 1);
  std::uint32_t port = 0;
  // Five digits at most keep the sum at 99999 or below, far from overflowing; the range check
  // follows the loop.
  bool port_ok = !port_text.empty() && port_text.size() <= 5;
  for (char c : port_text) {
    if (c < '0' || c > '9') port_ok = false;
    if (port_ok) port = port * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (!port_ok || port > 65535) return codec::fail(cant_find(server, "invalid port value"));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  auto addresses = lookup(std::string(host), static_cast<std::uint16_t>(port));
  if (!addresses) return codec::fail(cant_find(server, addresses.error()));
  // A lookup may succeed with no addresses, and front() needs at least one.
  if (addresses->empty()) {
    return codec::fail("the server name '" + std::string(server) + "' has no address");
  }
  return addresses->front();
}

}  // namespace client::install
