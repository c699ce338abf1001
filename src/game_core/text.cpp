#include "game_core/text.hpp"

#include <array>
#include <utility>

namespace game_core::text {

namespace {

// The code points with the Unicode White_Space property, as inclusive ranges.
constexpr std::array<std::pair<char32_t, char32_t>, 10> kWhiteSpace = {{
    {0x0009, 0x000D},
    {0x0020, 0x0020},
    {0x0085, 0x0085},
    {0x00A0, 0x00A0},
    {0x1680, 0x1680},
    {0x2000, 0x200A},
    {0x2028, 0x2029},
    {0x202F, 0x202F},
    {0x205F, 0x205F},
    {0x3000, 0x3000},
}};

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes the sequence that starts at `begin` and is `size` bytes long; bad bytes give U+FFFD,
// which is not white space.
char32_t decode_at(std::string_view s, std::size_t begin, std::size_t size) {
  const auto lead = static_cast<unsigned char>(s[begin]);
  char32_t c;
  std::size_t need;
  if (lead < 0x80) {
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    c = lead & 0x1F;
    need = 2;
  } else if ((lead & 0xF0) == 0xE0) {
    c = lead & 0x0F;
    need = 3;
  } else if ((lead & 0xF8) == 0xF0) {
    c = lead & 0x07;
    need = 4;
  } else {
    return 0xFFFD;
  }
  if (size != need) return 0xFFFD;
  for (std::size_t i = 1; i < need; ++i) {
    c = (c << 6) | (static_cast<unsigned char>(s[begin + i]) & 0x3F);
  }
  return c;
}

// The length of the sequence starting at `begin`: its lead byte and the continuation bytes.
std::size_t sequence_length(std::string_view s, std::size_t begin) {
  std::size_t end = begin + 1;
  while (end < s.size() && end - begin < 4 && is_continuation(static_cast<unsigned char>(s[end]))) {
    ++end;
  }
  return end - begin;
}

}  // namespace

std::size_t count_chars(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8) {
    if (!is_continuation(static_cast<unsigned char>(c))) ++n;
  }
  return n;
}

bool is_white_space(char32_t c) {
  for (const auto& [lo, hi] : kWhiteSpace) {
    if (c >= lo && c <= hi) return true;
  }
  return false;
}

std::string_view trim(std::string_view utf8) {
  std::size_t begin = 0;
  while (begin < utf8.size()) {
    const std::size_t len = sequence_length(utf8, begin);
    if (!is_white_space(decode_at(utf8, begin, len))) break;
    begin += len;
  }
  std::size_t end = utf8.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 && is_continuation(static_cast<unsigned char>(utf8[start]))) {
      --start;
    }
    if (!is_white_space(decode_at(utf8, start, end - start))) break;
    end = start;
  }
  return utf8.substr(begin, end - begin);
}

}  // namespace game_core::text
