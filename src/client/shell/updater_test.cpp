/*
 * Runs the updater's check and its background thread against a local HTTP server that offers a
 * signed manifest and a package of random bytes. A typical Site test calls publish() to set good
 * answers, replaces the one it wants to spoil, runs the check, and then compares the returned
 * status, the reports gathered on the way and what is left on disk. That order matters, because
 * publish() overwrites the answers for the manifest, the signature and the package. run_check()
 * returns once the check is over, while the tests of Updater::start() deal with a real thread and
 * so poll with eventually().
 */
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

#include "client/shell/updater_testing.hpp"
#include "engine/engine.hpp"
#include "test_http_server.hpp"

namespace {

using namespace client::updater;
using namespace client::updater_testing;
using updater_core::Package;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// A fresh key pair for each fixture: key() is what the updater is told to trust, and sign() makes
// signatures that match it.
struct Signer {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};
  Signer() {
    // sodium_init() returns 1 when the library is already initialised, as it is from the second
    // test on, so only a negative result is a failure. It has to come before the key pair is made.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk.data(), sk.data());
  }
  updater_core::ReleaseKey key() const { return *updater_core::release_key_from(updater_core::to_hex(pk)); }
  // Signs the exact bytes of `message` and gives the signature as hex with a newline, the form
  // served as manifest.ron.sig. One changed byte in the manifest, even a trailing space, needs a
  // new signature.
  std::string sign(std::string_view message) const {
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), sk.data());
    return updater_core::to_hex(signature) + "\n";
  }
};

// Looks through this process's own threads in /proc, so it works on Linux only. The kernel ends
// `comm` with a newline, which is why the compared text has one. A thread that ends during the
// walk reads as empty text and doesn't match.
bool thread_named_updater_exists() {
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    if (read_file(task.path() / "comm") == "updater\n") return true;
  }
  return false;
}

