// The real client built in-process through its assembly and driven frame by frame.

#include "client/assembly.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/session/network_testing.hpp"
#include "client/session/remember.hpp"
#include "client/session/session.hpp"
#include "client/shell/keys.hpp"
#include "client/shell/log_capture_testing.hpp"
#include "client/shell/layout.hpp"
#include "client/shell/map_cache.hpp"
#include "client/shell/whole_file.hpp"
#include "codec/codec.hpp"
#include "protocol/frame.hpp"
#include "engine/app.hpp"
#include "engine/window_plugin.hpp"
#include "engine/input.hpp"
#include "game_server.hpp"
#include "protocol/frame.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using client::account::AccountState;
using client::assembly::Display;
using ::testing::HasSubstr;

// Creates the parent folders first because an output stream makes files but not folders. The
// stream is a temporary, so the file is flushed and closed when the statement ends and a client
// assembled next reads the whole text.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// An installation of its own (a program path beside an assets folder) with settings and cache
// folders of its own. The environment's folders point elsewhere, so only the inputs lead there.
class Assembly : public ::testing::Test {
 protected:
  // The process number and both test names go into the folder name, so test processes running side
  // by side don't share files, and remove_all clears what an earlier process with the same number
  // may have left. The settings, cache and two environment folders are named here but not created:
  // if one of the environment folders exists later, something followed the variables instead of
  // the inputs.
  Assembly() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("assembly-test-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    fs::remove_all(root_);
    install_ = root_ / "Brymoral";
    fs::create_directories(install_ / "assets");
    inputs_.program = install_ / "client";
    inputs_.settings_folder = root_ / "settings";
    inputs_.cache_root = root_ / "cache";
    env_.set("TALVERI_SETTINGS", (root_ / "environment-settings").c_str());
    env_.set("TALVERI_CACHE", (root_ / "environment-cache").c_str());
  }
  // Runs after the test body's locals and the derived fixture's members are gone, so no client or
  // server still uses the folder. remove_all deletes a symbolic link itself and does not follow
  // it.
  ~Assembly() override { fs::remove_all(root_); }

  fs::path root_, install_;
  client::assembly::Inputs inputs_;
  client::testing::ScopedEnv env_;
};

// The above against the scripted game server on loopback. Every run ends with its network
// threads, before the server goes.
class AssemblyRun : public Assembly {
 protected:
  // The address comes from the server once it is running and reaches the client as "ip:port" text.
  // If the start fails, the fatal assertion makes GoogleTest skip the test body, so tests can use
  // server_ without a check.
  void SetUp() override {
    cert_ = (root_ / "server.der").string();
    auto started = game_server::GameServer::start({cert_, 0, 60s});
    ASSERT_TRUE(started) << started.error().text();
    server_ = std::move(*started);
    address_ = {server_->address().ip, server_->address().port};
    inputs_.server = address_.ip + ":" + std::to_string(address_.port);
    inputs_.cert = cert_;
  }
  // GoogleTest calls this after the body has returned, when an app held in a local is already
  // destroyed, but before the fixture's members go. The threads are therefore counted while
  // server_ is still alive.
  void TearDown() override { EXPECT_TRUE(client::testing::threads_ended()); }

  std::string cert_;
  client::install::SocketAddress address_;
  std::unique_ptr<game_server::GameServer> server_;
};

