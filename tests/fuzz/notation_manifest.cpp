// The release manifest, signed, as the self-update reads it: a manifest that reads has a
// version, plain file names and SHA-256 texts, and the same manifest written out as notation
// reads back equal; a refusal is an unreadable-manifest or not-a-version error.

#include "codec/codec.hpp"
#include "fuzz.hpp"
#include "notation/notation.hpp"
#include "signing.hpp"

namespace {

using updater_core::Manifest;
using updater_core::UpdateError;

// The manifest in the publisher's notation, written field by field.
std::string manifest_text(const Manifest& m) {
  std::string text = "(version:" + notation::write(m.version).value() +
                     ",protocol:" + std::to_string(m.protocol) + ",packages:{";
  for (const auto& [platform, package] : m.packages) {
    text += notation::write(platform).value() + ":(file:" + notation::write(package.file).value() +
            ",size:" + std::to_string(package.size) + ",sha256:" + notation::write(package.sha256).value() +
            "),";
  }
  return text + "})";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text({data, size});
  const auto& signer = fuzz::signer();
  auto manifest = updater_core::read_manifest(text, signer.sign(text), signer.key);
  if (!manifest) {
    const auto& kind = manifest.error().kind;
    FUZZ_CHECK(std::holds_alternative<UpdateError::UnreadableManifest>(kind) ||
               std::holds_alternative<UpdateError::NotAVersion>(kind));
    FUZZ_CHECK(codec::valid_utf8(manifest.error().text()));
    return 0;
  }
  FUZZ_CHECK(codec::valid_utf8(text));
  FUZZ_CHECK(updater_core::Version::parse(manifest->version).has_value());
  for (const auto& [platform, package] : manifest->packages) {
    FUZZ_CHECK(!package.file.empty() && package.file.find('/') == std::string::npos &&
               package.file != "." && package.file != "..");
    FUZZ_CHECK(updater_core::from_hex<32>(package.sha256).has_value());
  }

  const std::string again_text = manifest_text(*manifest);
  auto again = updater_core::read_manifest(again_text, signer.sign(again_text), signer.key);
  FUZZ_CHECK(again && *again == *manifest);
  // The same bytes under another signature are refused.
  std::string forged = signer.sign(text);
  forged[0] = forged[0] == '0' ? '1' : '0';
  auto refused = updater_core::read_manifest(text, forged, signer.key);
  FUZZ_CHECK(!refused && std::holds_alternative<UpdateError::NotSigned>(refused.error().kind));
  return 0;
}
