// Starting the installer of a ready update, and finding the installed game.
#include "client/shell/updater.hpp"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/shell/updater_testing.hpp"
#include "engine/engine.hpp"

namespace {

using namespace client::updater;
using namespace client::updater_testing;
using updater_core::Package;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The program paths in the table need not exist on the machine. Only the resources folders are
// made on disk, and they differ just in that `installed` holds client.ron while `bare` is empty.
TEST(InstallTarget, FindsTheInstalledGame) {
  // mkdtemp overwrites the X's in place, so the template has to be a mutable string; afterwards
  // `pattern` holds the real folder's path.
  std::string pattern = (fs::temp_directory_path() / "install-target-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path installed = fs::path(pattern) / "installed";
  const fs::path bare = fs::path(pattern) / "bare";
  write_file(installed / "client.ron", "()");
  fs::create_directories(bare);

  // With `target` set, the case expects success and `reason` is not looked at; with nullopt, it
  // expects exactly the text in `reason`.
  struct Case {
    fs::path program;
    fs::path resources;
    std::string platform;
    std::optional<Target> target;
    std::string reason;
  };
  const std::string not_app = "the game isn't inside an app";
  // The `bare` rows use well-formed program paths, so the refusal can come only from the
  // resources. On macOS the app is three levels above the program:
  // /Applications/Brymoral.app/Contents/MacOS/brymoral gives /Applications/Brymoral.app. That
  // folder's name must end in .app in lower case, and paths with too few levels are refused too.
  // The AppTranslocation row has a proper .app and is still refused, because macOS runs such an
  // app from a temporary place instead of where the user keeps it.
  const std::vector<Case> cases = {
      {"/opt/brymoral/brymoral", installed, "linux", Target{"/opt/brymoral", "/opt/brymoral/brymoral"}, ""},
      {"/opt/brymoral/brymoral", bare, "linux", std::nullopt, "only an installed game updates itself"},
      {"/Applications/Brymoral.app/Contents/MacOS/brymoral", bare, "macos", std::nullopt,
       "only an installed game updates itself"},
      {"brymoral", installed, "linux", std::nullopt, "the game's program has no folder"},
      {"/Applications/Brymoral.app/Contents/MacOS/brymoral", installed, "macos",
       Target{"/Applications/Brymoral.app", "/Applications/Brymoral.app/Contents/MacOS/brymoral"}, ""},
      {"/Applications/Brymoral.APP/Contents/MacOS/brymoral", installed, "macos", std::nullopt, not_app},
      {"/Applications/Brymoral/Contents/MacOS/brymoral", installed, "macos", std::nullopt, not_app},
      {"/Contents/MacOS/brymoral", installed, "macos", std::nullopt, not_app},
      {"MacOS/brymoral", installed, "macos", std::nullopt, not_app},
      {"/private/var/folders/x/T/AppTranslocation/1234/d/Brymoral.app/Contents/MacOS/brymoral", installed, "macos",
       std::nullopt, "Move Brymoral to your Applications folder, then it can update itself."},
  };
  for (const auto& c : cases) {
    const auto target = install_target(c.program, c.resources, c.platform);
    if (c.target) {
      ASSERT_TRUE(target) << c.program << ": " << target.error();
      EXPECT_EQ(*target, *c.target);
    } else {
      ASSERT_FALSE(target) << c.program;
      EXPECT_EQ(target.error(), c.reason) << c.program;
    }
  }
  fs::remove_all(pattern);
}

// A ready update, an installed game whose folder holds a stand-in installer that records its
// arguments, and a private temporary folder.
class Restart : public ::testing::Test {
 protected:
  // The system's temporary folder is read once, before prepare() changes TMPDIR. Reading it again
  // in a later prepare() would look inside a root that has already been removed.
  void SetUp() override {
    temp = fs::temp_directory_path();
    prepare();
  }

  // Builds a complete, startable update under a fresh root. FailuresKeepTheGameRunning calls it
  // again for each case, so whatever a case alters has to be set here, not in SetUp.
  void prepare() {
    std::string pattern = (temp / "client-restart-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    exits = 0;
    fs::create_directories(root / "tmp");
    // Makes restart_with create its private folder under this root, where private_folders() can
    // find and count it.
    env.set("TMPDIR", (root / "tmp").c_str());
    const fs::path record = root / "record";
    // The script writes one argument per line to record.tmp and then renames it. A test that sees
    // `record` can therefore read it whole, not half written.
    write_file(root / "game" / "talveri-updater",
               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.string() +
                   ".tmp'\nmv '" + record.string() + ".tmp' '" + record.string() + "'\n");
    // Execute permission lets the script be started; group read makes the mode 0740, distinct
    // enough to show that the copy keeps the original's mode.
    fs::permissions(root / "game" / "talveri-updater", fs::perms::owner_all | fs::perms::group_read);
    const std::string bytes = "release bytes";
    // File, size and hash come from the same 13 bytes, so the package check passes until a case
    // changes the file.
    write_file(root / "updates" / "game.tar.gz", bytes);
    package = Package{"game.tar.gz", bytes.size(), sha256_hex(bytes)};
    updater.target = Target{root / "game", root / "game" / "brymoral"};
    updater.status = Status{Status::Ready{"2.0.0", root / "updates" / "game.tar.gz", package}};
    updater.restart = true;
  }
  void TearDown() override { fs::remove_all(root); }

  std::vector<fs::path> private_folders() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(root / "tmp")) found.push_back(entry.path());
    return found;
  }

  // Exiting is only counted, so the test process lives on to inspect the result.
  void restart_now(const std::optional<fs::path>& settings) {
    restart_with(updater, [&] { ++exits; }, settings);
  }

  client::testing::ScopedEnv env;
  fs::path temp, root;
  Package package;
  Updater updater;
  int exits = 0;
};

TEST_F(Restart, StartsTheInstallerCopyWithTheTenArguments) {
  LogCapture log;
  restart_now(root / "settings");
  // The exit request is checked without waiting, since restart_with asks for it as soon as the
  // installer is started, not when it is done.
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(updater.restart);
  EXPECT_TRUE(updater.status.get<Status::Ready>());
  // The installer runs as a separate process, so its record may appear later.
  ASSERT_TRUE(eventually([&] { return fs::exists(root / "record"); }));

  const auto folders = private_folders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(fs::status(folders[0]).permissions() & fs::perms::all, fs::perms::owner_all);
  // The installer runs from a copy because the original lies in the very folder it is to replace.
  // The process id in the name is this process's own, the same one passed after --wait.
  const fs::path copy = folders[0] / ("talveri-updater-" + std::to_string(getpid()));
  EXPECT_EQ(read_file(copy), read_file(root / "game" / "talveri-updater"));
  EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_all | fs::perms::group_read);

