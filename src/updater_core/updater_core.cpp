/*
 * Decides whether a newer release is on offer and whether the bytes fetched for it are the listed
 * ones. read_manifest verifies the signature over the raw bytes first, then checks UTF-8,
 * structure, version and package entries, so the parser never sees unsigned input. update_for
 * takes the resulting Manifest and picks a Package by version and platform. Download hashes the
 * pieces as they arrive, and finish compares length and digest with that Package. One UTF-8
 * decoder serves trimming, file name checks and error quoting. A check that fails in these steps
 * comes back as an UpdateError, whose text() gives the message.
 */
#include "updater_core/updater_core.hpp"

#include <charconv>
#include <mutex>

#include "notation/notation.hpp"

// fields names the members in the order in which both tie overloads return them, so a new member
// has to go into all three at the same place. Both specializations must stand before
// read_manifest, since a template has to be specialized before its first use.
template <>
struct notation::Record<updater_core::Package> {
  static constexpr std::string_view name = "Package";
  static constexpr std::string_view fields = "file, size, sha256";
  static auto tie(updater_core::Package& p) { return std::tie(p.file, p.size, p.sha256); }
  static auto tie(const updater_core::Package& p) { return std::tie(p.file, p.size, p.sha256); }
};

template <>
struct notation::Record<updater_core::Manifest> {
  // A text may open with this name or with a bare parenthesis; another name in front is refused.
  static constexpr std::string_view name = "Manifest";
  static constexpr std::string_view fields = "version, protocol, packages";
  static auto tie(updater_core::Manifest& m) { return std::tie(m.version, m.protocol, m.packages); }
  static auto tie(const updater_core::Manifest& m) {
    return std::tie(m.version, m.protocol, m.packages);
  }
};

namespace updater_core {
namespace {

// this_build parses this text, so it has to keep the form of three numbers with dots. Otherwise
// the build counts as 0.0.0 and nearly any release looks newer.
constexpr std::string_view build_version = "0.1.6";
#ifndef BRYMORAL_RELEASE_KEY
#define BRYMORAL_RELEASE_KEY ""
#endif
constexpr std::string_view built_in_key = BRYMORAL_RELEASE_KEY;

// Threads that arrive together wait until the single initialisation is done. release_key_from,
// read_manifest and the Download constructor call this before they use libsodium, so their callers
// need no set-up step.
void init_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    // sodium_init returns 1 when the library was already initialised, so only a negative result is
    // a failure.
    if (sodium_init() < 0) std::abort();
  });
}

// Decodes one UTF-8 sequence at `at`; the code point and its length, or nothing when invalid.
std::optional<std::pair<char32_t, std::size_t>> decode(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Read before any length check, so `at` must be below text.size(); the callers' loop conditions
  // see to that.
  const unsigned char lead = byte(at);
  if (lead < 0x80) return std::pair{char32_t(lead), std::size_t{1}};
  std::size_t length = 0;
  char32_t point = 0;
  char32_t least = 0;
  // The high bits of the lead byte give the length, its low bits the first part of the code point,
  // and `least` is the smallest code point that needs this length. For C3 A9 the lead leaves 3,
  // and the loop makes 3 << 6 | 0x29 = 0xE9.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, point = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, point = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, point = lead & 0x07, least = 0x10000;
  } else {
    // A continuation byte in lead position, or a byte from 0xF8 up, ends here.
    return std::nullopt;
  }
  if (at + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    point = point << 6 | (byte(at + i) & 0x3F);
  }
  // Refuses overlong forms, surrogates and values past the end of Unicode. C0 AF would give 0x2F,
  // a slash, but that is below 0x80, so a character can't hide in a longer spelling.
  if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
  return std::pair{point, length};
}

// The byte offset of the first invalid UTF-8 sequence.
std::optional<std::size_t> invalid_utf8_at(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = decode(text, at);
    // The offset is that of the sequence's lead byte, even when a later byte of the sequence is
    // the wrong one.
    if (!decoded) return at;
    at += decoded->second;
  }
  return std::nullopt;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Removes Unicode white space at both ends.
