/*
 * Counts, trims and lower-cases UTF-8 text without a locale. Two decoders serve it: trimming uses
 * a lenient one that turns a malformed sequence into U+FFFD, while lower-casing uses a strict one,
 * so that the bytes it rejects can be copied through unchanged. Lower-casing first splits the text
 * into pieces, because the sigma rule looks at neighbours on both sides, and then maps each piece
 * through tables searched by bisection, which therefore must stay sorted.
 */
#include "game_core/text.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "codec/codec.hpp"

namespace game_core::text {

namespace {

#include "lower_table.inc"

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

// Continuation bytes have the form 10xxxxxx, so the top two bits decide: 0xA9 gives 0x80, while
// 0x41 gives 0x40 and 0xC3 gives 0xC0.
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
  // The length found by the caller must match what the lead byte announces; a cut-off or overlong
  // run becomes U+FFFD and so stops a trim.
  if (size != need) return 0xFFFD;
  for (std::size_t i = 1; i < need; ++i) {
    // Each continuation byte adds six bits: E3 80 80 starts as 3, becomes 0xC0 and ends as 0x3000,
    // the ideographic space.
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

// The ranges must be sorted and disjoint: the search finds the first range that starts past c, so
// only the one before it can hold c. The begin check covers an empty table and a c below the first
// range.
bool in_ranges(std::span<const std::pair<char32_t, char32_t>> ranges, char32_t c) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                             [](char32_t v, const std::pair<char32_t, char32_t>& r) { return v < r.first; });
  return it != ranges.begin() && c <= std::prev(it)->second;
}

// One piece of the text: a code point, or a byte that is not part of valid UTF-8.
struct Piece {
  // `code` counts only when `valid` is true, `byte` only when it is false.
  char32_t code = 0;
  bool valid = true;
  unsigned char byte = 0;
};

// A valid sequence at `at`: its code point and length (no overlong forms, no surrogates).
std::optional<std::pair<char32_t, std::size_t>> decode_valid(std::string_view s, std::size_t at) {
  const auto lead = static_cast<unsigned char>(s[at]);
  if (lead < 0x80) return std::pair<char32_t, std::size_t>{lead, 1};
  std::size_t need;
  char32_t c;
  char32_t least;
  // C0 and C1 could only start overlong forms of ASCII, so two-byte leads begin at C2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    need = 3, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4, c = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (at + need > s.size()) return std::nullopt;
  for (std::size_t i = 1; i < need; ++i) {
    const auto b = static_cast<unsigned char>(s[at + i]);
    if (!is_continuation(b)) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  // `least` catches the longer overlong forms: E0 80 80 decodes to 0, which is below 0x800.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return std::pair<char32_t, std::size_t>{c, need};
}

bool cased(const Piece& p) { return p.valid && in_ranges(kCased, p.code); }
bool case_ignorable(const Piece& p) { return p.valid && in_ranges(kCaseIgnorable, p.code); }

// Final_Sigma: a cased letter before (past case-ignorables), none after.
bool final_sigma(const std::vector<Piece>& pieces, std::size_t at) {
  std::size_t i = at;
  bool before = false;
  // The first piece that is not case-ignorable decides. An invalid byte is neither ignorable nor
  // cased, so it ends the scan as a non-letter.
  while (i > 0) {
    --i;
    if (case_ignorable(pieces[i])) continue;
    before = cased(pieces[i]);
    break;
  }
  if (!before) return false;
  for (std::size_t j = at + 1; j < pieces.size(); ++j) {
    if (case_ignorable(pieces[j])) continue;
    return !cased(pieces[j]);
  }
  return true;
}

}  // namespace

std::string lower(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    for (char c : utf8) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    return out;
  }
  std::vector<Piece> pieces;
  pieces.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    if (auto d = decode_valid(utf8, at)) {
      pieces.push_back({d->first, true, 0});
      at += d->second;
    } else {
      // Only one byte is consumed, so a valid sequence right after a bad byte is still recognised.
      pieces.push_back({0, false, static_cast<unsigned char>(utf8[at])});
      ++at;
    }
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    if (!p.valid) {
      out += static_cast<char>(p.byte);
      continue;
    }
    // Capital sigma is handled before the tables because its result depends on the neighbouring
    // pieces, not on the code point alone.
    if (p.code == 0x03A3) {
      codec::append_utf8(out, final_sigma(pieces, i) ? 0x03C2 : 0x03C3);
      continue;
    }
    auto multi = std::lower_bound(std::begin(kLowerMulti), std::end(kLowerMulti), p.code,
                                  [](const LowerMulti& m, char32_t c) { return m.code < c; });
    if (multi != std::end(kLowerMulti) && multi->code == p.code) {
      // Zeros in `to` are unused places of a shorter mapping and add nothing to the output.
      for (char32_t c : multi->to)
        if (c) codec::append_utf8(out, c);
      continue;
    }
    auto single = std::lower_bound(std::begin(kLowerSingle), std::end(kLowerSingle), p.code,
                                   [](const std::pair<char32_t, char32_t>& m, char32_t c) { return m.first < c; });
    codec::append_utf8(out, single != std::end(kLowerSingle) && single->first == p.code ? single->second : p.code);
  }
  return out;
}

std::string_view unicode_version() { return kUnicodeVersion; }

// A stray continuation byte adds nothing to the count, while any other invalid byte counts as one
// character.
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
    // Steps back over at most three continuation bytes to reach the lead byte, and never past
    // `begin`, so the part already examined from the front is not read again.
    while (start > begin && end - start < 4 && is_continuation(static_cast<unsigned char>(utf8[start]))) {
      --start;
    }
    if (!is_white_space(decode_at(utf8, start, end - start))) break;
    end = start;
  }
  return utf8.substr(begin, end - begin);
}

}  // namespace game_core::text
