#pragma once
// A release key of the fuzz targets' own, so that manifests they make up pass the signature
// check and reach the manifest reader.

#include <sodium.h>

#include <array>
#include <string>
#include <string_view>

#include "updater_core/updater_core.hpp"

namespace fuzz {

struct Signer {
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret{};
  updater_core::ReleaseKey key;

  Signer() {
    if (sodium_init() < 0) std::abort();
    std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
    seed.fill(0x5A);
    crypto_sign_seed_keypair(key.bytes.data(), secret.data(), seed.data());
  }

  // The signature over the bytes as the release site publishes it: hexadecimal text.
  std::string sign(std::string_view bytes) const {
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(bytes.data()),
                         bytes.size(), secret.data());
    return updater_core::to_hex(signature);
  }
};

inline const Signer& signer() {
  static const Signer s;
  return s;
}

}  // namespace fuzz
