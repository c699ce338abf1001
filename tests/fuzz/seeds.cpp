// Writes the seed corpus and the dictionary of every fuzz target from the project's own sample
// values: every message variant, small map packages, and the files the client writes itself.
//
//   fuzz_seeds <folder>   writes <folder>/<target>/<seed> and <folder>/<target>.dict

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "client/session/remember.hpp"
#include "client/shell/install.hpp"
#include "client/shell/keys.hpp"
#include "client/shell/layout.hpp"
#include "client/shell/settings.hpp"
#include "codec/codec.hpp"
#include "protocol/client_msg.hpp"
#include "protocol/frame.hpp"
#include "protocol/map_package.hpp"
#include "protocol/sample_values.hpp"
#include "protocol/server_msg.hpp"
#include "signing.hpp"

namespace {

namespace fs = std::filesystem;
using codec::Bytes;

// Collects what the four seed functions produce. Each target has a folder of numbered seed files
// under `root` and, where words are given, a dictionary file beside that folder.
struct Corpus {
  fs::path root;
  // The next seed number per target. A target seen for the first time starts at 0, so its files
  // are seed-0, seed-1 and so on, in the order of the calls.
  std::map<std::string, int> counts;

  // Creates the target's folder on first use. Opening the stream truncates, so a second run into
  // the same folder writes over seeds of the same number, while higher numbers from an earlier run
  // stay.
  void seed(const std::string& target, std::string_view bytes) {
    const fs::path folder = root / target;
    fs::create_directories(folder);
    std::ofstream(folder / ("seed-" + std::to_string(counts[target]++)), std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void seed(const std::string& target, const Bytes& bytes) {
    seed(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // One libFuzzer dictionary entry per word, in double quotes with hexadecimal escapes.
  void dictionary(const std::string& target, const std::vector<std::string>& words) {
    // Opening replaces the file, so a target's words have to arrive in one call; a second call for
    // the same target would drop the first list.
    std::ofstream out(root / (target + ".dict"));
    for (const auto& word : words) {
      out << '"';
      // Unsigned, because a signed char of 0x80 or more would be widened to a negative int and
      // print more than two hexadecimal digits. The byte 0xC2 comes out as \xC2, and a double
      // quote as \x22.
      for (unsigned char c : word) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
          out << c;
        } else {
          // Backslash, x, two digits and the closing zero: exactly five characters.
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out << hex;
        }
      }
      out << "\"\n";
    }
  }
};

// Appends a varint count and then `fill` equal bytes to `head`. The two numbers are independent on
// purpose: a count of 1000000 with a fill of 10 claims far more elements than the bytes can hold.
Bytes with_count(Bytes head, std::uint64_t count, std::size_t fill, std::uint8_t fill_byte) {
  codec::Writer(head).varint(count);
  head.insert(head.end(), fill, fill_byte);
  return head;
}

// Two packages, built anew on each call: a tiny one with single values set, and one with its lists
// and cells filled.
std::vector<protocol::MapPackage> packages() {
  std::vector<protocol::MapPackage> out;
  protocol::MapPackage small;
  small.map = game_core::map::Map::blank(3, 2);
  small.map.id.bytes[0] = 0xAB;
  small.map.label = "Forest camp";
  small.map.name = "The camp";
  // Cell indices must stay below the cell count, six for a map of 3 by 2, so walls[5] is the last
  // cell. The fringe value 300 does not fit in one byte.
  small.map.ground[4] = 7;
  small.map.fringe[0] = 300;
  small.map.walls[5] = true;
  small.map.music = "meadow.ogg";
  small.sheet = protocol::TileSheet{"tiles/forest.png", 16, 8, 4, 1};
  out.push_back(small);

  // Every list of the map filled, on a map big enough for its special tiles.
  protocol::MapPackage full = small;
  // Replaces the whole map, so the label, name, music and cells set on `small` are gone; the tile
  // sheet is still the copied one.
  full.map = game_core::map::Map::blank(6, 5);
  full.map.id.bytes[15] = 0x01;
  std::uint32_t seed = 11;
  protocol::testing::fill(full.map.group, seed);
  protocol::testing::fill(full.map.edges, seed);
  protocol::testing::fill(full.map.attributes, seed);
  protocol::testing::fill(full.map.monster_slots, seed);
  protocol::testing::fill(full.map.second_frames, seed);
  // Gives neighbouring cells different values: with 30 cells the objects run from 0 to 29 * 37 =
  // 1073, well within 16 bits, and every third cell is a wall.
  for (std::size_t i = 0; i < full.map.cell_count(); ++i) {
    full.map.object[i] = static_cast<std::uint16_t>(i * 37);
    full.map.walls[i] = i % 3 == 0;
  }
  out.push_back(full);
  return out;
}

// Builds the server bodies once and uses them twice: each alone for server_frame, and in groups of
// three behind length prefixes for frames. Client messages and bare map packages follow.
void protocol_seeds(Corpus& c) {
  std::vector<Bytes> bodies;
  // Runs over the variant's own size, so an alternative added to ServerMsg gets a seed without a
  // change here. The fill seed moves with the index, so no two messages start from the same one.
  for (std::size_t index = 0; index < std::variant_size_v<protocol::ServerMsg::Value>; ++index) {
    std::uint32_t seed = 5 + static_cast<std::uint32_t>(index);
    protocol::ServerMsg msg;
    protocol::testing::fill_message(msg, index, seed);
    Bytes body{0x01};
    codec::encode_into(body, msg);
    bodies.push_back(body);
  }
  for (const auto& package : packages()) {
    Bytes body{0x01};
    // Puts the message together by hand, the alternative's index and then the package, so these
    // hand-built maps also reach the server targets and not only the generated one.
    codec::Writer(body).varint(protocol::ServerMsg::index_of<protocol::ServerMsg::MapPackage>);
    codec::encode_into(body, package);
    bodies.push_back(body);
  }
  // Lists whose counts claim as many elements as there are bytes left, and one that claims
  // more than the input can hold: the bounded-memory cases of the random decoding test.
  bodies.push_back(with_count({}, 4000, 4000, 0x10));
  bodies.push_back(with_count({0x01, 0x08}, 4000, 4000, 0x00));
  bodies.push_back(with_count({0x01, 0x41}, 3000, 3000, 0x00));
  bodies.push_back(with_count({0x01, 0x08}, 1000000, 10, 0x00));
  for (const auto& body : bodies) c.seed("server_frame", body);

  // Streams of a few whole frames, and one whose second prefix is over the limit.
  for (std::size_t at = 0; at + 3 <= bodies.size(); at += 3) {
    Bytes stream;
    for (std::size_t i = at; i < at + 3; ++i) {
      const auto n = static_cast<std::uint32_t>(bodies[i].size());
      // The length as four bytes, lowest first: a body of 300 bytes gets the prefix 2C 01 00 00.
      // The prefix counts the body alone, not itself.
      for (int b = 0; b < 4; ++b) stream.push_back(static_cast<std::uint8_t>(n >> (8 * b)));
      stream.insert(stream.end(), bodies[i].begin(), bodies[i].end());
    }
    c.seed("frames", stream);
  }
  Bytes too_large{0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00};
  c.seed("frames", too_large);

  for (std::size_t index = 0; index < std::variant_size_v<protocol::ClientMsg::Value>; ++index) {
    std::uint32_t seed = 7 + static_cast<std::uint32_t>(index);
    protocol::ClientMsg msg;
    protocol::testing::fill_message(msg, index, seed);
    c.seed("client_msg", codec::encode(msg));
  }

  // Both targets decode their input as a bare MapPackage, so the same bytes serve both.
  for (const auto& package : packages()) {
    c.seed("map_package", codec::encode(package));
    c.seed("map_cache", codec::encode(package));
  }
}

// Tokens common to the notation targets. Each caller gets its own copy and appends its field names
// and typical values.
std::vector<std::string> notation_words() {
  return {"(", ")", "[", "]", "{", "}", ":", ",", "Some(", "None", "true", "false", "\"", "r#\"",
          "\"#", "'", "//", "/*", "*/", "0x", "0o", "0b", "-", "+", ".", "e", "inf", "NaN", "_",
          "\\u{", "\\n", "#![enable(implicit_some)]", "#![enable(unwrap_newtypes)]",
          "#![enable(unwrap_variant_newtypes)]", "#![enable(explicit_struct_names)]"};
}

void notation_seeds(Corpus& c) {
  using client::install::ClientFile;
  auto client_words = notation_words();
  for (const char* w : {"ClientFile", "server", "cert", "updates", "http://", "https://", "127.0.0.1:7001",
                        "[::1]:7001", "dev-cert.der"}) {
    client_words.emplace_back(w);
  }
  c.dictionary("notation_client", client_words);
  c.seed("notation_client", notation::write(ClientFile{"play.example.org:7001", "dev-cert.der",
                                                       "https://example.org/updates/"})
                                .value());
  c.seed("notation_client", notation::write(ClientFile{}).value());
  // Hand-written forms: a comment, a trailing comma and strings without Some, which the client
  // target allows through implicit_some. The bracketed host leads to its check that the lookup
  // gets "::1" without brackets.
  c.seed("notation_client",
         "// The installation's server\n(\n  server: \"[::1]:7001\",\n  cert: \"certs/game.der\",\n"
         "  updates: \"http://127.0.0.1:8080/updates/\",\n)\n");
  c.seed("notation_client", "#![enable(implicit_some)]\nClientFile(server: Some(\"host:1\"), /* no cert */)");

  auto layout_words = notation_words();
  for (const char* w : {"Saved", "SavedWindow", "Memory", "WindowPlace", "window", "panels", "width",
                        "height", "at", "windows", "name", "x", "y", "collapsed"}) {
    layout_words.emplace_back(w);
  }
  c.dictionary("notation_layout", layout_words);
  engine::gui::Memory panels;
  panels.windows.push_back({"Inventory", 40.5f, 60, 320, 240, false});
  panels.windows.push_back({"Chat###chat", -12, 500.25f, 480, 160, true});
  c.seed("notation_layout",
         client::layout::layout_text(client::layout::SavedWindow{1280, 800, std::pair{100, 50}}, panels).value());
  c.seed("notation_layout", client::layout::layout_text(std::nullopt, engine::gui::Memory{}).value());
  // Mixes number forms, an exponent, a negative fraction and whole numbers, with Some written out,
  // since the layout target reads without the implicit_some option.
  c.seed("notation_layout",
         "(\n  window: Some((width: 1108.0, height: 686.0, at: None)),\n  panels: Some((windows: [\n"
         "    (name: \"Map\", x: 1e2, y: -0.5, width: 200, height: 150, collapsed: true),\n  ])),\n)\n");

  auto manifest_words = notation_words();
  for (const char* w : {"Manifest", "Package", "version", "protocol", "packages", "file", "size", "sha256",
                        "linux", "macos", "0.1.6"}) {
    manifest_words.emplace_back(w);
  }
  c.dictionary("notation_manifest", manifest_words);
  // 64 digits make the 32 bytes the manifest target asks of every sha256 text. No package is
  // hashed, so any digits will do.
  const std::string digest(64, 'a');
  const std::string manifest = "(version:\"0.2.0\",protocol:36,packages:{\"linux\":(file:\"talveri-0.2.0.tar.gz\","
                               "size:123456,sha256:\"" + digest + "\"),\"macos\":(file:\"talveri.zip\",size:1,"
                               "sha256:\"" + std::string(64, 'F') + "\")})";
  // Stored unsigned, because notation_manifest signs its input itself.
  c.seed("notation_manifest", manifest);
  c.seed("notation_manifest",
         "Manifest(\n  version: \"1.0.0\",\n  protocol: 36,\n  packages: {\n    \"linux\": Package(\n"
         "      file: \"game.tar.gz\", size: 0x10, sha256: \"" + digest + "\",\n    ),\n  },\n)\n");

  // The manifest target's parts: manifest, signature, key, build version, platform.
  const auto& signer = fuzz::signer();
  // Joins with zero bytes, the separator the manifest target splits at. The last one is removed,
  // as n separators give n + 1 parts; the list must not be empty.
  const auto joined = [](std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto& p : parts) out += p + '\0';
    out.pop_back();
    return out;
  };
  const std::string key = updater_core::to_hex(signer.key.bytes);
  // The signature and key come from this program's fuzz::signer(), so the seed verifies in the
  // target only while its signer holds the same key. Build 0.1.6 is older than 0.2.0 and linux is
  // listed, so an update is chosen.
  c.seed("manifest", joined({manifest, signer.sign(manifest), key, "0.1.6", "linux"}));
  // White space around both hexadecimal texts, and a build equal to the offered version, for which
  // the target expects no package.
  c.seed("manifest", joined({manifest, " " + signer.sign(manifest) + "\n", " " + key + "\n", "0.2.0", "macos"}));
  // Texts of full length, 128 and 64 digits, that are not the signer's, with signs inside the
  // version and a platform the manifest does not list.
  c.seed("manifest", joined({manifest, std::string(128, '0'), std::string(64, 'f'), "+1.+2.3", "windows"}));
  // The full key is a word because mutation would hardly ever arrive at its 64 digits. The two
  // escaped words are the UTF-8 forms of white space outside ASCII.
  c.dictionary("manifest", {"linux", "macos", "0.1.6", ".", "+", "\xC2\xA0", "\xE3\x80\x80", key});
}

void player_file_seeds(Corpus& c) {
  using client::keys::KeyBindings;
  const KeyBindings defaults = KeyBindings::defaults(std::nullopt);
  c.seed("keys_txt", defaults.to_text());
  // The same bindings with each line ending in carriage return and line feed.
  std::string crlf;
  for (char ch : defaults.to_text()) {
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  c.seed("keys_txt", crlf);
  // Odd spacing, an equals sign as the key, one action in two spellings of its name, one key for
  // two actions, and no final line feed.
  c.seed("keys_txt", "attack = space\n  hotbar12 = = \nAttack = Ctrl\ninteract=Ctrl");
  std::vector<std::string> key_words{" = ", "=", "\n", "\r\n"};
  // Names come from the action and key tables themselves, so the dictionary follows any change to
  // them.
  for (std::size_t i = 0; i < client::keys::kActionCount; ++i) {
    key_words.push_back(client::keys::Action::at(i).file_name());
  }
  for (const auto& key : client::keys::key_table()) key_words.emplace_back(key.name);
  c.dictionary("keys_txt", key_words);

  client::settings::Settings settings;
  c.seed("settings_txt", settings.to_text());
  settings.decline_trades = true;
  settings.fullscreen = true;
  settings.music_volume = 100;
  settings.effects_volume = 0;
  c.seed("settings_txt", settings.to_text());
  c.seed("settings_txt", "music_volume = +030\r\neffects_volume=101\nfullscreen =  yes \nFullscreen = yes");
  // The name on the first line, the token in hexadecimal on the second. The bytes include 0x00 and
  // 0xFF, the lowest and highest values.
  c.seed("login_txt", "player\n" + client::remember::to_hex({0x00, 0x7F, 0xAB, 0xFF}) + "\n");
  c.seed("login_txt", " Ana Maria \r\n0123456789abcdefABCDEF\r\n");
  c.dictionary("login_txt", {"\n", "\r\n", "0123456789abcdef", "ABCDEF", "\xC2\xA0"});

  c.dictionary("settings_txt", {"decline_trades", "fullscreen", "music_volume", "effects_volume", " = ", "yes",
                                "no", "+", "100", "255", "\r\n", "\xC2\xA0"});
}

void installer_seeds(Corpus& c) {
  const std::string args[] = {"--wait", "4242", "--package", "/tmp/talveri-0.2.0.tar.gz", "--into",
                              "/opt/talveri", "--start", "/opt/talveri/client", "--log",
                              "/home/player/.local/share/talveri/updater.log"};
  std::string joined;
  for (const auto& a : args) joined += a + '\0';
  // Without this, the trailing zero byte would give an eleventh, empty argument, and the target
  // expects a job from exactly ten.
  joined.pop_back();
  c.seed("installer_args", joined);
  c.seed("installer_args", std::string("--wait\0") + "2147483647" + joined.substr(11));
  // 2147483647 is the largest 32-bit signed process id, and 4294967296 is one more than 32
  // unsigned bits hold. The zero byte needs the counted constructor, as a literal would end at it
  // and give an empty word.
  c.dictionary("installer_args", {"--wait", "--package", "--into", "--start", "--log", "2147483647",
                                  "4294967296", std::string(1, '\0')});
}

}  // namespace

// The four functions write to separate targets, so their order does not matter. A wrong argument
// count returns 2 before anything is written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
    return 2;
  }
  Corpus corpus{argv[1], {}};
  fs::create_directories(corpus.root);
  protocol_seeds(corpus);
  notation_seeds(corpus);
  player_file_seeds(corpus);
  installer_seeds(corpus);
  return 0;
}
