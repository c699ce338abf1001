/*
 * Words the decoding errors, encodes single code points as UTF-8 and checks whole strings for it.
 * The generic reader in codec.hpp runs valid_utf8 on a string's bytes before assigning them, so a
 * refused string leaves the output as it was.
 */
#include "codec/codec.hpp"

namespace codec {

std::string_view Error::text() const {
  switch (kind) {
    case ErrorKind::UnexpectedEnd: return "Hit the end of buffer, expected more data";
    case ErrorKind::BadVarint: return "Variable-length integer did not terminate within its width";
    case ErrorKind::BadBool: return "Found a bool that wasn't 0 or 1";
    case ErrorKind::BadUtf8: return "Tried to parse invalid utf-8";
    case ErrorKind::BadOption: return "Found an Option discriminant that wasn't 0 or 1";
    case ErrorKind::Invalid: break;
  }
  // Invalid breaks out to here, so a kind outside the enumeration also gets a text.
  return "Decoding failed: the bytes do not form a value of the expected type";
}

// The caller must pass a scalar value, as nothing is checked here. U+20AC takes the three-byte
// branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    // Fast path over ASCII, eight bytes at a time.
    while (end - p >= 8) {
      std::uint64_t chunk;
      __builtin_memcpy(&chunk, p, 8);
      // A set high bit marks a non-ASCII byte; p stays at the chunk's start and the code below
      // steps up to that byte.
      if (chunk & 0x8080808080808080ULL) break;
      p += 8;
    }
    // The fast path may have consumed the text exactly, as with 16 ASCII bytes, leaving no byte to
    // read.
    if (p >= end) break;
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // C0 and C1 could only start overlong forms, and 80 to BF are continuation bytes, so all of
    // these are refused.
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      if (c == 0xE0) lo = 0xA0;          // no overlong forms
      if (c == 0xED) hi = 0x9F;          // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      if (c == 0xF0) lo = 0x90;          // no overlong forms
      if (c == 0xF4) hi = 0x8F;          // at most U+10FFFF
    } else {
      return false;
    }
    // A sequence cut off by the end fails here, before its later bytes are read.
    if (static_cast<std::size_t>(end - p) < n) return false;
    if (p[1] < lo || p[1] > hi) return false;
    for (std::size_t i = 2; i < n; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
    }
    p += n;
  }
  return true;
}

}  // namespace codec
