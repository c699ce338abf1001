#include "client/shell/updater.hpp"

#include <dirent.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/shell/log_capture_testing.hpp"
#include "engine/engine.hpp"
#include "test_http_server.hpp"

namespace {

using namespace client::updater;
using updater_core::Package;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::chrono_literals;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string sha256_hex(std::string_view bytes) {
  updater_core::Download d;
  d.add(bytes);
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return updater_core::to_hex(digest);
}

struct Signer {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};
  Signer() {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk.data(), sk.data());
  }
  updater_core::ReleaseKey key() const { return *updater_core::release_key_from(updater_core::to_hex(pk)); }
  std::string sign(std::string_view message) const {
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), sk.data());
    return updater_core::to_hex(signature) + "\n";
  }
};

// Every log line written while it lives, as one text.
class LogCapture {
 public:
  std::string text() const {
    std::string all;
    for (const auto& line : capture_.lines()) all += line + "\n";
    return all;
  }

 private:
  client::testing::LogCapture capture_;
};

bool thread_named_updater_exists() {
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    if (read_file(task.path() / "comm") == "updater\n") return true;
  }
  return false;
}

std::string random_bytes(std::size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

template <class Predicate>
bool eventually(Predicate done) {
  for (int i = 0; i < 400 && !done(); ++i) std::this_thread::sleep_for(25ms);
  return done();
}

// An update site on 127.0.0.1 with a signed manifest for one release, and a cache folder.
class Site : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "client-updater-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    downloads = root / "cache" / "updates";
    release = random_bytes(700'000);
    package = Package{"game-9.tar.gz", release.size(), sha256_hex(release)};
  }
  void TearDown() override { fs::remove_all(root); }

  // Serves a manifest at `version` listing `listed` for this platform, and `served` as the file.
  void publish(const std::string& version, std::optional<std::string> served = std::nullopt) {
    manifest = "Manifest(\n  version: \"" + version + "\",\n  protocol: 36,\n  packages: {\n    \"" +
               std::string(updater_core::platform_key) + "\": (file: \"" + package.file + "\", size: " +
               std::to_string(package.size) + ", sha256: \"" + package.sha256 + "\"),\n  },\n)\n";
    server.answer("/manifest.ron", {200, manifest});
    server.answer("/manifest.ron.sig", {200, signer.sign(manifest)});
    test_http::Response file{200, served.value_or(release)};
    server.answer("/" + package.file, file);
  }

  Status run_check(const Limits& limits = fast) {
    return check(server.base(), updater_core::Version{0, 1, 6}, updater_core::platform_key, signer.key(), downloads,
                 [&](const Status& s) { reports.push_back(s); }, limits);
  }

  std::vector<Status> downloading_reports() const {
    std::vector<Status> found;
    for (const auto& r : reports) {
      if (r.get<Status::Downloading>()) found.push_back(r);
    }
    return found;
  }

  std::string failure(const Status& status) {
    const auto* failed = status.get<Status::Failed>();
    return failed ? failed->reason : "(not failed: " + status.debug() + ")";
  }

  fs::path file() const { return downloads / package.file; }
  fs::path partial() const { return downloads / (package.file + ".part"); }

  static inline const Limits fast{2000ms, 5000ms, 2000ms, 10000ms, 65'536};

  test_http::Server server;
  Signer signer;
  fs::path root, downloads;
  std::string release, manifest;
  Package package;
  std::vector<Status> reports;
};

TEST_F(Site, SameOrOlderReleaseIsUpToDate) {
  for (const char* version : {"0.1.6", "0.1.5"}) {
    publish(version);
    reports.clear();
    EXPECT_EQ(run_check(), Status{Status::UpToDate{}}) << version;
    EXPECT_EQ(reports, std::vector<Status>{Status{Status::Checking{}}});
  }
  EXPECT_EQ(server.requests("/" + package.file), 0);
  EXPECT_FALSE(fs::exists(downloads));
}

TEST_F(Site, NewerReleaseIsDownloadedAndVerified) {
  publish("0.1.10");
  const Status done = run_check();
  EXPECT_EQ(done, (Status{Status::Ready{"0.1.10", file(), package}}));
  EXPECT_EQ(read_file(file()), release);
  EXPECT_FALSE(fs::exists(partial()));
  ASSERT_GE(reports.size(), 4u);
  EXPECT_EQ(reports.front(), Status{Status::Checking{}});
  const auto downloading = downloading_reports();
  EXPECT_EQ(downloading.front(), (Status{Status::Downloading{"0.1.10", 0, release.size()}}));
  EXPECT_EQ(downloading.back(), (Status{Status::Downloading{"0.1.10", release.size(), release.size()}}));
  // At most one report per 256 KiB besides the first and the last.
  EXPECT_LE(downloading.size(), 2 + release.size() / 262'144);
  EXPECT_EQ(done.debug(), "Ready { version: \"0.1.10\", file: \"" + file().string() + "\" }");
}

TEST_F(Site, VerifiedPackageIsNotDownloadedAgain) {
  publish("1.0.0");
  write_file(file(), release);
  EXPECT_EQ(run_check(), (Status{Status::Ready{"1.0.0", file(), package}}));
  EXPECT_EQ(reports, std::vector<Status>{Status{Status::Checking{}}});
  EXPECT_EQ(server.requests("/" + package.file), 0);
}

TEST_F(Site, WrongFileAndLeftOverPartialAreReplaced) {
  publish("1.0.0");
  std::string changed = release;
  changed[100] ^= 1;
  write_file(file(), changed);
  write_file(partial(), std::string(900'000, 'x'));
  EXPECT_TRUE(run_check().get<Status::Ready>());
  EXPECT_EQ(read_file(file()), release);
  EXPECT_FALSE(fs::exists(partial()));
}

TEST_F(Site, DownloadNotMatchingTheListIsRefusedAndRemoved) {
  std::string changed = release;
  changed[500'000] ^= 1;
  struct Case {
    std::string served;
    bool content_length;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {release.substr(0, release.size() - 1), true,
       "the download is " + std::to_string(release.size() - 1) + " bytes, not " + std::to_string(release.size())},
      {changed, true, "the download isn't the file the release lists"},
      {release + "x", true, "the download is bigger than the release says"},
      {release + std::string(100'000, 'x'), false, "the download is bigger than the release says"},
  };
  for (const auto& c : cases) {
    publish("1.0.0");
    test_http::Response served{200, c.served};
    served.content_length = c.content_length;
    server.answer("/" + package.file, served);
    reports.clear();
    EXPECT_EQ(failure(run_check()), c.reason);
    EXPECT_FALSE(fs::exists(partial())) << c.reason;
    EXPECT_FALSE(fs::exists(file())) << c.reason;
  }
  // The short body's last report shows how far it got.
  publish("1.0.0");
  server.answer("/" + package.file, {200, release.substr(0, 1000)});
  reports.clear();
  run_check();
  EXPECT_EQ(downloading_reports().back(), (Status{Status::Downloading{"1.0.0", 1000, release.size()}}));
}

TEST_F(Site, ManifestAndSignatureFailures) {
  const std::string base = server.base();
  struct Case {
    std::function<void()> arrange;
    std::string reason;  // the start of the failure text
  };
  const std::vector<Case> cases = {
      {[&] { server.answer("/manifest.ron", {404, "gone"}); }, "can't fetch " + base + "manifest.ron: "},
      {[&] { server.answer("/manifest.ron.sig", {500, "oops"}); }, "can't fetch " + base + "manifest.ron.sig: "},
      {[&] { server.answer("/manifest.ron", {200, std::string(65'537, ' ')}); }, "can't read " + base + "manifest.ron: "},
      {[&] {
         test_http::Response big{200, std::string(65'537, ' ')};
         big.content_length = false;
         server.answer("/manifest.ron.sig", big);
       },
       "can't read " + base + "manifest.ron.sig: "},
      {[&] { server.answer("/manifest.ron.sig", {200, "\xff\xfe"}); }, "the signature isn't text"},
      {[&] { server.answer("/manifest.ron.sig", {200, "abc"}); }, "the signature isn't readable"},
      {[&] { server.answer("/manifest.ron", {200, manifest + " "}); }, "the release isn't signed by the game's key"},
      {[&] {
         const std::string bad = "(version: \"x\", protocol: 1, packages: {})";
         server.answer("/manifest.ron", {200, bad});
         server.answer("/manifest.ron.sig", {200, signer.sign(bad)});
       },
       "\"x\" isn't a version"},
      {[&] { write_file(root / "cache", "not a folder"); }, "can't make " + downloads.string() + ": "},
  };
  for (const auto& c : cases) {
    publish("1.0.0");
    c.arrange();
    EXPECT_THAT(failure(run_check()), StartsWith(c.reason));
    fs::remove(root / "cache");
  }

  // A manifest of exactly the limit is read.
  std::string padded = manifest.substr(0, manifest.size() - 1);
  padded += std::string(65'536 - padded.size() - 3, ' ') + "//\n";
  ASSERT_EQ(padded.size(), 65'536u);
  server.answer("/manifest.ron", {200, padded});
  server.answer("/manifest.ron.sig", {200, signer.sign(padded)});
  EXPECT_TRUE(run_check().get<Status::Ready>()) << failure(run_check());
}

TEST_F(Site, TimeLimits) {
  const std::string base = server.base();
  test_http::Response silent;
  silent.never_answer = true;
  test_http::Response trickle{200, std::string(2000, ' ')};
  trickle.piece = 10;
  trickle.between = 20ms;  // four seconds in all

  Limits limits = fast;
  limits.small_whole = 1000ms;
  publish("1.0.0");
  server.answer("/manifest.ron", silent);
  EXPECT_THAT(failure(run_check(limits)), StartsWith("can't fetch " + base + "manifest.ron: "));
  server.answer("/manifest.ron", trickle);
  EXPECT_THAT(failure(run_check(limits)), StartsWith("can't read " + base + "manifest.ron: "));

  limits = fast;
  limits.package_head = 300ms;
  publish("1.0.0");
  server.answer("/" + package.file, silent);
  EXPECT_THAT(failure(run_check(limits)), StartsWith("can't fetch " + base + package.file + ": "));

  limits.package_whole = 1500ms;
  test_http::Response slow_package{200, release};
  slow_package.piece = 1000;
  slow_package.between = 20ms;
  server.answer("/" + package.file, slow_package);
  EXPECT_THAT(failure(run_check(limits)), StartsWith("the download stopped: "));
  EXPECT_FALSE(fs::exists(partial()));

  // A closed port fails at once.
  const Status refused = check("http://127.0.0.1:1/", updater_core::Version{0, 1, 6}, updater_core::platform_key,
                               signer.key(), downloads, [](const Status&) {}, fast);
  EXPECT_THAT(failure(refused), StartsWith("can't fetch http://127.0.0.1:1/manifest.ron: "));
}

TEST_F(Site, BodyIsStreamedToDisk) {
  publish("1.0.0");
  test_http::Response held{200, release};
  held.piece = 16'384;
  held.hold_after = 300'000;
  server.answer("/" + package.file, held);
  std::uint64_t on_disk = 0;
  const Status done = check(server.base(), updater_core::Version{0, 1, 6}, updater_core::platform_key, signer.key(),
                            downloads,
                            [&](const Status& s) {
                              const auto* d = s.get<Status::Downloading>();
                              if (d && d->got > 0 && d->got < d->total && !server.released()) {
                                on_disk = fs::file_size(partial());
                                server.release();
                              }
                            },
                            fast);
  EXPECT_TRUE(done.get<Status::Ready>()) << done.debug();
  EXPECT_TRUE(server.released()) << "no progress before the held rest of the body";
  EXPECT_GE(on_disk, 262'144u);
}

TEST_F(Site, PartialFileLockedByAnotherClient) {
  publish("1.0.0");
  write_file(partial(), "theirs");
  const int theirs = ::open(partial().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(::flock(theirs, LOCK_EX | LOCK_NB), 0);
  EXPECT_THAT(failure(run_check()), StartsWith("can't write " + partial().string() + ": "));
  EXPECT_EQ(read_file(partial()), "theirs");
  ::close(theirs);
}

TEST_F(Site, StartDecidesWhetherToLook) {
  LogCapture log;
  Updater off = Updater::start(std::nullopt, Target{"/a", "/a/game"}, root / "cache", signer.key(), fast);
  EXPECT_EQ(off.status, Status{Status::Off{}});
  EXPECT_EQ(off.receiver, nullptr);
  EXPECT_EQ(*off.target, (Target{"/a", "/a/game"}));
  EXPECT_FALSE(thread_named_updater_exists());

  Updater no_key = Updater::start(server.base(), Target{}, root / "cache", std::nullopt, fast);
  EXPECT_EQ(no_key.status, Status{Status::Off{}});
  EXPECT_THAT(log.text(), HasSubstr("info client::updater: no release key built in (release-key.pub is empty), so no updates"));
  EXPECT_FALSE(thread_named_updater_exists());

  Updater no_cache = Updater::start(server.base(), Target{}, std::nullopt, signer.key(), fast);
  EXPECT_EQ(no_cache.status, Status{Status::Failed{"no cache folder for downloads"}});
  EXPECT_EQ(server.requests("/manifest.ron"), 0);
}

TEST_F(Site, UpdaterThreadRunsOnItsOwnAndOutlivesTheResource) {
  LogCapture log;
  publish("2.0.0");
  test_http::Response held{200, manifest};
  held.hold_after = 10;
  server.answer("/manifest.ron", held);
  {
    Updater updater = Updater::start(server.base(), codec::fail(std::string("only an installed game updates itself")),
                                     root / "cache", signer.key(), fast);
    EXPECT_EQ(updater.status, Status{Status::Checking{}});
    ASSERT_NE(updater.receiver, nullptr);
    EXPECT_TRUE(eventually([&] { return server.requests("/manifest.ron") == 1; }));
    EXPECT_TRUE(thread_named_updater_exists());
  }
  // The resource is gone; the thread still finishes the download.
  server.release();
  EXPECT_TRUE(eventually([&] { return fs::exists(file()); }));
  EXPECT_TRUE(eventually([&] { return !thread_named_updater_exists(); }));
  EXPECT_EQ(read_file(file()), release);
  EXPECT_THAT(log.text(), HasSubstr("info client::updater: updater: Ready { version: \"2.0.0\", file: \"" + file().string() + "\" }"));
}

TEST_F(Site, FailureIsLoggedAndReceived) {
  LogCapture log;
  server.answer("/manifest.ron", {404, "no"});
  Updater updater = Updater::start(server.base(), Target{}, root / "cache", signer.key(), fast);
  EXPECT_TRUE(eventually([&] {
    receive_reports(updater);
    return updater.status.get<Status::Failed>() != nullptr;
  }));
  EXPECT_THAT(log.text(), HasSubstr("warning client::updater: couldn't update: can't fetch " + server.base() + "manifest.ron: "));
}

TEST(Receive, TakesEveryWaitingStatusAndKeepsTheLast) {
  Updater updater;
  receive_reports(updater);
  EXPECT_EQ(updater.status, Status{Status::Off{}});

  updater.receiver = std::make_shared<StatusChannel>();
  updater.receiver->send(Status{Status::Checking{}});
  updater.receiver->send(Status{Status::Downloading{"1.0.0", 0, 10}});
  updater.receiver->send(Status{Status::Downloading{"1.0.0", 10, 10}});
  receive_reports(updater);
  EXPECT_EQ(updater.status, (Status{Status::Downloading{"1.0.0", 10, 10}}));
  receive_reports(updater);
  EXPECT_EQ(updater.status, (Status{Status::Downloading{"1.0.0", 10, 10}}));
}

TEST(InstallTarget, FindsTheInstalledGame) {
  std::string pattern = (fs::temp_directory_path() / "install-target-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path installed = fs::path(pattern) / "installed";
  const fs::path bare = fs::path(pattern) / "bare";
  write_file(installed / "client.ron", "()");
  fs::create_directories(bare);

  struct Case {
    fs::path program;
    fs::path resources;
    std::string platform;
    std::optional<Target> target;
    std::string reason;
  };
  const std::string not_app = "the game isn't inside an app";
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
  void SetUp() override {
    temp = fs::temp_directory_path();
    prepare();
  }

  void prepare() {
    std::string pattern = (temp / "client-restart-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    exits = 0;
    fs::create_directories(root / "tmp");
    env.set("TMPDIR", (root / "tmp").c_str());
    const fs::path record = root / "record";
    write_file(root / "game" / "talveri-updater",
               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.string() +
                   ".tmp'\nmv '" + record.string() + ".tmp' '" + record.string() + "'\n");
    fs::permissions(root / "game" / "talveri-updater", fs::perms::owner_all | fs::perms::group_read);
    const std::string bytes = "release bytes";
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
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(updater.restart);
  EXPECT_TRUE(updater.status.get<Status::Ready>());
  ASSERT_TRUE(eventually([&] { return fs::exists(root / "record"); }));

  const auto folders = private_folders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(fs::status(folders[0]).permissions() & fs::perms::all, fs::perms::owner_all);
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
  updater.restart = false;
  updater.receiver = std::make_shared<StatusChannel>();
  auto channel = updater.receiver;
  app.insert_resource(std::move(updater));
  app.add_systems(engine::Update, engine::group(receive, restart));
  const Status ready{Status::Ready{"2.0.0", root / "updates" / "game.tar.gz", package}};
  channel->send(Status{Status::Downloading{"2.0.0", 5, 13}});
  channel->send(ready);
  app.update();
  EXPECT_EQ(app.world().resource<Updater>().status, ready);
  EXPECT_EQ(app.exit_requested(), std::nullopt);

  app.world().resource<Updater>().restart = true;
  app.update();
  EXPECT_FALSE(app.world().resource<Updater>().restart);
  EXPECT_EQ(app.exit_requested(), engine::AppExit{0});
  ASSERT_TRUE(eventually([&] { return fs::exists(root / "record"); }));
  EXPECT_THAT(read_file(root / "record"), HasSubstr("--log\n" + (root / "settings" / "updater.log").string() + "\n"));
}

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
    updater.restart = true;
    restart_now(root / "settings");
    EXPECT_FALSE(updater.restart);
    EXPECT_EQ(updater.status, status);
  }
  updater.restart = false;
  updater.status = Status{Status::Ready{"2.0.0", root / "updates" / "game.tar.gz", package}};
  restart_now(root / "settings");
  EXPECT_EQ(exits, 0);
  EXPECT_TRUE(private_folders().empty());
}

TEST_F(Restart, FailuresKeepTheGameRunning) {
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
    EXPECT_THAT(failed->reason, StartsWith(reason));
    EXPECT_THAT(log.text(), HasSubstr("warning client::updater: couldn't start the update: " + failed->reason));
    EXPECT_TRUE(private_folders().empty()) << c.reason;
  }
}

}  // namespace