TEST_F(AssemblyRun, HeadlessClientLogsInWithTheRememberedLoginFromItsOwnFolders) {
  const std::vector<std::uint8_t> token{7, 7, 7, 7};
  server_->remember(token, "ada");
  // The folder is worked out from the same address and cache root that the client gets. With
  // another port the saved login would lie in a folder the client doesn't look in.
  const auto folder = client::map_cache::server_folder(address_, inputs_.cache_root);
  ASSERT_TRUE(folder);
  // Must come before assemble, which already reads the login: the state is SavedLogIn before the
  // first update.
  client::remember::save(*folder / "login.txt", {"ada", token});
  write(root_ / "settings" / "settings.txt", "music_volume = 15\n");
  write(root_ / "settings" / "keys.txt", "attack = Alt\n");
  inputs_.utc_offset = 3600;
  // A headless build never starts the video system.
  env_.set("SDL_VIDEODRIVER", "none-such");

  auto assembled = client::assembly::assemble(inputs_, Display::Headless);
  ASSERT_TRUE(assembled) << assembled.error();
  auto app = std::move(*assembled);
  // Looks the account up again on each call, so no reference into the world is kept across
  // updates.
  const auto account = [&]() -> const client::account::Account& {
    return app->world().resource<client::session::Session>().account;
  };
  EXPECT_EQ(account().state, AccountState::SavedLogIn);
  const auto until = std::chrono::steady_clock::now() + 20s;
  // Leaves on any change of state, also to a failure, so the exact state is checked after the loop
  // with the account's error as the message. The deadline of 20 seconds keeps a silent server from
  // hanging the test.
  while (account().state == AccountState::SavedLogIn && std::chrono::steady_clock::now() < until) {
    app->update();
    // Gives the network threads time between frames and keeps the loop from spinning.
    std::this_thread::sleep_for(5ms);
  }

  // The server's answer: logged in as ada, no characters yet, its one class offered.
  EXPECT_EQ(account().state, AccountState::NewCharacter) << account().error.value_or("");
  EXPECT_EQ(account().name, "ada");
  ASSERT_EQ(account().classes.size(), 1u);
  EXPECT_EQ(account().classes[0].name, "Wanderer");
  const auto got = server_->received();
  // Fatal, because the next lines index the first two messages. The type check on got[1] is fatal
  // for the same reason: the get_if result is dereferenced right after it.
  ASSERT_GE(got.size(), 2u);
  EXPECT_TRUE(got[0].is<protocol::ClientMsg::Hello>());
  ASSERT_TRUE(got[1].is<protocol::ClientMsg::SavedLogIn>());
  EXPECT_EQ(got[1].get_if<protocol::ClientMsg::SavedLogIn>()->token, token);

  // The player's files and the clock come from the inputs, never from the environment.
  const auto& session = app->world().resource<client::session::Session>();
  EXPECT_EQ(session.settings.music_volume, 15);
  EXPECT_EQ(session.utc_offset, 3600);
  EXPECT_EQ(app->world().resource<client::keys::KeyBindings>().key(client::keys::Action::Attack).name, "Alt");
  EXPECT_TRUE(app->world().resource<engine::PrimaryWindow>().headless);
  // Destroys the client before the folder checks, so that anything written while it shuts down
  // would be seen too. The session reference above must not be used after this.
  app.reset();
  EXPECT_FALSE(fs::exists(root_ / "environment-settings"));
  EXPECT_FALSE(fs::exists(root_ / "environment-cache"));
}

TEST_F(AssemblyRun, InAWindowTheSavedLayoutGivesTheWindowItsSize) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
  write(root_ / "settings" / "layout.ron", "(window:Some((width:900.0,height:650.0,at:None)))");

  auto assembled = client::assembly::assemble(inputs_, Display::Window);
  ASSERT_TRUE(assembled) << assembled.error();
  // Refers into the object that assembled owns, so assembled has to stay in scope as long as app
  // is used.
  engine::App& app = **assembled;
  for (int frame = 0; frame < 3; ++frame) ASSERT_FALSE(engine::window_frame(app));
  const auto& window = app.world().resource<engine::PrimaryWindow>();
  EXPECT_FALSE(window.headless);
  // The size of 900 by 650 can only come from the layout file written above, so this shows that
  // the file was read before the window was made.
  EXPECT_EQ(window.logical_size, (engine::Vec2{900, 650}));
  EXPECT_EQ(window.title, "Brymoral");
}

