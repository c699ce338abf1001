/*
 * Keeps one login in a small text file: the name on the first line, the token in hexadecimal on
 * the second. Loading trims both lines, ignores further ones and gives either a complete login or
 * nothing, while saving and forgetting report failures only as log warnings, so callers need no
 * error handling. What save writes is what load reads, through to_hex and hex_digit.
 */
#include "client/session/remember.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <spdlog/spdlog.h>
#include <string_view>

#include "client/shell/log_file.hpp"
#include "client/shell/player_file.hpp"
#include "codec/codec.hpp"
#include "engine/files.hpp"

namespace client::remember {

namespace {
spdlog::logger& log() { return log_file::logger("client::remember"); }
}  // namespace


namespace {

// Unicode White_Space in ASCII and the common wider forms; names and tokens are trimmed of it.
bool is_space_at(std::string_view s, std::size_t i, std::size_t& len) {
  // Each entry takes two or three bytes in UTF-8, so it is compared as a byte sequence starting at
  // i, and len tells the caller how far to move.
  static constexpr std::string_view kWide[] = {
      "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
      "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029",
      "\u202F", "\u205F", "\u3000"};
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
    len = 1;
    return true;
  }
  for (auto w : kWide) {
    if (s.substr(i, w.size()) == w) {
      len = w.size();
      return true;
    }
  }
  return false;
}

// Returns a view into the same text, so the text must outlive the result.
std::string_view trim(std::string_view s) {
  std::size_t len = 0;
  while (!s.empty() && is_space_at(s, 0, len)) s.remove_prefix(len);
  // Trim from the end by finding the last character that is not white space.
  std::size_t end = s.size();
  while (end > 0) {
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the start of the last character. For
    // a trailing U+00A0, bytes C2 A0, start moves from A0 to C2; len is 2 and reaches end exactly,
    // so both bytes are cut together.
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    if (is_space_at(s, start, len) && start + len == end) {
      end = start;
    } else {
      break;
    }
  }
  return s.substr(0, end);
}

// Gives -1 for anything that is not a hexadecimal digit; load relies on that to refuse the file.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string errno_text(int err) { return std::strerror(err); }

}  // namespace

std::string to_hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    // High half first: 0xAB gives index 10, 'a', then index 11, 'b'.
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
  }
  return out;
}

std::optional<Remembered> load(const std::filesystem::path& path) {
  const auto read = player_file::read_text(path);
  if (!read) return std::nullopt;
  const std::string& text = *read;

  std::string_view rest = text;
  // The last line may lack its newline. A '\r' is dropped only in front of a '\n', and once the
  // text is used up there is no further line, which differs from an empty one.
  auto next_line = [&rest]() -> std::optional<std::string_view> {
    if (rest.empty()) return std::nullopt;
    std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  };
  auto first = next_line();
  auto second = next_line();
  if (!first || !second) return std::nullopt;
  std::string_view name = trim(*first);
  std::string_view hex = trim(*second);
  // Also keeps hex[i + 1] inside the text in the loop below.
  if (hex.size() % 2 != 0) return std::nullopt;
  Remembered login;
  login.name = std::string(name);
  login.token.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = hex_digit(hex[i]);
    int lo = hex_digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // For "ab", hi is 10 and lo is 11, which gives 171, or 0xAB.
    login.token.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  // An empty second line passes the loop without a step, so the empty token is caught here.
  if (login.name.empty() || login.token.empty()) return std::nullopt;
  return login;
}

void save(const std::filesystem::path& path, const Remembered& login) {
  auto warn = [&path](const std::string& why) {
    log().warn("couldn't save the login in {}: {}", path.string(), why);
  };
  const std::string text = login.name + "\n" + to_hex(login.token) + "\n";

  // The token is a secret: owner-only, and a link at the path is replaced, never written through.
  const engine::files::WriteOptions options{.make_folders = true, .owner_only = true, .follow_links = false};
  if (const std::error_code error = engine::files::write_whole(path, text, options)) warn(error.message());
}

void forget(const std::filesystem::path& path) {
  // unlink removes a link itself and not its target.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    log().warn("couldn't delete the saved login {}: {}", path.string(), errno_text(errno));
  }
}

}  // namespace client::remember