std::string_view trim(std::string_view text) {
  while (!text.empty()) {
    const auto decoded = decode(text, 0);
    if (!decoded || !is_white_space(decoded->first)) break;
    text.remove_prefix(decoded->second);
  }
  while (!text.empty()) {
    // Step back over continuation bytes to the start of the last sequence.
    std::size_t start = text.size() - 1;
    // A sequence has at most four bytes, so the walk stops at four even in a long run of stray
    // continuation bytes.
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 &&
           text.size() - start < 4) {
      --start;
    }
    const auto decoded = decode(text, start);
    // The sequence must end exactly at the end of the text. In "a", space, 0x80 the walk back
    // lands on the space, which is one byte long and not two; without this comparison the stray
    // 0x80 would be cut off as if it were white space.
    if (!decoded || start + decoded->second != text.size() || !is_white_space(decoded->first)) break;
    text.remove_suffix(decoded->second);
  }
  return text;
}

// One part of a version: an optional plus, then at least one digit. Leading zeros are accepted, so
// "007" is 7.
std::optional<std::uint32_t> version_number(std::string_view part) {
  if (part.starts_with('+')) part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so value stays below 2^32 before the next multiplication and the
    // 64-bit arithmetic can't overflow, however long the text is.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// Accepts a name only if it can't lead out of a directory: separators of both path styles and the
// drive colon are refused on every platform. The leading dot rule covers "." and ".." as well as
// hidden files.
bool plain_file_name(std::string_view name) {
  if (name.empty() || name.starts_with('.')) return false;
  for (std::size_t at = 0; at < name.size();) {
    const auto decoded = decode(name, at);
    if (!decoded) return false;
    const char32_t c = decoded->first;
    if (c == '/' || c == ':' || c == '\\' || is_control(c)) return false;
    at += decoded->second;
  }
  return true;
}

UpdateError unreadable(std::string reason) {
  return UpdateError{UpdateError::UnreadableManifest{std::move(reason)}};
}

}  // namespace

std::string UpdateError::text() const {
  // The visitor has one overload for each alternative of kind, so a new alternative without a
  // message fails to compile.
  struct Text {
    std::string operator()(const UnreadableSignature&) const { return "the signature isn't readable"; }
    std::string operator()(const NotSigned&) const { return "the release isn't signed by the game's key"; }
    std::string operator()(const UnreadableManifest& e) const {
      return "the release manifest can't be read: " + e.reason;
    }
    std::string operator()(const NotAVersion& e) const { return debug_quoted(e.text) + " isn't a version"; }
    std::string operator()(const WrongSize& e) const {
      return "the download is " + std::to_string(e.got) + " bytes, not " + std::to_string(e.listed);
    }
    std::string operator()(const WrongFile&) const { return "the download isn't the file the release lists"; }
  };
  return std::visit(Text{}, kind);
}

codec::Result<Version, UpdateError> Version::parse(std::string_view text) {
  const auto not_a_version = [&] { return codec::fail(UpdateError{UpdateError::NotAVersion{std::string(text)}}); };
  std::string_view rest = trim(text);
  std::array<std::uint32_t, 3> numbers{};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto dot = rest.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return not_a_version();
    const auto number = version_number(rest.substr(0, dot));
    if (!number) return not_a_version();
    numbers[i] = *number;
    rest = i < 2 ? rest.substr(dot + 1) : std::string_view{};
  }
  return Version{numbers[0], numbers[1], numbers[2]};
}

Version Version::this_build() {
  auto version = parse(build_version);
  return version ? *version : Version{};
}

std::string Version::text() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

std::optional<ReleaseKey> release_key_from(std::string_view text) {
  init_sodium();
  const auto bytes = from_hex<crypto_sign_PUBLICKEYBYTES>(trim(text));
  if (!bytes) return std::nullopt;
  // Hex of the right length isn't enough: libsodium also wants a canonical point of the main
  // subgroup that isn't of small order.
  if (crypto_core_ed25519_is_valid_point(bytes->data()) != 1) return std::nullopt;
  return ReleaseKey{*bytes};
}

std::optional<ReleaseKey> release_key() { return release_key_from(built_in_key); }

