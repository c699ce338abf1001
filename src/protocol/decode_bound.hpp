#pragma once
// The most heap a decode of a message, a batch or a map package holds at once: this much per
// input byte, plus a fixed allowance. A list reserves at most one element per input byte left,
// so the largest element type bounds it. The random decoding tests and the fuzz targets hold
// every decode to it.

#include <cstdint>

namespace protocol {

inline constexpr std::int64_t kDecodeBytesPerInputByte = 2048;
inline constexpr std::int64_t kDecodeAllowance = 64 * 1024;

}  // namespace protocol
