#pragma once
// Release manifest, versions and the checks of a downloaded release. Pure: no network, disk or
// clock.

#include <sodium.h>

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "codec/result.hpp"

namespace updater_core {

// The platform key of this build in a manifest's packages.
#if defined(__APPLE__)
inline constexpr std::string_view platform_key = "macos";
#else
inline constexpr std::string_view platform_key = "linux";
#endif

// One downloadable archive.
struct Package {
  std::string file;
  std::uint64_t size = 0;
  std::string sha256;  // 64 hexadecimal characters, either case
  bool operator==(const Package&) const = default;
};

// The content of manifest.ron.
struct Manifest {
  std::string version;
  std::uint16_t protocol = 0;
  std::map<std::string, Package> packages;
  bool operator==(const Manifest&) const = default;
};

// GCC 12 at -O2 takes the string of one alternative for uninitialised while another one is
// moved into a Result.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
struct UpdateError {
  struct UnreadableSignature {
    bool operator==(const UnreadableSignature&) const = default;
  };
  struct NotSigned {
    bool operator==(const NotSigned&) const = default;
  };
  struct UnreadableManifest {
    std::string reason;
    bool operator==(const UnreadableManifest&) const = default;
  };
  struct NotAVersion {
    std::string text;
    bool operator==(const NotAVersion&) const = default;
  };
  struct WrongSize {
    std::uint64_t listed = 0;
    std::uint64_t got = 0;
    bool operator==(const WrongSize&) const = default;
  };
  struct WrongFile {
    bool operator==(const WrongFile&) const = default;
  };

  std::variant<UnreadableSignature, NotSigned, UnreadableManifest, NotAVersion, WrongSize, WrongFile>
      kind;

  // The text the player sees.
  std::string text() const;
  bool operator==(const UpdateError&) const = default;
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

struct Version {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;

  // "1.2.3", white space around the whole text ignored, a "+" before a number allowed.
  static codec::Result<Version, UpdateError> parse(std::string_view text);
  static Version this_build();
  std::string text() const;

  auto operator<=>(const Version&) const = default;
};

// An Ed25519 public key that decodes to a curve point.
struct ReleaseKey {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> bytes{};
  bool operator==(const ReleaseKey&) const = default;
};

// The key built into this program; nothing when the built-in text is empty or not a key.
std::optional<ReleaseKey> release_key();
// The same rules for any key text.
std::optional<ReleaseKey> release_key_from(std::string_view text);

// Checks the signature over the manifest's bytes, then reads and checks the manifest.
codec::Result<Manifest, UpdateError> read_manifest(std::string_view manifest_bytes,
                                                   std::string_view signature_text,
                                                   const ReleaseKey& key);

// The package to install, or nullptr when the manifest holds nothing newer for this platform.
codec::Result<const Package*, UpdateError> update_for(const Manifest& manifest, const Version& build,
                                                      std::string_view platform);

// The installer program's file name.
std::string helper_file_name();

// Exactly 2N hexadecimal characters, either case, to N bytes.
template <std::size_t N>
std::optional<std::array<unsigned char, N>> from_hex(std::string_view text);
std::string to_hex(std::span<const unsigned char> bytes);

// A text in double quotes with backslash escapes.
std::string debug_quoted(std::string_view text);

// The running check of one download: its length and SHA-256.
class Download {
 public:
  Download();
  void add(std::span<const unsigned char> bytes);
  void add(std::string_view bytes);
  std::uint64_t got() const { return got_; }
  // Whether the bytes added are exactly the listed file.
  codec::Status<UpdateError> finish(const Package& package) &&;

 private:
  crypto_hash_sha256_state hasher_;
  std::uint64_t got_ = 0;
};

template <std::size_t N>
std::optional<std::array<unsigned char, N>> from_hex(std::string_view text) {
  if (text.size() != 2 * N) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::array<unsigned char, N> bytes{};
  for (std::size_t i = 0; i < N; ++i) {
    const int high = digit(text[2 * i]);
    const int low = digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<unsigned char>(high << 4 | low);
  }
  return bytes;
}

}  // namespace updater_core