codec::Result<Manifest, UpdateError> read_manifest(std::string_view manifest_bytes,
                                                   std::string_view signature_text,
                                                   const ReleaseKey& key) {
  init_sodium();
  const auto signature = from_hex<crypto_sign_BYTES>(trim(signature_text));
  if (!signature) return codec::fail(UpdateError{UpdateError::UnreadableSignature{}});
  // Strict verification: non-canonical S or R and small-order R or keys are refused.
  if (crypto_sign_verify_detached(signature->data(),
                                  reinterpret_cast<const unsigned char*>(manifest_bytes.data()),
                                  manifest_bytes.size(), key.bytes.data()) != 0) {
    return codec::fail(UpdateError{UpdateError::NotSigned{}});
  }

  // Comes before the reader so that the error can name the exact byte.
  if (const auto at = invalid_utf8_at(manifest_bytes)) {
    return codec::fail(unreadable("invalid UTF-8 at byte " + std::to_string(*at)));
  }
  notation::Options options;
  options.nesting_limit = 128;
  auto manifest = notation::read<Manifest>(manifest_bytes, options);
  if (!manifest) return codec::fail(unreadable(manifest.error().text()));

  // Only checks the form; the manifest keeps its version as text, and update_for parses it again.
  if (!Version::parse(manifest->version)) {
    return codec::fail(UpdateError{UpdateError::NotAVersion{manifest->version}});
  }
  // Checks the entries of all platforms, so one bad entry rejects the whole manifest even on a
  // platform that wouldn't use it.
  for (const auto& [platform, package] : manifest->packages) {
    if (!plain_file_name(package.file)) {
      return codec::fail(unreadable(platform + "'s file " + debug_quoted(package.file) +
                                    " isn't a plain file name"));
    }
    if (!from_hex<32>(package.sha256)) {
      return codec::fail(unreadable(platform + "'s sha256 isn't 64 hex characters"));
    }
  }
  return std::move(manifest).value();
}

codec::Result<const Package*, UpdateError> update_for(const Manifest& manifest, const Version& build,
                                                      std::string_view platform) {
  auto version = Version::parse(manifest.version);
  if (!version) return codec::fail(UpdateError{UpdateError::NotAVersion{manifest.version}});
  // An equal version counts as nothing new, so a build never updates to itself. A null pointer is
  // a success here, unlike the error above.
  if (*version <= build) return static_cast<const Package*>(nullptr);
  const auto found = manifest.packages.find(std::string(platform));
  if (found == manifest.packages.end()) return static_cast<const Package*>(nullptr);
  // Points into the caller's manifest, which must outlive the pointer and keep this entry.
  return &found->second;
}

std::string helper_file_name() {
#ifdef _WIN32
  return "talveri-updater.exe";
#else
  return "talveri-updater";
#endif
}

// Writes the high half of each byte first, in lower case; Download::finish relies on the lower
// case.
std::string to_hex(std::span<const unsigned char> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 0x0F];
  }
  return text;
}

std::string debug_quoted(std::string_view text) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = decode(text, at);
    if (!decoded) {
      // Shows one undecodable byte as two hex digits and moves on by one byte, so decoding picks
      // up again at the next.
      out += "\\x";
      out += digits[static_cast<unsigned char>(text[at]) >> 4];
      out += digits[static_cast<unsigned char>(text[at]) & 0x0F];
      ++at;
      continue;
    }
    const char32_t c = decoded->first;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (is_control(c)) {
          char hex[8];
          const auto end = std::to_chars(hex, hex + sizeof hex, static_cast<unsigned>(c), 16).ptr;
          out += "\\u{" + std::string(hex, end) + "}";
        } else {
          out.append(text.substr(at, decoded->second));
        }
    }
    at += decoded->second;
  }
  return out + "\"";
}

Download::Download() {
  init_sodium();
  crypto_hash_sha256_init(&hasher_);
}

// Hash and count advance together, so the result depends on the bytes and their order, not on how
// they were split into pieces.
void Download::add(std::span<const unsigned char> bytes) {
  crypto_hash_sha256_update(&hasher_, bytes.data(), bytes.size());
  got_ += bytes.size();
}

void Download::add(std::string_view bytes) {
  add(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

// Callable only on an rvalue because finalising uses up the hash state; the object isn't for
// further use afterwards.
codec::Status<UpdateError> Download::finish(const Package& package) && {
  // The cheap length check goes first, so a truncated download is reported by its size and not as
  // a different file.
  if (got_ != package.size) return codec::fail(UpdateError{UpdateError::WrongSize{package.size, got_}});
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256_final(&hasher_, digest.data());
  const std::string text = to_hex(digest);
  const std::string& listed = package.sha256;
  // Equal lengths are settled before the loop, which indexes both texts by the same i.
  bool same = listed.size() == text.size();
  for (std::size_t i = 0; same && i < text.size(); ++i) {
    // Only the listed digest needs lowering, since to_hex already writes lower case.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    same = lower(listed[i]) == text[i];
  }
  if (!same) return codec::fail(UpdateError{UpdateError::WrongFile{}});
  return codec::Ok{};
}

}  // namespace updater_core
