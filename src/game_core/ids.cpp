/*
 * Turns UUID bytes into text and moves them through the codec, taking each byte's high half first
 * when writing digits.
 */
#include "game_core/ids.hpp"

namespace game_core::ids {

namespace {
constexpr char kHex[] = "0123456789abcdef";
}

std::string text_form(const UuidBytes& bytes) {
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens go before bytes 4, 6, 8 and 10: 32 digits and 4 hyphens fill the 36 reserved
    // characters.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0x0F]);
  }
  return out;
}

std::string short_form(const UuidBytes& bytes) {
  std::string out;
  out.reserve(8);
  for (std::size_t i = 0; i < 4; ++i) {
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0x0F]);
  }
  return out;
}

void write_uuid(codec::Writer& w, const UuidBytes& bytes) {
  w.byte(0x10);
  w.raw(bytes.data(), bytes.size());
}

bool read_uuid(codec::Reader& r, UuidBytes& bytes) {
  std::size_t n;
  if (!r.count(n)) return false;
  codec::ByteView data;
  if (!r.take(n, data)) return false;
  // `bytes` is written only after this check, so a failed read leaves it as it was.
  if (n != bytes.size()) return r.fail(codec::ErrorKind::Invalid);
  std::copy(data.begin(), data.end(), bytes.begin());
  return true;
}

}  // namespace game_core::ids
