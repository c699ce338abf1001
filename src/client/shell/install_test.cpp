/*
 * Checks the folder search, the merging of client.ron with the argument, and server resolution,
 * mostly through tables of input and expected result. Error messages are compared in full, so a
 * change of wording in install.cpp has to be repeated here. The folder choice runs on real folders
 * under a TempDir, while the lookup outcomes that depend on a name server are played by lambdas
 * passed to resolve.
 */
#include "client/shell/install.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;
using client::install::Installation;
using client::install::SocketAddress;

namespace {

// A fresh folder that lives as long as the object. It must be created inside a running test,
// because current_test_info() is null elsewhere. The process id and the test name keep parallel
// runs apart, and the first remove_all clears what an interrupted run with the same id may have
// left behind.
class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() /
            ("install_test_" + std::to_string(::getpid()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Covers how far the walk up from the program can go: two levels, one level or no program at all.
// The source root closes each list.
TEST(InstallFolders, Candidates) {
  const fs::path src = "/build/src-root";
  using List = std::vector<fs::path>;
  EXPECT_EQ(client::install::candidate_folders(fs::path("/Applications/Brymoral.app/Contents/MacOS/client"), src),
            (List{"/Applications/Brymoral.app/Contents/Resources",
                  "/Applications/Brymoral.app/Contents/MacOS", src}));
  EXPECT_EQ(client::install::candidate_folders(fs::path("/opt/game/client"), src),
            (List{"/opt/Resources", "/opt/game", src}));
  // The program's folder is the root, which has nothing above it, so the Resources entry drops
  // out.
  EXPECT_EQ(client::install::candidate_folders(fs::path("/client"), src), (List{"/", src}));
  EXPECT_EQ(client::install::candidate_folders(std::nullopt, src), (List{src}));
}

// Folder a fails the test, while b and c both pass, so the result b shows that order decides.
TEST(InstallFolders, ChoosesTheFirstHoldingAssetsElseTheSourceRoot) {
  TempDir dir;
  const fs::path a = dir.path() / "a", b = dir.path() / "b", c = dir.path() / "c";
  fs::create_directories(a);
  fs::create_directories(b / "assets");
  fs::create_directories(c / "assets");
  // The temporary stream is closed at the end of this statement, so the file exists before
  // holds_assets looks. is_directory is then false for it.
  std::ofstream(a / "assets") << "a file of that name does not count";
  const auto& test = client::install::holds_assets;
  EXPECT_EQ(client::install::resources_folder({a, b, c}, test), b);
  // Neither candidate passes, so the last one comes back even though it does not exist.
  EXPECT_EQ(client::install::resources_folder({a, dir.path() / "missing"}, test), dir.path() / "missing");
  EXPECT_EQ(client::install::resources_folder({a}, test), a);
  EXPECT_EQ(client::install::resources_folder({}, test), std::nullopt);
}

// Each case gives the file text, the argument and the whole Installation expected. Together they
// show that a missing file, an empty record and explicit None values give the same defaults, that
// the argument beats the file's server, and that plain values work with or without Some.
TEST(Install, ValuesAndDefaults) {
  const fs::path res = "/game/res";
  struct Case {
    std::optional<std::string_view> text;
    std::optional<std::string_view> argument;
    Installation expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, {res, "127.0.0.1:7001", res / "dev-cert.der", std::nullopt}},
      {"()", std::nullopt, {res, "127.0.0.1:7001", res / "dev-cert.der", std::nullopt}},
      {"ClientFile(server: None, cert: None, updates: None)", std::nullopt,
       {res, "127.0.0.1:7001", res / "dev-cert.der", std::nullopt}},
      {R"((server: "play.example.test:7001"))", "10.0.0.1:9", {res, "10.0.0.1:9", res / "dev-cert.der", std::nullopt}},
      {std::nullopt, " not checked ", {res, " not checked ", res / "dev-cert.der", std::nullopt}},
      {R"(// installed by hand
          (server: Some("h:1"), cert: "certs/live.der", updates: Some("  https://u.example.test/rel  ")))",
       std::nullopt, {res, "h:1", res / "certs/live.der", "https://u.example.test/rel/"}},
      {R"((cert: "/etc/game/cert.der", updates: "http://"))", std::nullopt,
       {res, "127.0.0.1:7001", "/etc/game/cert.der", "http://"}},
  };
  // ASSERT_TRUE comes first because *got may only be read on success.
  for (const auto& c : cases) {
    auto got = client::install::install(res, c.text, c.argument);
    ASSERT_TRUE(got) << c.text.value_or("(no file)") << ": " << got.error();
    EXPECT_EQ(*got, c.expected) << c.text.value_or("(no file)");
  }
}

// Positions are line:column counted from 1, with the end one past the last character. In the
// second case "port" fills columns 15 to 18, hence 1:15-1:19.
TEST(Install, Mistakes) {
  const fs::path res = "/game/res";
  const std::pair<std::string_view, std::string> cases[] = {
      {"", "/game/res/client.ron has a mistake: 1:1: Unexpected end of text"},
      {R"((server: "a", port: "b"))",
       "/game/res/client.ron has a mistake: 1:15-1:19: Unexpected field named `port` in "
       "`ClientFile`, expected one of `server`, `cert`, or `updates` instead"},
      {R"((server: "a", server: "b"))",
       "/game/res/client.ron has a mistake: 1:15-1:21: Unexpected duplicate field named `server` "
       "in `ClientFile`"},
      {R"((server: "a") (cert: "b"))",
       "/game/res/client.ron has a mistake: 1:15: Non-whitespace trailing characters"},
      {R"((updates: "ftp://u.example.test/"))",
       "updates should be a web address such as http://game.example.org/updates/, not "
       "\"ftp://u.example.test/\""},
  };
  for (const auto& [text, expected] : cases) {
    // The argument already settles the server, yet a mistake in the file is still an error, since
    // the file is read before the argument is considered.
    auto got = client::install::install(res, text, "127.0.0.1:1");
    ASSERT_FALSE(got) << text;
    EXPECT_EQ(got.error(), expected);
  }
}

TEST(Install, UpdatesFolder) {
  const std::pair<std::string_view, std::string> good[] = {
      {"https://u.example.test/rel", "https://u.example.test/rel/"},
      {" \t https://u.example.test/rel/ \n", "https://u.example.test/rel/"},
      {"\xE2\x80\x83http://u.example.test\xC2\xA0", "http://u.example.test/"},
      {"http://", "http://"},
  };
  for (const auto& [text, expected] : good) {
    auto got = client::install::updates_folder(text);
    ASSERT_TRUE(got) << text << ": " << got.error();
    EXPECT_EQ(*got, expected);
  }
  // The second value is the address as the message shows it: trimmed first, then quoted, with
  // inner quotes escaped.
  const std::pair<std::string_view, std::string_view> bad[] = {
      {"HTTPS://u.example.test/", "\"HTTPS://u.example.test/\""},
      {"ftp://u.example.test/", "\"ftp://u.example.test/\""},
      {"  u.example.test \"x\"\n", "\"u.example.test \\\"x\\\"\""},
      {"", "\"\""},
  };
  for (const auto& [text, shown] : bad) {
    auto got = client::install::updates_folder(text);
    ASSERT_FALSE(got) << text;
    EXPECT_EQ(got.error(),
              "updates should be a web address such as http://game.example.org/updates/, not " +
                  std::string(shown));
  }
}

// Runs on the default system_lookup. The literals in the table are settled by its numeric pass and
// need no name server.
TEST(Resolve, LiteralAddressesAndLocalhost) {
  // Covers IPv6 with and without brackets and both ends of the port range, 0 and 65535.
  const std::pair<std::string_view, SocketAddress> cases[] = {
      {"127.0.0.1:7001", {"127.0.0.1", 7001}},
      {"[::1]:7001", {"::1", 7001}},
      {"::1:7002", {"::1", 7002}},
      {"10.1.2.3:0", {"10.1.2.3", 0}},
      {"[fe80::1:2]:65535", {"fe80::1:2", 65535}},
  };
  for (const auto& [text, expected] : cases) {
    auto got = client::install::resolve(text);
    ASSERT_TRUE(got) << text << ": " << got.error();
    EXPECT_EQ(*got, expected);
  }
  auto local = client::install::resolve("localhost:7001");
  ASSERT_TRUE(local) << local.error();
  // Which address family comes first for localhost depends on the machine, so either loopback
  // address will do.
  EXPECT_TRUE(local->ip == "127.0.0.1" || local->ip == "::1") << local->ip;
  EXPECT_EQ(local->port, 7001);
}

// These texts fail before the lookup is called, so the test needs no network. 70000 has an allowed
// length of five digits and is caught by the range check; "+1" and " 7001" fail on a character
// that is no digit.
TEST(Resolve, Failures) {
  const std::string advice = ". It should look like game.example.org:7001 or 127.0.0.1:7001.";
  const std::pair<std::string_view, std::string> cases[] = {
      {"127.0.0.1", "can't find the server '127.0.0.1': invalid socket address" + advice},
      {"127.0.0.1:", "can't find the server '127.0.0.1:': invalid port value" + advice},
      {"127.0.0.1:70000", "can't find the server '127.0.0.1:70000': invalid port value" + advice},
      {"127.0.0.1:+1", "can't find the server '127.0.0.1:+1': invalid port value" + advice},
      {"127.0.0.1: 7001", "can't find the server '127.0.0.1: 7001': invalid port value" + advice},
  };
  for (const auto& [text, expected] : cases) {
    auto got = client::install::resolve(text);
    ASSERT_FALSE(got) << text;
    EXPECT_EQ(got.error(), expected);
  }
}

TEST(Resolve, UsesTheResolversFirstAnswer) {
  std::string asked;
  // Records what resolve passes on, which shows that host and port are split before the call and
  // that the port arrives as a number.
  auto both = [&](const std::string& host, std::uint16_t port)
      -> codec::Result<std::vector<SocketAddress>, std::string> {
    asked = host + "|" + std::to_string(port);
    return std::vector<SocketAddress>{{"2001:db8::5", port}, {"192.0.2.5", port}};
  };
  auto got = client::install::resolve("play.example.test:7001", both);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, (SocketAddress{"2001:db8::5", 7001}));
  EXPECT_EQ(asked, "play.example.test|7001");

  // Success with an empty list is a different outcome from a failed lookup and has its own
  // sentence, without the advice on the format.
  auto none = [](const std::string&, std::uint16_t)
      -> codec::Result<std::vector<SocketAddress>, std::string> { return std::vector<SocketAddress>{}; };
  auto empty = client::install::resolve("play.example.test:7001", none);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "the server name 'play.example.test:7001' has no address");

  // The resolver's own text must appear inside the message, between the server and the advice.
  auto broken = [](const std::string&, std::uint16_t)
      -> codec::Result<std::vector<SocketAddress>, std::string> {
    return codec::fail(std::string("Name or service not known"));
  };
  auto failed = client::install::resolve("nowhere.example.test:7001", broken);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            "can't find the server 'nowhere.example.test:7001': Name or service not known. It "
            "should look like game.example.org:7001 or 127.0.0.1:7001.");
}

// Guards the number of parent_path() steps in source_root. It needs the source tree to be still at
// the path it was compiled from.
TEST(InstallFolders, SourceRootHoldsThisSourceTree) {
  EXPECT_TRUE(fs::exists(client::install::source_root() / "src" / "client" / "shell" / "install.cpp"));
}

}  // namespace
