#pragma once
// Helpers of the tests: byte strings written as hexadecimal, and identifiers made of one byte.

#include <cstdint>
#include <string_view>

#include "codec/codec.hpp"
#include "game_core/ids.hpp"

namespace game_core::testing {

// "06 40 20" -> {0x06, 0x40, 0x20}; blanks between bytes are optional.
inline codec::Bytes hex(std::string_view text) {
  codec::Bytes out;
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

inline codec::Bytes cat(codec::Bytes a, const codec::Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An identifier whose 16 bytes are all `b`.
template <class Id>
Id id_of(std::uint8_t b) {
  Id id;
  id.bytes.fill(b);
  return id;
}

// The encoding of an identifier whose bytes are all `b`: 0x10 and 16 times b.
inline codec::Bytes id_bytes(std::uint8_t b) {
  codec::Bytes out{0x10};
  out.insert(out.end(), 16, b);
  return out;
}

// Encodes, decodes and compares; true when the value survives unchanged.
template <class T>
bool round_trips(const T& value) {
  const codec::Bytes bytes = codec::encode(value);
  auto decoded = codec::decode_prefix<T>(bytes);
  return decoded && decoded->value == value && decoded->consumed == bytes.size();
}

}  // namespace game_core::testing
