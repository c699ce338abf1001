/*
 * Tests the updater's rules from the smallest part up: hex, versions and keys, then signed
 * manifests, the choice of a package and the check of a download. Signer makes a fresh key pair
 * and signs the texts that manifest_text or the tests build, so manifests pass through the same
 * read_manifest path as real ones. Most tests walk a table of cases and compare the message from
 * error_text, which ties the wording of UpdateError::text to the expectations here.
 */
#include "updater_core/updater_core.hpp"

#include <gtest/gtest.h>

namespace {

using namespace updater_core;

// A key pair made for the test run.
struct Signer {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};
  Signer() {
    // Has to come before the key pair is made, since libsodium must be initialised before use and
    // no library function of the updater has run yet.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk.data(), sk.data());
  }
  // Takes the detour through hex text so that the key passes the checks of release_key_from. The
  // result is dereferenced unchecked, which holds because a generated key is a valid point.
  ReleaseKey key() const { return *release_key_from(to_hex(pk)); }
  // Returns the detached signature as 128 hex characters, the form read_manifest expects.
  std::string sign(std::string_view message) const {
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), sk.data());
    return to_hex(signature);
  }
};

// Works for any result type with an UpdateError; success becomes "(ok)", so one string comparison
// covers both outcomes.
std::string error_text(const auto& result) { return result ? std::string("(ok)") : result.error().text(); }

// The SHA-256 of the three bytes "abc", which is why the packages here list a size of 3.
const std::string digest_of_abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// An empty packages argument stands for the default pair of entries, so a manifest without
// packages has to be written out by hand.
std::string manifest_text(std::string version = "0.2.0", std::string packages = "") {
  if (packages.empty()) {
    // One entry is a bare record and the other carries the Package name, so both spellings are
    // read.
    packages = R"("macos": (file: "game-mac.tar.gz", size: 3, sha256: ")" + digest_of_abc +
               R"("), "linux": Package(file: "game-linux.tar.gz", size: 3, sha256: ")" + digest_of_abc +
               "\"),";
  }
  return "Manifest(\n  version: \"" + version + "\",\n  protocol: 36,\n  packages: {" + packages + "},\n)\n";
}

TEST(Hex, ReadsExactlyTwoCharactersPerByte) {
  EXPECT_EQ(from_hex<2>("0aFf"), (std::array<unsigned char, 2>{0x0a, 0xff}));
  // Wrong lengths come first, then texts of four bytes with a character that isn't hex. The last
  // one has two digits and the two bytes of one accented letter, so it passes the length check and
  // fails on the digits.
  for (const char* bad : {"0af", "0aFf0", "0g00", "0a f", "", "0a\xc3\xa9"}) {
    EXPECT_EQ(from_hex<2>(bad), std::nullopt) << bad;
  }
  const std::array<unsigned char, 3> bytes{0x00, 0x7f, 0xab};
  EXPECT_EQ(to_hex(bytes), "007fab");
}

