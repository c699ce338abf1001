#pragma once
// Shared by the targets of the binary decoders: a decode held to the decoding bound of its
// input's length, and the copies and moves of what it gave.

#include <optional>
#include <utility>

#include "codec/codec.hpp"
#include "fuzz.hpp"
#include "protocol/decode_bound.hpp"

namespace fuzz {

// decode(input), whose heap peak stays within the bound of protocol/decode_bound.hpp.
template <class Decode>
auto decode_bounded(Decode&& decode, codec::ByteView input) {
  std::optional<decltype(decode(input))> result;
  const auto peak = peak_heap([&] { result.emplace(decode(input)); });
  FUZZ_CHECK(peak <= protocol::kDecodeBytesPerInputByte * static_cast<std::int64_t>(input.size()) +
                         protocol::kDecodeAllowance);
  return std::move(*result);
}

// A copy, a move of the copy and a moved-from value assigned again all equal the value.
template <class T>
void check_copies(const T& value) {
  T copy = value;
  FUZZ_CHECK(copy == value);
  T moved = std::move(copy);
  FUZZ_CHECK(moved == value);
  copy = moved;
  FUZZ_CHECK(copy == value);
}

}  // namespace fuzz
