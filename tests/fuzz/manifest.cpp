// The self-update's checks on what the release site sends: the signature text and the key
// text, the version rules, and the choice of the package to install. The input is the
// manifest, the signature text, a key text, a build version and a platform, cut at zero bytes.

#include <sodium.h>

#include <cctype>

#include "codec/codec.hpp"
#include "fuzz.hpp"
#include "signing.hpp"

namespace {

using updater_core::UpdateError;
using updater_core::Version;

void check_version(std::string_view text) {
  auto version = Version::parse(text);
  if (!version) {
    const auto* error = std::get_if<UpdateError::NotAVersion>(&version.error().kind);
    FUZZ_CHECK(error != nullptr && error->text == text);
    FUZZ_CHECK(codec::valid_utf8(version.error().text()));
    return;
  }
  auto again = Version::parse(version->text());
  FUZZ_CHECK(again && *again == *version);
  auto spaced = Version::parse(" " + version->text() + "\n");
  FUZZ_CHECK(spaced && *spaced == *version);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::split(fuzz::text({data, size}), '\0');
  const auto part = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string_view{}; };
  const std::string_view manifest_bytes = part(0), signature = part(1), key_text = part(2),
                         build_text = part(3), platform = part(4);
  const auto& signer = fuzz::signer();

  if (auto key = updater_core::release_key_from(key_text)) {
    FUZZ_CHECK(crypto_core_ed25519_is_valid_point(key->bytes.data()) == 1);
    FUZZ_CHECK(updater_core::release_key_from(updater_core::to_hex(key->bytes)) == key);
  }

  // Under the game's key, a manifest reads only with a signature that verifies.
  auto signed_by_text = updater_core::read_manifest(manifest_bytes, signature, signer.key);
  if (signed_by_text) {
    // The hexadecimal text may stand between white space, which need not be ASCII.
    std::string_view hex = signature;
    while (!hex.empty() && std::isspace(static_cast<unsigned char>(hex.front()))) hex.remove_prefix(1);
    while (!hex.empty() && std::isspace(static_cast<unsigned char>(hex.back()))) hex.remove_suffix(1);
    auto bytes = updater_core::from_hex<crypto_sign_BYTES>(hex);
    FUZZ_CHECK(!bytes || crypto_sign_verify_detached(
                              bytes->data(), reinterpret_cast<const unsigned char*>(manifest_bytes.data()),
                              manifest_bytes.size(), signer.key.bytes.data()) == 0);
  } else {
    FUZZ_CHECK(codec::valid_utf8(signed_by_text.error().text()));
  }

  check_version(build_text);
  auto manifest = updater_core::read_manifest(manifest_bytes, signer.sign(manifest_bytes), signer.key);
  auto build = Version::parse(build_text);
  if (!manifest || !build) return 0;
  check_version(manifest->version);

  auto chosen = updater_core::update_for(*manifest, *build, platform);
  FUZZ_CHECK(chosen.has_value());  // a manifest that read has a version
  const auto offered = Version::parse(manifest->version).value();
  const auto listed = manifest->packages.find(std::string(platform));
  if (*chosen == nullptr) {
    FUZZ_CHECK(offered <= *build || listed == manifest->packages.end());
  } else {
    FUZZ_CHECK(offered > *build && listed != manifest->packages.end() && *chosen == &listed->second);
  }
  return 0;
}