  const std::string expected = "--wait\n" + std::to_string(getpid()) + "\n--package\n" +
                               (root / "updates" / "game.tar.gz").string() + "\n--into\n" + (root / "game").string() +
                               "\n--start\n" + (root / "game" / "brymoral").string() + "\n--log\n" +
                               (root / "settings" / "updater.log").string() + "\n";
  EXPECT_EQ(read_file(root / "record"), expected);
  EXPECT_THAT(log.text(), HasSubstr("info client::updater: updater: the helper is installing the update; quitting"));
}

TEST_F(Restart, EngineSystemsReceiveAndRestart) {
  env.set("TALVERI_SETTINGS", (root / "settings").c_str());

  engine::App app;
  // No request yet, so the first update() shows receiving alone.
  updater.restart = false;
  updater.receiver = std::make_shared<StatusChannel>();
  // Keep a handle to the channel before the updater is moved into the app.
  auto channel = updater.receiver;
  app.insert_resource(std::move(updater));
  app.add_systems(engine::Update, engine::group(receive, restart));
  const Status ready{Status::Ready{"2.0.0", root / "updates" / "game.tar.gz", package}};
  // Both statuses wait for the same frame, and the later one, Ready, must win.
  channel->send(Status{Status::Downloading{"2.0.0", 5, 13}});
  channel->send(ready);
  app.update();
  EXPECT_EQ(app.world().resource<Updater>().status, ready);
  EXPECT_EQ(app.exit_requested(), std::nullopt);

  // The channel is empty in this frame, so the Ready status from the previous one has to survive
  // for the restart to go through.
  app.world().resource<Updater>().restart = true;
  app.update();
  EXPECT_FALSE(app.world().resource<Updater>().restart);
  EXPECT_EQ(app.exit_requested(), engine::AppExit{0});
  ASSERT_TRUE(eventually([&] { return fs::exists(root / "record"); }));
  EXPECT_THAT(read_file(root / "record"), HasSubstr("--log\n" + (root / "settings" / "updater.log").string() + "\n"));
}