TEST_F(AssemblyRun, ChatTypedPastTheFrameLimitGoesOutInOneFrameAndTheConnectionStays) {
  const std::vector<std::uint8_t> token{8, 8, 8, 8};
  server_->remember(token, "ada");
  const auto folder = client::map_cache::server_folder(address_, inputs_.cache_root);
  ASSERT_TRUE(folder);
  client::remember::save(*folder / "login.txt", {"ada", token});
  // The long line is not echoed: the echo would not fit a server frame either.
  server_->set_answer([](const protocol::ClientMsg& msg) -> std::optional<std::vector<protocol::ServerMsg>> {
    const auto* chat = msg.get_if<protocol::ClientMsg::Chat>();
    // An empty list answers with no message at all, while nullopt leaves the message to the
    // server's usual answer, which the log-in and character steps below depend on. The bound of
    // 1000 bytes separates the long line from "still here", which is 10 bytes and must be echoed.
    if (chat && chat->text.size() > 1000) return std::vector<protocol::ServerMsg>{};
    return std::nullopt;
  });
  env_.set("SDL_VIDEODRIVER", "none-such");
  auto assembled = client::assembly::assemble(inputs_, Display::Headless);
  ASSERT_TRUE(assembled) << assembled.error();
  auto app = std::move(*assembled);
  auto& world = app->world();
  const auto session = [&]() -> client::session::Session& { return world.resource<client::session::Session>(); };
  // Runs frames until the condition holds or 20 seconds pass. The condition is tested once more on
  // return, so one that came true in the last update still counts, and a timeout gives false for
  // the caller to assert on.
  const auto run_until = [&](auto done) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!done() && std::chrono::steady_clock::now() < until) {
      app->update();
      std::this_thread::sleep_for(2ms);
    }
    return done();
  };
  ASSERT_TRUE(run_until([&] { return session().account.state == AccountState::NewCharacter; }));
  world.resource<client::network::Net>().send(
      protocol::ClientMsg::MakeCharacter{"Ada", game_server::world::only_class().id, 0});
  // Each step waits for the server's answer to the one before: characters[0] below exists only
  // once the list has arrived, and chat can be typed only once the state is Playing.
  ASSERT_TRUE(run_until([&] { return !session().account.characters.empty(); }));
  world.resource<client::network::Net>().send(
      protocol::ClientMsg::PlayCharacter{session().account.characters[0].id});
  ASSERT_TRUE(run_until([&] { return session().account.state == AccountState::Playing; }));

  // Typed through the GUI: Enter, 300 000 bytes ending in multi-byte characters, Enter.
  auto& events = world.resource<engine::InputEvents>();
  // The press and the release get a frame each, so the client sees two separate changes of the
  // key. The first tap opens the chat line and the next one sends it.
  const auto tap_enter = [&] {
    events.key(engine::Key::Enter, true);
    app->update();
    events.key(engine::Key::Enter, false);
    app->update();
  };
  // 299990 single bytes plus five characters of two bytes each in UTF-8 make 300000 bytes.
  std::string text(299990, 'a');
  for (int i = 0; i < 5; ++i) text += "\u00e9";
  tap_enter();
  // Set while the chat line is open and taken in by the one update that follows, as if all of it
  // had been typed within a single frame.
  events.text = text;
  app->update();
  tap_enter();
  // No frames run during this wait, since it blocks the thread that calls update. The message must
  // already have been handed to the network by the updates inside tap_enter.
  ASSERT_TRUE(server_->wait_for([](const protocol::ClientMsg& m) {
    const auto* chat = m.get_if<protocol::ClientMsg::Chat>();
    return chat && chat->text.size() > 1000;
  }));
  // Every chat message so far has to equal the cut line, so a remainder sent as a second message
  // would fail here. This has to come before the short line is typed, because that line would fail
  // the comparison.
  for (const auto& m : server_->received())
    if (const auto* chat = m.get_if<protocol::ClientMsg::Chat>()) {
      // The first 262140 bytes lie within the 299990 leading letters, so the expected text is all
      // 'a'.
      EXPECT_EQ(chat->text, text.substr(0, 262140));
      EXPECT_TRUE(protocol::fits_one_frame(m).fits);
    }

  // Still connected: a short line comes back.
  tap_enter();
  events.text = "still here";
  app->update();
  tap_enter();
  // The echo carries the name given in MakeCharacter, so it shows the whole round trip through the
  // server. The test for an empty chat comes first because back() on an empty container is
  // undefined.
  EXPECT_TRUE(run_until([&] {
    return !session().chat.empty() && session().chat.back().text == "Ada says, 'still here'";
  }));
  EXPECT_EQ(session().account.state, AccountState::Playing);
}