// The seed is fixed, so each run gets the same bytes and a failure can be repeated. The cast keeps
// the low byte of each number.
std::string random_bytes(std::size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// An update site on 127.0.0.1 with a signed manifest for one release, and a cache folder.
class Site : public ::testing::Test {
 protected:
  // mkdtemp() replaces the X's inside the string it is given, so `root` is set from `pattern` only
  // afterwards. `downloads` is named but not made, which lets a test see whether the updater made
  // it. `release` must be filled before `package`, which takes its size and hash from it.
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
    // Kept in a member because the signature is made over these very bytes, and because tests
    // later extend or pad the same text. The size and hash describe `release` even when other
    // bytes are served.
    manifest = "Manifest(\n  version: \"" + version + "\",\n  protocol: 36,\n  packages: {\n    \"" +
               std::string(updater_core::platform_key) + "\": (file: \"" + package.file + "\", size: " +
               std::to_string(package.size) + ", sha256: \"" + package.sha256 + "\"),\n  },\n)\n";
    server.answer("/manifest.ron", {200, manifest});
    server.answer("/manifest.ron.sig", {200, signer.sign(manifest)});
    test_http::Response file{200, served.value_or(release)};
    server.answer("/" + package.file, file);
  }

  // Checks as a client at version 0.1.6. Reports are added to `reports` without clearing it, so a
  // test that looks at the reports of a later check clears them first.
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

  // For a status that isn't Failed this gives its debug text in brackets instead of following a
  // null pointer, so a failed comparison shows what came instead.
  std::string failure(const Status& status) {
    const auto* failed = status.get<Status::Failed>();
    return failed ? failed->reason : "(not failed: " + status.debug() + ")";
  }

  fs::path file() const { return downloads / package.file; }
  fs::path partial() const { return downloads / (package.file + ".part"); }

  // Short limits, so that a hanging check ends in seconds. The last value is the byte bound of the
  // small files: ManifestAndSignatureFailures has 65,537 bytes refused and 65,536 read.
  static inline const Limits fast{2000ms, 5000ms, 2000ms, 10000ms, 65'536};

  test_http::Server server;
  Signer signer;
  fs::path root, downloads;
  std::string release, manifest;
  Package package;
  std::vector<Status> reports;
};

TEST_F(Site, SameOrOlderReleaseIsUpToDate) {
  // The running version is 0.1.6, so the first round offers the same release and the second an
  // older one.
  for (const char* version : {"0.1.6", "0.1.5"}) {
    publish(version);
    reports.clear();
    EXPECT_EQ(run_check(), Status{Status::UpToDate{}}) << version;
    EXPECT_EQ(reports, std::vector<Status>{Status{Status::Checking{}}});
  }
  // Covers both rounds: the package was never asked for, and the downloads folder isn't made until
  // there is something to fetch.
  EXPECT_EQ(server.requests("/" + package.file), 0);
  EXPECT_FALSE(fs::exists(downloads));
}

TEST_F(Site, NewerReleaseIsDownloadedAndVerified) {
  // 0.1.10 is newer than 0.1.6 only when the parts are compared as numbers; compared as text it
  // would come first and nothing would be downloaded.
  publish("0.1.10");
  const Status done = run_check();
  EXPECT_EQ(done, (Status{Status::Ready{"0.1.10", file(), package}}));
  EXPECT_EQ(read_file(file()), release);
  EXPECT_FALSE(fs::exists(partial()));
  // Checking and at least three Downloading reports: the start, some progress and the end. Ready
  // is returned by the check and isn't among the reports.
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
  // The right bytes are already in place under the final name, so the check has only to hash them:
  // no Downloading report and no request for the package.
  write_file(file(), release);
  EXPECT_EQ(run_check(), (Status{Status::Ready{"1.0.0", file(), package}}));
  EXPECT_EQ(reports, std::vector<Status>{Status{Status::Checking{}}});
  EXPECT_EQ(server.requests("/" + package.file), 0);
}

TEST_F(Site, WrongFileAndLeftOverPartialAreReplaced) {
  publish("1.0.0");
  std::string changed = release;
  // Flipping one bit keeps the size at 700,000, so only the hash can tell that this file is wrong.
  changed[100] ^= 1;
  write_file(file(), changed);
  // Longer than the release on purpose. If the old partial file were overwritten without being
  // cut, 200,000 bytes of x would remain after the 700,000 good ones.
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
  // In order: one byte short (699,999), the right size with one bit changed, one byte too long
  // with a Content-Length, and 100,000 too long without one, where the excess can't be known from
  // the response's head.
  const std::vector<Case> cases = {
      {release.substr(0, release.size() - 1), true,
       "the download is " + std::to_string(release.size() - 1) + " bytes, not " + std::to_string(release.size())},
      {changed, true, "the download isn't the file the release lists"},
      {release + "x", true, "the download is bigger than the release says"},
      {release + std::string(100'000, 'x'), false, "the download is bigger than the release says"},
  };
  for (const auto& c : cases) {
    // Sets the signed manifest again; the package's answer is then replaced by the case's body, so
    // the manifest still lists the true size and hash.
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
  // 1,000 bytes are far below the 256 KiB step between reports, so this one is sent because the
  // body ended.
  EXPECT_EQ(downloading_reports().back(), (Status{Status::Downloading{"1.0.0", 1000, release.size()}}));
}

TEST_F(Site, ManifestAndSignatureFailures) {
  const std::string base = server.base();
  struct Case {
    std::function<void()> arrange;
    std::string reason;  // the start of the failure text
  };
  // Each `arrange` runs after publish() and spoils one answer, or the disk, while the rest stays
  // good. The reason is only a beginning where the text goes on with the system's or the HTTP
  // library's words.
  const std::vector<Case> cases = {
      {[&] { server.answer("/manifest.ron", {404, "gone"}); }, "can't fetch " + base + "manifest.ron: "},
      {[&] { server.answer("/manifest.ron.sig", {500, "oops"}); }, "can't fetch " + base + "manifest.ron.sig: "},
      {[&] { server.answer("/manifest.ron", {200, std::string(65'537, ' ')}); }, "can't read " + base + "manifest.ron: "},
      {[&] {
         // Without a Content-Length the size shows only while the body is read, so the bound has
         // to hold there too.
         test_http::Response big{200, std::string(65'537, ' ')};
         big.content_length = false;
         server.answer("/manifest.ron.sig", big);
       },
       "can't read " + base + "manifest.ron.sig: "},
      {[&] { server.answer("/manifest.ron.sig", {200, "\xff\xfe"}); }, "the signature isn't text"},
      {[&] { server.answer("/manifest.ron.sig", {200, "abc"}); }, "the signature isn't readable"},
      {[&] { server.answer("/manifest.ron", {200, manifest + " "}); }, "the release isn't signed by the game's key"},
      {[&] {
         // Signed with the right key, so it passes the signature check and the failure comes from
         // the version text.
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
    // Takes away the plain file the last case puts where the cache folder belongs. Left there, it
    // would also make the padded manifest's check below fail.
    fs::remove(root / "cache");
  }

  // A manifest of exactly the limit is read.
  std::string padded = manifest.substr(0, manifest.size() - 1);
  // The final newline was cut off and three bytes are appended, so the spaces fill the rest. With
  // a manifest of 200 bytes: 199 + 65,334 + 3 = 65,536.
  padded += std::string(65'536 - padded.size() - 3, ' ') + "//\n";
  ASSERT_EQ(padded.size(), 65'536u);
  server.answer("/manifest.ron", {200, padded});
  server.answer("/manifest.ron.sig", {200, signer.sign(padded)});
  // The second run_check() is part of the failure message and runs only when the expectation
  // fails.
  EXPECT_TRUE(run_check().get<Status::Ready>()) << failure(run_check());
}

TEST_F(Site, TimeLimits) {
  const std::string base = server.base();
  test_http::Response silent;
  silent.never_answer = true;
  test_http::Response trickle{200, std::string(2000, ' ')};
  // 2,000 bytes in pieces of 10 make 200 pieces. No gap is longer than 20 ms, so a limit on
  // silence alone wouldn't end this; the limit on the whole request, one second here, has to.
  trickle.piece = 10;
  trickle.between = 20ms;  // four seconds in all

  Limits limits = fast;
  limits.small_whole = 1000ms;
  publish("1.0.0");
  server.answer("/manifest.ron", silent);
  // No response at all counts as a failed fetch; the trickle below does send its head, so there
  // the failure is one of reading.
  EXPECT_THAT(failure(run_check(limits)), StartsWith("can't fetch " + base + "manifest.ron: "));
  server.answer("/manifest.ron", trickle);
  EXPECT_THAT(failure(run_check(limits)), StartsWith("can't read " + base + "manifest.ron: "));

  limits = fast;
  limits.package_head = 300ms;
  publish("1.0.0");
  server.answer("/" + package.file, silent);
  EXPECT_THAT(failure(run_check(limits)), StartsWith("can't fetch " + base + package.file + ": "));

  limits.package_whole = 1500ms;
  // 700 pieces 20 ms apart take about 14 seconds, far over the 1.5 allowed for the whole package.
  // The head arrives at once, so the 300 ms for it, still set from above, isn't what ends this.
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

// Shows that the body goes to the partial file as it arrives. The server holds back everything
// after 300,000 bytes until release(), which only the progress callback calls. An updater that
// collected the body in memory before writing would get no further than the held part.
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
                              // Leaves out the first report, at 0 bytes, and the last, at the full
                              // size. Once the server is released the size isn't measured again,
                              // so `on_disk` is from the first progress report.
                              if (d && d->got > 0 && d->got < d->total && !server.released()) {
                                on_disk = fs::file_size(partial());
                                server.release();
                              }
                            },
                            fast);
  EXPECT_TRUE(done.get<Status::Ready>()) << done.debug();
  EXPECT_TRUE(server.released()) << "no progress before the held rest of the body";
  // The first step of 256 KiB lies before the hold at 300,000 bytes, and those bytes must be in
  // the file by the time they are reported.
  EXPECT_GE(on_disk, 262'144u);
}

TEST_F(Site, PartialFileLockedByAnotherClient) {
  publish("1.0.0");
  write_file(partial(), "theirs");
  // A flock() lock belongs to the open file, not to the process, so this descriptor shuts out the
  // updater's own open of the same path just as another client would.
  const int theirs = ::open(partial().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(::flock(theirs, LOCK_EX | LOCK_NB), 0);
  EXPECT_THAT(failure(run_check()), StartsWith("can't write " + partial().string() + ": "));
  // The content is untouched, so the file must not be cut to zero before the lock is held.
  EXPECT_EQ(read_file(partial()), "theirs");
  ::close(theirs);
}

TEST_F(Site, StartDecidesWhetherToLook) {
  LogCapture log;
  // Without a site there is no thread and no channel, but the target is kept.
  Updater off = Updater::start(std::nullopt, Target{"/a", "/a/game"}, root / "cache", signer.key(), fast);
  EXPECT_EQ(off.status, Status{Status::Off{}});
  EXPECT_EQ(off.receiver, nullptr);
  EXPECT_EQ(*off.target, (Target{"/a", "/a/game"}));
  EXPECT_FALSE(thread_named_updater_exists());

  Updater no_key = Updater::start(server.base(), Target{}, root / "cache", std::nullopt, fast);
  EXPECT_EQ(no_key.status, Status{Status::Off{}});
  EXPECT_THAT(log.text(), HasSubstr("info client::updater: no release key built in (release-key.pub is empty), so no updates"));
  EXPECT_FALSE(thread_named_updater_exists());

  // Here there is a site and a key, so the missing folder is a failure to show and not Off. It is
  // known at once, before a request is made.
  Updater no_cache = Updater::start(server.base(), Target{}, std::nullopt, signer.key(), fast);
  EXPECT_EQ(no_cache.status, Status{Status::Failed{"no cache folder for downloads"}});
  EXPECT_EQ(server.requests("/manifest.ron"), 0);
}

TEST_F(Site, UpdaterThreadRunsOnItsOwnAndOutlivesTheResource) {
  LogCapture log;
  publish("2.0.0");
  test_http::Response held{200, manifest};
  // Stops the manifest after 10 bytes, which keeps the thread in the middle of its work while the
  // Updater is destroyed.
  held.hold_after = 10;
  server.answer("/manifest.ron", held);
  {
    // The target is an error, yet the check still runs and downloads: not being able to install
    // doesn't stop the look for a release.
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
  // Waiting for the thread to end first means that its last log line is written before the log is
  // read.
  EXPECT_TRUE(eventually([&] { return !thread_named_updater_exists(); }));
  EXPECT_EQ(read_file(file()), release);
  EXPECT_THAT(log.text(), HasSubstr("info client::updater: updater: Ready { version: \"2.0.0\", file: \"" + file().string() + "\" }"));
}

TEST_F(Site, FailureIsLoggedAndReceived) {
  LogCapture log;
  server.answer("/manifest.ron", {404, "no"});
  Updater updater = Updater::start(server.base(), Target{}, root / "cache", signer.key(), fast);
  // The status changes only when receive_reports() takes it from the channel, so the wait has to
  // call it on each try.
  EXPECT_TRUE(eventually([&] {
    receive_reports(updater);
    return updater.status.get<Status::Failed>() != nullptr;
  }));
  EXPECT_THAT(log.text(), HasSubstr("warning client::updater: couldn't update: can't fetch " + server.base() + "manifest.ron: "));
}

TEST(Receive, TakesEveryWaitingStatusAndKeepsTheLast) {
  // A default Updater has no channel; receiving then does nothing and the status stays Off.
  Updater updater;
  receive_reports(updater);
  EXPECT_EQ(updater.status, Status{Status::Off{}});

  updater.receiver = std::make_shared<StatusChannel>();
  updater.receiver->send(Status{Status::Checking{}});
  updater.receiver->send(Status{Status::Downloading{"1.0.0", 0, 10}});
  updater.receiver->send(Status{Status::Downloading{"1.0.0", 10, 10}});
  receive_reports(updater);
  EXPECT_EQ(updater.status, (Status{Status::Downloading{"1.0.0", 10, 10}}));
  // The channel is empty now, and an empty channel leaves the last status in place.
  receive_reports(updater);
  EXPECT_EQ(updater.status, (Status{Status::Downloading{"1.0.0", 10, 10}}));
}

}  // namespace