// With no settings folder, the log path falls back to the private folder made for this start.
TEST_F(Restart, WithoutSettingsFolderTheLogGoesBesideTheCopy) {
  restart_now(std::nullopt);
  ASSERT_TRUE(eventually([&] { return fs::exists(root / "record"); }));
  const auto folders = private_folders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_THAT(read_file(root / "record"), HasSubstr("--log\n" + (folders[0] / "talveri-updater.log").string() + "\n"));
}

TEST_F(Restart, RequestWhileNotReadyIsDropped) {
  for (const Status& status : {Status{Status::Checking{}}, Status{Status::Downloading{"2.0.0", 1, 9}},
                               Status{Status::Failed{"x"}}}) {
    updater.status = status;
    // Set again each round, because restart_with clears the request even when it drops it.
    updater.restart = true;
    restart_now(root / "settings");
    EXPECT_FALSE(updater.restart);
    EXPECT_EQ(updater.status, status);
  }
  // The opposite case: an update is ready but nobody asked for a restart. The count and the folder
  // check below cover all four calls.
  updater.restart = false;
  updater.status = Status{Status::Ready{"2.0.0", root / "updates" / "game.tar.gz", package}};
  restart_now(root / "settings");
  EXPECT_EQ(exits, 0);
  EXPECT_TRUE(private_folders().empty());
}

TEST_F(Restart, FailuresKeepTheGameRunning) {
  // `arrange` spoils one thing after prepare() has built a working setup. The reason uses {root}
  // because each case gets a new root, unknown when the table is built.
  struct Case {
    std::function<void()> arrange;
    std::string reason;  // the start of the Failed text
  };
  const std::vector<Case> cases = {
      {[&] { fs::remove(root / "game" / "talveri-updater"); },
       "can't copy {root}/game/talveri-updater: No such file or directory"},
      {[&] { updater.target = codec::fail(std::string("only an installed game updates itself")); },
       "only an installed game updates itself"},
      {[&] { updater.target = Target{"app", "brymoral"}; }, "the game's program has no folder"},
      {[&] { write_file(root / "updates" / "game.tar.gz", "release bytez"); },
       "the download isn't the file the release lists"},
      {[&] { fs::remove(root / "updates" / "game.tar.gz"); }, "can't read {root}/updates/game.tar.gz: "},
  };
  for (const auto& c : cases) {
    // Removes the previous root first, as prepare() overwrites the only record of its path;
    // TearDown then removes the last one.
    fs::remove_all(root);
    prepare();
    LogCapture log;
    c.arrange();
    std::string reason = c.reason;
    if (const auto at = reason.find("{root}"); at != std::string::npos) reason.replace(at, 6, root.string());
    restart_now(root / "settings");
    EXPECT_EQ(exits, 0) << reason;
    const auto* failed = updater.status.get<Status::Failed>();
    ASSERT_NE(failed, nullptr) << reason;
    // Only the start is compared, since the row for the missing package leaves out the system's
    // own error text.
    EXPECT_THAT(failed->reason, StartsWith(reason));
    EXPECT_THAT(log.text(), HasSubstr("warning client::updater: couldn't start the update: " + failed->reason));
    // A failed start must leave no private folder behind, whichever step it failed at.
    EXPECT_TRUE(private_folders().empty()) << c.reason;
  }
}

}  // namespace
