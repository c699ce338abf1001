/*
 * Reads small settings files leniently: read_text takes the whole file or nothing, and
 * for_each_entry cuts the text into lines and hands out trimmed names and values. The pieces are
 * views into the caller's text, so they last only as long as it does.
 */
#include "client/shell/player_file.hpp"

#include <array>

#include "client/shell/whole_file.hpp"
#include "codec/codec.hpp"

namespace client::player_file {

namespace {

// The length of the white-space character at the front of `s`, or 0.
std::size_t space_at_front(std::string_view s) {
  // Each entry is the character's UTF-8 form, so its size is 2 bytes for the first two and 3 for
  // the rest.
  static constexpr std::array<std::string_view, 19> kWide = {
      "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
      "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029",
      "\u202F", "\u205F", "\u3000"};
  if (s.empty()) return 0;
  unsigned char c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  for (auto w : kWide) {
    if (s.starts_with(w)) return w.size();
  }
  return 0;
}

}  // namespace

std::string_view trim(std::string_view text) {
  while (std::size_t n = space_at_front(text)) text.remove_prefix(n);
  while (!text.empty()) {
    // Step back to the first byte of the last character.
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::string_view last = text.substr(start);
    // Comparing the whole last character keeps a trailing byte such as 0xA0 from being taken for a
    // space when it belongs to a letter.
    if (space_at_front(last) != last.size()) break;
    text.remove_suffix(last.size());
  }
  return text;
}

std::optional<std::string> read_text(const std::filesystem::path& path) {
  auto text = whole_file::read(path, whole_file::kTextLimit);
  if (!text || !codec::valid_utf8(*text)) return std::nullopt;
  return std::move(*text);
}

void for_each_entry(std::string_view text,
                    const std::function<void(std::string_view, std::string_view)>& entry) {
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    // Without a newline `nl` is npos and substr takes all the rest, so the last line needs no line
    // end.
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    entry(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
  }
}

}  // namespace client::player_file