TEST_F(Assembly, StartUpFailuresComeBackAsTheirTextBeforeConnecting) {
  // An empty optional means that the file isn't written or the input isn't given. The text is
  // matched as a part of the error, so it may leave out details that follow, as in "client.ron has
  // a mistake: ".
  struct Case {
    const char* what;
    std::optional<std::string> client_ron;
    std::optional<std::string> server;
    std::optional<std::string> updates;
    std::string text;
  };
  // Port 99999 is above 65535, the largest a port can be. The message for the bad variable names
  // TALVERI_UPDATES although the value arrives through inputs_.updates here.
  const Case cases[] = {
      {"bad port", std::nullopt, "127.0.0.1:99999", std::nullopt,
       "can't find the server '127.0.0.1:99999': invalid port value"},
      {"bad updates variable", std::nullopt, "127.0.0.1:7001", "ftp://example.org/",
       "TALVERI_UPDATES: updates should be a web address"},
      // The file's own mistake ends start-up even with a good variable.
      {"bad updates file", "(updates: Some(\"nonsense\"))", "127.0.0.1:7001", "http://127.0.0.1:9/u/",
       "updates should be a web address"},
      {"broken file", "(server: ", std::nullopt, std::nullopt, "client.ron has a mistake: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one installation, so the file of the case before must go. Both inputs are
    // overwritten for the same reason, also when the case leaves them empty.
    fs::remove(install_ / "client.ron");
    if (c.client_ron) write(install_ / "client.ron", *c.client_ron);
    inputs_.server = c.server;
    inputs_.updates = c.updates;
    const auto assembled = client::assembly::assemble(inputs_, Display::Headless);
    ASSERT_FALSE(assembled);
    EXPECT_THAT(assembled.error(), HasSubstr(c.text));
    // No thread may be running after a failed assembly, which shows that the error came before any
    // connection was begun.
    EXPECT_EQ(client::network::running_threads(), 0u);
  }
}

// Every file the client reads whole, each in every form that cannot be read: the client goes on
// as the file's owner says for an unreadable file, and writes nothing through a link.
TEST_F(Assembly, UnreadableFilesGiveWhatTheirOwnerGivesForNoFile) {
  const fs::path settings = root_ / "settings";
  const client::install::SocketAddress listed{"127.0.0.1", 7999};
  // Has to be built from the address that client_ron names below. inputs_.server stays unset in
  // this test, so the file decides which server folder the client looks in.
  const fs::path server_folder = *client::map_cache::server_folder(listed, inputs_.cache_root);
  protocol::MapPackage map;
  map.map = game_core::map::Map::blank(3, 2);
  // Gives the map an id that isn't all zero; the id also forms the name of the cache file in the
  // table below.
  map.map.id.bytes[0] = 9;
  map.sheet.tile_size = 32;
  const codec::Bytes map_bytes = codec::encode(map);
  const std::string client_ron = "(server: Some(\"127.0.0.1:7999\"), cert: Some(\"server.der\"))";

  using App = engine::App;
  const auto session = [](App& app) -> client::session::Session& {
    return app.world().resource_mut<client::session::Session>();
  };
  // One row for each file under test. limit is the largest size that is still read, and padding is
  // a byte the file's reader skips, so a file can grow to that size without changing its meaning.
  struct File {
    const char* what;
    fs::path path;
    std::string good;     // a file the client reads; padded with what it skips to go over the bound
    char padding;
    std::size_t limit;
    std::function<bool(App&)> read_it;  // whether the client took the good file's content
  };
  const std::vector<File> files = {
      {"client.ron", install_ / "client.ron", client_ron, ' ', client::whole_file::kTextLimit,
       [](App& app) { return app.world().resource<client::network::ServerAddress>().addr.port == 7999; }},
      {"layout.ron", settings / "layout.ron", "(window:Some((width:900.0,height:650.0,at:None)))", ' ',
       client::whole_file::kTextLimit,
       [](App& app) { return app.world().resource<client::layout::Layout>().window.has_value(); }},
      {"keys.txt", settings / "keys.txt", "attack = Alt\n", '\n', client::whole_file::kTextLimit,
       [](App& app) {
         return app.world().resource<client::keys::KeyBindings>().key(client::keys::Action::Attack).name == "Alt";
       }},
      {"settings.txt", settings / "settings.txt", "music_volume = 15\n", '\n', client::whole_file::kTextLimit,
       [&](App& app) { return session(app).settings.music_volume == 15; }},
      {"login.txt", server_folder / "login.txt", "ada\n07070707\n", '\n', client::whole_file::kTextLimit,
       [&](App& app) { return session(app).account.state == AccountState::SavedLogIn; }},
      // Bytes after the package are ignored, so a padded package is still a hit.
      {"map file", server_folder / (map.map.id.to_string() + ".map"),
       std::string(map_bytes.begin(), map_bytes.end()), '\0', protocol::kFrameLimit,
       [&](App& app) { return session(app).map_cache.get(map.map.id, map.revision()).has_value(); }},
  };

  const fs::path elsewhere = root_ / "elsewhere";
  // One way for a path to look on disk. readable is false unless a row sets it, so just the first
  // two rows expect the content to be taken.
  struct Form {
    const char* what;
    std::function<void(const File&)> make;
    bool readable = false;
  };
  const auto put = [](const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // Writes the string's full length, zero bytes included, which the encoded map and its padding
    // need.
    std::ofstream(path, std::ios::binary) << bytes;
  };
  const std::vector<Form> forms = {
      {"a good file", [&](const File& f) { put(f.path, f.good); }, true},
      {"a file at its bound", [&](const File& f) { put(f.path, f.good + std::string(f.limit - f.good.size(), f.padding)); },
       true},
      {"a folder", [&](const File& f) { fs::create_directories(f.path); }},
      {"a link to a folder",
       [&](const File& f) {
         // The target is a real, empty folder, so the loop below can tell from its contents
         // whether anything was written through the link.
         fs::create_directories(elsewhere);
         fs::create_directories(f.path.parent_path());
         fs::create_directory_symlink(elsewhere, f.path);
       }},
      {"a FIFO",
       [&](const File& f) {
         fs::create_directories(f.path.parent_path());
         // Opening a FIFO for reading normally blocks until a writer appears, and none does here,
         // so a client that simply opened the path would hang in assemble.
         ASSERT_EQ(::mkfifo(f.path.c_str(), 0600), 0);
       }},
      {"a link to a device",
       [&](const File& f) {
         fs::create_directories(f.path.parent_path());
         // Reading /dev/zero never reaches an end, so a client that read until the end of the file
         // would not come back.
         fs::create_symlink("/dev/zero", f.path);
       }},
      {"one byte over its bound",
       [&](const File& f) { put(f.path, f.good + std::string(f.limit + 1 - f.good.size(), f.padding)); }},
      {"a dangling link",
       [&](const File& f) {
         fs::create_directories(f.path.parent_path());
         fs::create_symlink(elsewhere / "missing", f.path);
       }},
      {"missing", [](const File&) {}},
  };

  for (const auto& file : files) {
    // Six files in nine forms give 54 runs, each with its own client and its own log capture.
    for (const auto& form : forms) {
      SCOPED_TRACE(std::string(file.what) + " as " + form.what);
      // remove_all copes with each form the last run may have left, be it a file, a folder, a FIFO
      // or a link.
      fs::remove_all(install_ / "client.ron");
      fs::remove_all(settings);
      fs::remove_all(*inputs_.cache_root);
      fs::remove_all(elsewhere);
      // For the other files client.ron must be good, or the client would not use the listed
      // server's folder. When client.ron itself is under test, form.make alone decides what is
      // there.
      if (file.path != install_ / "client.ron") put(install_ / "client.ron", client_ron);
      form.make(file);
      // Begins before assemble, so that warnings given while the files are first read are counted.
      client::testing::LogCapture log;

      auto assembled = client::assembly::assemble(inputs_, Display::Headless);
      ASSERT_TRUE(assembled) << assembled.error();
      auto& app = **assembled;
      // Before the first frames: a connection that fails ends the saved login's wait.
      EXPECT_EQ(file.read_it(app), form.readable);
      for (int frame = 0; frame < 3; ++frame) app.update();

      std::size_t warnings = 0;
      // Counts each captured line that names the path. A file that is too long must be reported
      // exactly once over assembly and three frames, and the other forms not at all.
      for (const auto& line : log.lines()) {
        if (line.find(file.path.string()) != std::string::npos) ++warnings;
      }
      EXPECT_EQ(warnings, std::string_view(form.what) == "one byte over its bound" ? 1u : 0u);
      // Ends the client before the checks below, so that anything it writes on its way out is
      // included.
      assembled->reset();
      // Nothing went through a link.
      EXPECT_FALSE(fs::exists(elsewhere / "missing"));
      // The folder is made by just one of the forms, and is_empty reports an error for a path that
      // doesn't exist.
      if (fs::exists(elsewhere)) {
        EXPECT_TRUE(fs::is_empty(elsewhere));
      }
    }
  }
  EXPECT_TRUE(client::testing::threads_ended());
}

}  // namespace