TEST(Version, ParsesAndOrdersByNumbers) {
  struct Case {
    const char* text;
    std::optional<Version> version;
  };
  // 4294967295 is the largest value a part can hold and 4294967296 the first that is refused.
  // White space is dropped only around the whole text, so "1. 2.3" fails, and a plus needs a digit
  // after it.
  const std::vector<Case> cases = {
      {"0.1.6", Version{0, 1, 6}},
      {"  1.2.3\n", Version{1, 2, 3}},
      {"\xe3\x80\x80" "1.2.3" "\xc2\xa0", Version{1, 2, 3}},  // Unicode white space at the ends
      {"+1.+2.+3", Version{1, 2, 3}},
      {"007.0.4294967295", Version{7, 0, 4294967295u}},
      {"1.2", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"1..3", std::nullopt},
      {"1.2.", std::nullopt},
      {"1.-2.3", std::nullopt},
      {"1.2.3a", std::nullopt},
      {"1. 2.3", std::nullopt},
      {"1.2.4294967296", std::nullopt},
      {"1.+.3", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto parsed = Version::parse(c.text);
    if (c.version) {
      ASSERT_TRUE(parsed) << c.text;
      EXPECT_EQ(*parsed, *c.version) << c.text;
    } else {
      EXPECT_EQ(error_text(parsed), debug_quoted(c.text) + " isn't a version") << c.text;
    }
  }
  // The message quotes the text as it was given, outer spaces included, with the tab escaped.
  EXPECT_EQ(error_text(Version::parse(" 1\t.2 ")), "\" 1\\t.2 \" isn't a version");
  // As text "0.1.10" would sort before "0.1.6"; compared as numbers, 10 is above 6.
  EXPECT_LT((Version{0, 1, 6}), (Version{0, 1, 10}));
  EXPECT_LT((Version{0, 9, 9}), (Version{1, 0, 0}));
  // Pins build_version, so a new version number has to be entered here too.
  EXPECT_EQ(Version::this_build(), (Version{0, 1, 6}));
  EXPECT_EQ(Version::this_build().text(), "0.1.6");
}

TEST(ReleaseKey, NeedsSixtyFourHexCharactersOfACurvePoint) {
  const Signer signer;
  EXPECT_EQ(release_key_from(" " + to_hex(signer.pk) + "\n")->bytes, signer.pk);
  EXPECT_EQ(release_key_from(""), std::nullopt);
  // Without its first character the key has 63 characters, one short of 32 bytes.
  EXPECT_EQ(release_key_from(to_hex(signer.pk).substr(1)), std::nullopt);
  // y = 2 is not the y coordinate of any curve point.
  EXPECT_EQ(release_key_from("02" + std::string(62, '0')), std::nullopt);
  // The build's own key is empty unless the build was given one.
  if (std::string_view(BRYMORAL_RELEASE_KEY_FOR_TESTS).empty()) {
    EXPECT_EQ(release_key(), std::nullopt);
  }
}

// Tells two failures apart: a signature that can't be decoded is unreadable, while one that
// decodes but doesn't match gives the not signed message.
TEST(Signature, OnlyTheExactSignedBytesVerify) {
  const Signer signer;
  const std::string manifest = manifest_text();
  const std::string signature = signer.sign(manifest);

  EXPECT_TRUE(read_manifest(manifest, signature, signer.key()));
  // White space around the signature is trimmed, so a signature file may end in a line break.
  EXPECT_TRUE(read_manifest(manifest, "  " + signature + "\r\n", signer.key()));

  const std::string unreadable = "the signature isn't readable";
  const std::string not_signed = "the release isn't signed by the game's key";
  EXPECT_EQ(error_text(read_manifest(manifest, signature.substr(1), signer.key())), unreadable);
  EXPECT_EQ(error_text(read_manifest(manifest, signature + "0", signer.key())), unreadable);
  EXPECT_EQ(error_text(read_manifest(manifest, "g" + signature.substr(1), signer.key())), unreadable);
  EXPECT_EQ(error_text(read_manifest(manifest, "", signer.key())), unreadable);

  // Steps by two characters to alter each of the 64 signature bytes once.
  for (std::size_t i = 0; i < signature.size(); i += 2) {
    std::string changed = signature;
    // The replacement is another hex digit and differs from the old one, so the text still decodes
    // and the failure comes from the verification.
    changed[i] = changed[i] == '0' ? '1' : '0';
    EXPECT_EQ(error_text(read_manifest(manifest, changed, signer.key())), not_signed) << "signature byte " << i / 2;
  }
  for (std::size_t i = 0; i < manifest.size(); ++i) {
    std::string changed = manifest;
    // Flips the lowest bit of one byte. Some of these changes also break the syntax, yet the
    // signature error is the one reported because it is checked first.
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    EXPECT_EQ(error_text(read_manifest(changed, signature, signer.key())), not_signed) << "manifest byte " << i;
  }
  EXPECT_EQ(error_text(read_manifest(manifest.substr(0, manifest.size() - 1), signature, signer.key())), not_signed);
  EXPECT_EQ(error_text(read_manifest(manifest + "\n", signature, signer.key())), not_signed);
  // A second Signer has its own random key pair, so the right signature fails under a wrong key.
  EXPECT_EQ(error_text(read_manifest(manifest, signature, Signer().key())), not_signed);
}

TEST(Signature, SmallOrderForgeriesAreRefused) {
  // The identity as key and as R with S = 0 would verify any message under a lax verifier.
  std::string identity = "01" + std::string(62, '0');
  ReleaseKey key;
  // Sets the bytes directly, since release_key_from refuses a point of small order; this way
  // read_manifest has to refuse it by itself.
  key.bytes = *from_hex<32>(identity);
  EXPECT_EQ(error_text(read_manifest(manifest_text(), identity + std::string(64, '0'), key)),
            "the release isn't signed by the game's key");
}

TEST(Manifest, ReadsAfterTheSignatureAndChecksEveryPackage) {
  const Signer signer;
  // Signs whatever text it is given, so a failure in this test comes from the steps after the
  // signature check.
  const auto read = [&](const std::string& text) { return read_manifest(text, signer.sign(text), signer.key()); };

  auto good = read(manifest_text());
  ASSERT_TRUE(good) << error_text(good);
  EXPECT_EQ(good->version, "0.2.0");
  EXPECT_EQ(good->protocol, 36);
  ASSERT_EQ(good->packages.size(), 2u);
  EXPECT_EQ(good->packages.at("linux"), (Package{"game-linux.tar.gz", 3, digest_of_abc}));

  const std::string prefix = "the release manifest can't be read: ";
  struct Case {
    std::string text;
    std::string error;  // empty: reads; otherwise the start of the error text
  };
  // file is inserted as it stands and must bring its own quotes, which lets a case put escapes
  // inside them.
  const auto package = [](std::string key, std::string file, std::string sha = digest_of_abc) {
    return "\"" + key + "\": (file: " + file + ", size: 3, sha256: \"" + sha + "\"),";
  };
  const std::string ok = package("macos", "\"a.tgz\"");
  // Unknown fields and a trailing comment are accepted; a missing or repeated field, a protocol
  // above 65535, another record name and trailing text are not. In the file name cases the escapes
  // belong to the manifest: \0 in the text becomes a NUL byte when read, and debug_quoted turns it
  // back into \0 for the message.
  const std::vector<Case> cases = {
      {"(version: \"1.0.0\", protocol: 1, packages: {}, extra: [1, 2])", ""},
      {"(version: \"1.0.0\", protocol: 1, packages: {\"macos\": (file: \"a\", size: 1, sha256: \"" + digest_of_abc +
           "\", notes: \"x\")})", ""},
      {"(version: \"1.0.0\", protocol: 1, packages: {}) // published", ""},
      {"(version: \"1.0.0\", packages: {})", prefix},
      {"(version: \"1.0.0\", protocol: 65536, packages: {})", prefix},
      {"(version: \"1.0.0\", protocol: 1, protocol: 1, packages: {})", prefix},
      {"Other(version: \"1.0.0\", protocol: 1, packages: {})", prefix},
      {"(version: \"1.0.0\", protocol: 1, packages: {}) x", prefix},
      {"(version: \"caf\xe9\", protocol: 1, packages: {})", prefix + "invalid UTF-8"},
      {"(version: \"1.0\", protocol: 1, packages: {})", "\"1.0\" isn't a version"},
      {manifest_text("0.2.0", ok + package("linux", "\"\"")), prefix + "linux's file \"\" isn't a plain file name"},
      {manifest_text("0.2.0", ok + package("win", "\".hidden\"")), prefix + "win's file \".hidden\" isn't a plain file name"},
      {manifest_text("0.2.0", ok + package("linux", "\"a/b\"")), prefix + "linux's file \"a/b\" isn't a plain file name"},
      {manifest_text("0.2.0", ok + package("linux", "\"c:x\"")), prefix + "linux's file \"c:x\" isn't a plain file name"},
      {manifest_text("0.2.0", ok + package("linux", "\"a\\\\b\"")), prefix + "linux's file \"a\\\\b\" isn't a plain file name"},
      {manifest_text("0.2.0", ok + package("linux", "\"a\\0b\"")), prefix + "linux's file \"a\\0b\" isn't a plain file name"},
      {manifest_text("0.2.0", ok + package("linux", "\"a\\nb\"")), prefix + "linux's file \"a\\nb\" isn't a plain file name"},
      {manifest_text("0.2.0", ok + package("linux", "\"a\\u{85}\"")), prefix + "linux's file \"a\\u{85}\" isn't a plain file name"},
      {manifest_text("0.2.0", ok + package("linux", "\"a\"", digest_of_abc.substr(1))), prefix + "linux's sha256 isn't 64 hex characters"},
      {manifest_text("0.2.0", ok + package("linux", "\"a\"", "z" + digest_of_abc.substr(1))), prefix + "linux's sha256 isn't 64 hex characters"},
  };
  for (const auto& c : cases) {
    const auto result = read(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(result) << c.text << "\n" << error_text(result);
    } else {
      // Compares only the start, so a case that expects just the prefix doesn't depend on the
      // reader's own wording.
      EXPECT_EQ(error_text(result).substr(0, c.error.size()), c.error) << c.text << "\n" << error_text(result);
    }
  }
  // The reader's error carries its position.
  const std::string missing = error_text(read("(version: \"1.0.0\",\n packages: {})"));
  // The text has one line break and the record closes after it, so the position starts with 2.
  EXPECT_EQ(missing.substr(0, prefix.size() + 2), prefix + "2:") << missing;
  EXPECT_TRUE(missing.ends_with(": Unexpected missing field named `protocol` in `Manifest`")) << missing;
}

TEST(UpdateFor, TakesOnlyANewerReleaseForThisPlatform) {
  // Built by hand and not through read_manifest, so update_for is tested without a signature.
  Manifest manifest;
  manifest.packages["macos"] = Package{"m.tgz", 1, digest_of_abc};
  manifest.packages["linux"] = Package{"l.tgz", 1, digest_of_abc};
  const Version build{0, 1, 6};
  struct Case {
    std::string version;
    std::string platform;
    std::optional<std::string> file;
  };
  // The build is 0.1.6: the same and an older version offer nothing, and 0.1.10 is newer. Platform
  // keys must match exactly, so "Linux" finds nothing although "linux" is listed.
  const std::vector<Case> cases = {
      {"0.1.6", "macos", std::nullopt},  {"0.1.5", "macos", std::nullopt}, {"0.1.10", "macos", "m.tgz"},
      {"0.2.0", "linux", "l.tgz"},       {"0.2.0", "windows", std::nullopt}, {"0.2.0", "Linux", std::nullopt},
  };
  for (const auto& c : cases) {
    manifest.version = c.version;
    const auto chosen = update_for(manifest, build, c.platform);
    ASSERT_TRUE(chosen) << c.version;
    // Two levels are involved: the result holds a pointer, checked above to be a success, and the
    // pointer itself is null when there is no update.
    EXPECT_EQ(*chosen ? std::optional((*chosen)->file) : std::nullopt, c.file) << c.version << " " << c.platform;
  }
  // A version that can't be parsed is an error and not merely "no update".
  manifest.version = "x";
  EXPECT_EQ(error_text(update_for(manifest, build, "macos")), "\"x\" isn't a version");
}

TEST(Download, ChecksLengthThenDigest) {
  const Package listed{"p", 3, digest_of_abc};
  struct Case {
    std::vector<std::string> pieces;
    std::string sha256;
    std::string error;
  };
  std::string upper = digest_of_abc;
  // The cast to unsigned char keeps the argument within the range that std::toupper accepts.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Splitting "abc" into pieces, one of them empty, changes nothing. "ab" and "abcd" would fail
  // the digest too, but the length is reported first. The last case changes only the final digit,
  // so the comparison has to reach the end of the digest.
  const std::vector<Case> cases = {
      {{"abc"}, digest_of_abc, "(ok)"},
      {{"a", "", "bc"}, digest_of_abc, "(ok)"},
      {{"abc"}, upper, "(ok)"},
      {{"ab"}, digest_of_abc, "the download is 2 bytes, not 3"},
      {{"abcd"}, digest_of_abc, "the download is 4 bytes, not 3"},
      {{"abd"}, digest_of_abc, "the download isn't the file the release lists"},
      {{"abc"}, digest_of_abc.substr(0, 63) + "0", "the download isn't the file the release lists"},
  };
  for (const auto& c : cases) {
    Download download;
    for (const auto& piece : c.pieces) download.add(piece);
    Package package = listed;
    package.sha256 = c.sha256;
    const auto done = std::move(download).finish(package);
    // front() needs a first element, so each case must list at least one piece, even if it is
    // empty.
    EXPECT_EQ(error_text(done), c.error) << c.pieces.front();
  }
}

TEST(Names, HelperAndDebugForms) {
  EXPECT_EQ(helper_file_name(), "talveri-updater");
  EXPECT_EQ(debug_quoted("a\"b\\c\n\x01\x7f" "\xc3\xa9"), "\"a\\\"b\\\\c\\n\\u{1}\\u{7f}\xc3\xa9\"");
}

}  // namespace
