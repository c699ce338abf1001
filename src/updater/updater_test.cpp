/*
 * Tests the installer from outside and from within. Most outcomes are checked by running the built
 * program as a child, with a PATH that holds just links to tar and gzip; others call run()
 * directly with parts of System replaced, to make renames fail or to keep the game running. The
 * Install fixture gives each test its own temporary folder, and results are read back from files:
 * the text of "version" tells old from new, the starter script leaves a "started" file, and the
 * log shows the steps taken. The installer doesn't wait for the game it starts, so that file has
 * to be polled for.
 */
#include "updater/updater.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace talveri_updater;
using ::testing::HasSubstr;

namespace {

// A missing file reads as empty text, so a comparison with "old" or "new" also proves that the
// file exists.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& text, bool executable = false) {
  fs::create_directories(path.parent_path());
  // The temporary stream is closed at the end of this statement, so the content is complete before
  // a script is made executable and run.
  std::ofstream(path, std::ios::binary) << text;
  if (executable) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

// The code stays -1 when the program couldn't be started or was ended by a signal.
struct Ran {
  int code = -1;
  std::string err;
};

// Runs a program with an argument vector; `path` replaces PATH when given.
Ran run_program(const std::vector<std::string>& args, const std::string& path = "",
                const fs::path& err_file = "") {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    // The inherited entry is left out rather than followed by a second one, since a lookup would
    // find the first.
    if (!path.empty() && std::string_view(*e).starts_with("PATH=")) continue;
    env_text.emplace_back(*e);
  }
  if (!path.empty()) env_text.push_back("PATH=" + path);
  // Pointers are taken only once env_text is complete, because a growing vector moves its strings.
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!err_file.empty()) {
    // Emptied on each run, so the text read back belongs to this child alone.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  pid_t child = 0;
  const bool by_path = args[0].find('/') == std::string::npos;
  int error = by_path ? posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data())
                      : posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return {};
  int status = 0;
  waitpid(child, &status, 0);
  Ran ran;
  ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (!err_file.empty()) ran.err = read_file(err_file);
  return ran;
}

// The id of a process that has ended.
std::uint32_t ended_pid() {
  pid_t child = 0;
  char arg0[] = "true";
  char* argv[] = {arg0, nullptr};
  posix_spawnp(&child, "true", nullptr, nullptr, argv, environ);
  int status = 0;
  // The wait also frees the id. A child that has ended but wasn't waited for still answers kill()
  // with signal 0, and the installer would take it for a running game.
  waitpid(child, &status, 0);
  return static_cast<std::uint32_t>(child);
}

// Polls 400 times at 25 ms, so it gives up after about ten seconds. A test that expects no file
// shouldn't use it, as it would sit out the full time.
bool eventually_exists(const fs::path& path) {
  for (int i = 0; i < 400 && !fs::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return fs::exists(path);
}

// Checks the shape of each line and returns the messages without their times. For "12 installed"
// the blank is at 2, which is also the first character that isn't a digit, and "installed" is
// kept.
std::vector<std::string> log_messages(const fs::path& log) {
  std::vector<std::string> messages;
  std::istringstream lines(read_file(log));
  for (std::string line; std::getline(lines, line);) {
    const auto blank = line.find(' ');
    EXPECT_NE(blank, std::string::npos) << line;
    EXPECT_GT(blank, 0u) << line;
    EXPECT_EQ(line.find_first_not_of("0123456789"), blank) << line;
    messages.push_back(line.substr(blank + 1));
  }
  return messages;
}

// A folder with an installed game, a release archive, a game starter that records its start
// and a search path holding the real tar and gzip.
class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so it needs a buffer of its own that
    // can be changed.
    std::string pattern = (fs::temp_directory_path() / "updater-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    games = root / "games";
    app = games / "Game";
    write_file(app / "version", "old");
    // The script stands in for the game. It lies outside the application folder, so it can be
    // started even when the swap leaves that folder missing.
    write_file(root / "starter", "#!/bin/sh\necho started >> '" + (root / "started").string() + "'\n",
               true);
    // A separate search path lets a test remove or replace tar without touching the system. Tar
    // may need gzip from the same path.
    fs::create_directories(root / "bin");
    fs::create_symlink("/usr/bin/tar", root / "bin" / "tar");
    fs::create_symlink("/usr/bin/gzip", root / "bin" / "gzip");
    package = root / "release.tar.gz";
    // The logs folder isn't created here; opening the log has to make it.
    log = root / "logs" / "updater.log";
  }
  void TearDown() override {
    // A started stand-in may still be writing its record.
    std::error_code error;
    // Tries up to 20 times with 50 ms between failures, about a second in all.
    for (int i = 0; i < 20 && fs::exists(root); ++i) {
      fs::remove_all(root, error);
      if (error) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // Packs the staged entries (relative to the stage folder) with the real tar.
  void pack(const std::vector<std::string>& entries, bool keep_names = false) {
    std::vector<std::string> args = {"tar", keep_names ? "-czPf" : "-czf", package.string(), "-C",
                                     (root / "stage").string()};
    args.insert(args.end(), entries.begin(), entries.end());
    ASSERT_EQ(run_program(args).code, 0);
  }

  // The folder is named unlike the installed "Game", so a passing test shows that the release
  // takes over the installed name.
  void stage_release(const std::string& folder = "Game-2") {
    write_file(root / "stage" / folder / "version", "new");
  }

  // The order is the one parse() insists on, which is why job() can use the result without a
  // check.
  std::vector<std::string> args(std::uint32_t pid) const {
    return {"--wait", std::to_string(pid), "--package", package.string(), "--into", app.string(),
            "--start", (root / "starter").string(), "--log", log.string()};
  }

  // The default id suits tests that replace the process probe. With the real probe, pass an id
  // from ended_pid().
  Job job(std::uint32_t pid = 1) const { return *parse(args(pid)); }

  Ran run_installer() {
    std::vector<std::string> argv = {TALVERI_UPDATER_PROGRAM};
    // The process has already ended, so the installer's first check succeeds and no test sits
    // through a sleep.
    auto rest = args(ended_pid());
    argv.insert(argv.end(), rest.begin(), rest.end());
    return run_program(argv, (root / "bin").string(), root / "stderr");
  }

  bool started() { return eventually_exists(root / "started"); }
  // The missing old-version folder shows that the game was never moved or has been moved back. The
  // folder for new files isn't checked, since a refused archive can leave it behind.
  void expect_untouched() {
    EXPECT_EQ(read_file(app / "version"), "old");
    EXPECT_FALSE(fs::exists(games / ".talveri-update-old"));
  }

  fs::path root, games, app, package;
  fs::path log;
};

TEST(CommandLine, AcceptsExactlyTheTenArguments) {
  const std::vector<std::string> good = {"--wait", "4242", "--package", "p.tgz", "--into", "/a/Game",
                                         "--start", "/a/Game/game", "--log", "/l/u.log"};
  EXPECT_EQ(parse(good), (Job{4242, "p.tgz", "/a/Game", "/a/Game/game", "/l/u.log"}));

  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  // Changes one argument of the good line, so each such case fails for a single reason.
  auto with = [&](std::size_t i, std::string v) {
    auto a = good;
    a[i] = std::move(v);
    return a;
  };
  auto eleven = good;
  eleven.push_back("extra");
  // The ids probe separate limits: 4294967296 doesn't fit 32 bits, while 4294967295 does but is
  // above the largest pid_t. As a pid_t it would turn into -1, which kill() takes to mean every
  // process it may signal.
  const std::vector<Case> bad = {
      {"nine", {good.begin(), good.end() - 1}},
      {"eleven", eleven},
      {"capital W", with(0, "--Wait")},
      {"misspelt", with(2, "--pakage")},
      {"swapped", {"--package", "p", "--wait", "1", "--into", "a", "--start", "s", "--log", "l"}},
      {"negative", with(1, "-5")},
      {"above 32 bits", with(1, "4294967296")},
      {"above pid_t", with(1, "4294967295")},
      {"zero", with(1, "0")},
      {"not a number", with(1, "12a")},
      {"empty", with(1, "")},
      {"blank", with(1, " 12")},
  };
  for (const auto& c : bad) EXPECT_EQ(parse(c.args), std::nullopt) << c.what;
}

TEST_F(Install, WrongCommandLinePrintsUsageAndTouchesNothing) {
  stage_release();
  pack({"Game-2"});
  auto ten = args(ended_pid());
  // One argument too few, one too many, and ten with a misspelt name.
  const std::vector<std::vector<std::string>> lines = {
      {ten.begin(), ten.end() - 1},
      [&] { auto a = ten; a.push_back("x"); return a; }(),
      [&] { auto a = ten; a[8] = "--lgo"; return a; }(),
  };
  for (const auto& line : lines) {
    std::vector<std::string> argv = {TALVERI_UPDATER_PROGRAM};
    argv.insert(argv.end(), line.begin(), line.end());
    const Ran ran = run_program(argv, (root / "bin").string(), root / "stderr");
    EXPECT_EQ(ran.code, 1);
    EXPECT_EQ(ran.err, usage);
  }
  // The log's constructor creates this folder, so its absence shows that the program stopped
  // before run().
  EXPECT_FALSE(fs::exists(root / "logs"));
  EXPECT_TRUE(fs::exists(package));
  expect_untouched();
  EXPECT_FALSE(fs::exists(root / "started"));
}

TEST_F(Install, GoodArchiveReplacesTheGameAndStartsIt) {
  stage_release();
  pack({"Game-2"});
  const Ran ran = run_installer();
  EXPECT_EQ(ran.code, 0) << ran.err;
  EXPECT_EQ(read_file(app / "version"), "new");
  // Both working folders must be gone, and the package too, as it is of no use after a success.
  EXPECT_FALSE(fs::exists(games / ".talveri-update-new"));
  EXPECT_FALSE(fs::exists(games / ".talveri-update-old"));
  EXPECT_FALSE(fs::exists(package));
  EXPECT_TRUE(started());
  // The exact list also rules out extra lines, such as one about a failed move.
  EXPECT_THAT(log_messages(log),
              ::testing::ElementsAre("updating " + app.string() + " from " + package.string(),
                                     "installed", "started the game"));
}

TEST_F(Install, OnlyTheVisibleFolderCounts) {
  // One folder counts. The others test a rule each: a hidden folder and a hidden file are skipped
  // by name, and README because it isn't a folder.
  stage_release();
  write_file(root / "stage" / ".hidden" / "x", "x");
  write_file(root / "stage" / ".DS_Store", "x");
  write_file(root / "stage" / "README", "x");
  pack({"Game-2", ".hidden", ".DS_Store", "README"});
  EXPECT_EQ(run_installer().code, 0);
  EXPECT_EQ(read_file(app / "version"), "new");
  EXPECT_TRUE(started());
}

TEST_F(Install, ArchiveWithoutExactlyOneFolderKeepsTheOldGame) {
  struct Case {
    std::vector<std::string> entries;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {{"Game-2", "Other"}, "the update should hold one folder, but holds 2"},
      {{"README"}, "the update should hold one folder, but holds 0"},
  };
  // The cases share one fixture, so whatever the last one left is cleared first. An old "started"
  // file would satisfy the check at once, and an old log would shift the message numbers.
  for (const auto& c : cases) {
    fs::remove_all(root / "stage");
    fs::remove(root / "started");
    fs::remove(log);
    // Everything is staged each time; the entries of the case decide what gets into the archive.
    stage_release();
    stage_release("Other");
    write_file(root / "stage" / "README", "x");
    pack(c.entries);
    EXPECT_EQ(run_installer().code, 1);
    expect_untouched();
    EXPECT_TRUE(fs::exists(package));
    EXPECT_TRUE(started());
    const auto messages = log_messages(log);
    // The messages are the opening line, the failure and the start of the game, so the reason is
    // at index 1.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1], "couldn't install, so the old version stays: " + c.reason);
    EXPECT_EQ(messages[2], "started the game");
  }
}

TEST_F(Install, FailingTarKeepsTheOldGameAndStillStartsIt) {
  stage_release();
  pack({"Game-2"});
  // The link has to go first, or writing the script would follow it to the system's tar.
  fs::remove(root / "bin" / "tar");
  // The script fails on the first call, which only lists the archive, so nothing gets unpacked.
  write_file(root / "bin" / "tar", "#!/bin/sh\nexit 2\n", true);
  EXPECT_EQ(run_installer().code, 1);
  expect_untouched();
  EXPECT_TRUE(started());
  EXPECT_EQ(log_messages(log).at(1),
            "couldn't install, so the old version stays: couldn't unpack the update (exit status: 2)");
}

TEST_F(Install, MissingTarIsReported) {
  stage_release();
  pack({"Game-2"});
  fs::remove(root / "bin" / "tar");
  EXPECT_EQ(run_installer().code, 1);
  expect_untouched();
  // Only the fixed part is compared, because the system supplies the wording after the colon.
  EXPECT_THAT(log_messages(log).at(1), HasSubstr("stays: couldn't run tar: "));
  EXPECT_TRUE(started());
}

TEST_F(Install, MembersOutsideTheFolderAreRefused) {
  const fs::path outside = root / "outside";
  struct Case {
    std::string member;
    fs::path lands;
  };
  const std::vector<Case> cases = {
      {"../outside/dotdot", outside / "dotdot"},
      {"Game-2/../../outside/nested", outside / "nested"},
      {(outside / "absolute").string(), outside / "absolute"},
  };
  for (const auto& c : cases) {
    fs::remove_all(root / "stage");
    fs::remove_all(outside);
    fs::remove(log);
    stage_release();
    write_file(root / "stage" / "sub" / "placeholder", "x");
    // The file must exist for tar to pack it. It is deleted again before the installer runs, so
    // finding it afterwards would mean that the installer wrote it.
    write_file(c.lands, "evil");
    // Packed from inside the stage so that the name is stored as written.
    ASSERT_EQ(run_program({"tar", "-czPf", package.string(), "-C", (root / "stage").string(), "Game-2",
                           c.member}).code, 0);
    fs::remove_all(outside);
    EXPECT_EQ(run_installer().code, 1) << c.member;
    EXPECT_FALSE(fs::exists(c.lands)) << c.member;
    // A tar that strips the leading "../" would unpack the first member here. The folder's absence
    // shows that the archive was refused before unpacking.
    EXPECT_FALSE(fs::exists(games / ".talveri-update-new" / "outside"));
    expect_untouched();
    EXPECT_THAT(log_messages(log).at(1), HasSubstr("the update holds a path outside its folder")) << c.member;
  }
}

TEST_F(Install, UnwritableLogFolderStillInstalls) {
  // A plain file where a folder is needed makes both creating the folder and opening the log fail.
  // The update must go on without a log, so no messages are checked.
  write_file(root / "not-a-folder", "x");
  log = root / "not-a-folder" / "updater.log";
  stage_release();
  pack({"Game-2"});
  EXPECT_EQ(run_installer().code, 0);
  EXPECT_EQ(read_file(app / "version"), "new");
  EXPECT_TRUE(started());
}

TEST_F(Install, TrailingSlashOnTheApplication) {
  stage_release();
  pack({"Game-2"});
  Job j = job(ended_pid());
  // Were the slashes kept, the parent would come out as the game's own folder, and the working
  // folders would be made inside it. The last checks look in both places.
  j.into = app.string() + "//";
  EXPECT_EQ(run(j, System::real()), 0);
  EXPECT_EQ(read_file(app / "version"), "new");
  EXPECT_FALSE(fs::exists(games / ".talveri-update-new"));
  EXPECT_FALSE(fs::exists(app / ".talveri-update-new"));
  EXPECT_TRUE(started());
}

// A rename that fails on the listed calls (counted from 1).
System failing_renames(std::vector<int> failing) {
  System system = System::real();
  // Shared, because std::function copies the lambda and all copies have to count together.
  auto calls = std::make_shared<int>(0);
  system.rename = [calls, failing](const fs::path& from, const fs::path& to, std::error_code& error) {
    ++*calls;
    if (std::find(failing.begin(), failing.end(), *calls) != failing.end()) {
      // Reports the error and leaves the files as they are, as a refused rename would.
      error = std::make_error_code(std::errc::device_or_resource_busy);
      return;
    }
    fs::rename(from, to, error);
  };
  return system;
}

TEST_F(Install, FailingSwapIsRolledBack) {
  stage_release();
  pack({"Game-2"});
  // In a plain run, call 1 moves the game aside, call 2 moves the new version in and call 3 is the
  // move back. Here just the second fails, so the third restores the game.
  EXPECT_EQ(run(job(ended_pid()), failing_renames({2})), 1);
  expect_untouched();
  EXPECT_FALSE(fs::exists(games / ".talveri-update-new"));
  EXPECT_TRUE(fs::exists(package));
  EXPECT_TRUE(started());
  EXPECT_THAT(log_messages(log).at(1),
              HasSubstr("couldn't install, so the old version stays: can't move the new version in: "));
}

TEST_F(Install, FailingMoveAsideChangesNothing) {
  stage_release();
  pack({"Game-2"});
  // The game is still at its place when the first rename fails, so nothing has to be moved back.
  EXPECT_EQ(run(job(ended_pid()), failing_renames({1})), 1);
  expect_untouched();
  EXPECT_THAT(log_messages(log).at(1), HasSubstr("stays: can't move the installed game aside: "));
  EXPECT_TRUE(started());
}

TEST_F(Install, FailedRollbackKeepsTheOldVersionForTheNextRun) {
  stage_release();
  pack({"Game-2"});
  // With calls 2 and 3 failing, neither version reaches the game's place, and the old one is left
  // only in its side folder.
  EXPECT_EQ(run(job(ended_pid()), failing_renames({2, 3})), 1);
  EXPECT_FALSE(fs::exists(app));
  EXPECT_EQ(read_file(games / ".talveri-update-old" / "version"), "old");
  const auto messages = log_messages(log);
  // One line more than other failures give: the failed move back is logged before the reason for
  // the failed install.
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_THAT(messages[1], HasSubstr("couldn't move the old version back, so it stays in "));
  EXPECT_THAT(messages[2], HasSubstr("can't move the new version in: "));

  // The next run puts the old version back before it installs.
  fs::remove(log);
  // The repair takes call 1 here, so moving aside is call 2 and moving in is call 3. That one
  // fails, and call 4 brings the old version back.
  EXPECT_EQ(run(job(ended_pid()), failing_renames({3})), 1);
  expect_untouched();

  // Works with the same archive, which also shows that the failed runs kept the package.
  EXPECT_EQ(run(job(ended_pid()), System::real()), 0);
  EXPECT_EQ(read_file(app / "version"), "new");
}

TEST_F(Install, ClientThatStaysLeavesEverythingAndDoesNotStartTheGame) {
  stage_release();
  pack({"Game-2"});
  System system = System::real();
  auto slept = std::make_shared<std::chrono::milliseconds>(0);
  system.running = [](std::uint32_t) { return true; };
  // Adds up the time without sleeping: 240 sleeps of 250 ms make the 60 seconds expected below,
  // and the test takes no such time.
  system.sleep = [slept](std::chrono::milliseconds d) { *slept += d; };
  EXPECT_EQ(run(job(), system), 1);
  EXPECT_EQ(*slept, std::chrono::seconds(60));
  expect_untouched();
  EXPECT_FALSE(fs::exists(games / ".talveri-update-new"));
  EXPECT_TRUE(fs::exists(package));
  // A game started by mistake would run in the background, so it gets a moment to leave its record
  // before the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(root / "started"));
  EXPECT_THAT(log_messages(log), ::testing::ElementsAre(HasSubstr("updating "),
                                                        "the game didn't exit, so nothing was changed"));
}

// The game starts a copy of the installer from a private folder of its own, named after the
// game's process id; that copy removes itself and the folder at the end of every run.
TEST_F(Install, TheGamesCopyOfTheInstallerRemovesItselfWhateverTheOutcome) {
  struct Case {
    const char* what;
    std::vector<std::string> folders;  // staged and packed into the release
    bool starter_missing;
    bool log_beside_the_copy;  // where the game puts the log without a settings folder
    int code;
  };
  // A failed start still gives code 0, because the exit code tells only whether the install
  // succeeded. The refused archive gives 1.
  const Case cases[] = {
      {"a successful update", {"Game-2"}, false, false, 0},
      {"a refused archive", {"Game-2", "Other"}, false, false, 1},
      {"a failed start", {"Game-2"}, true, false, 0},
      {"a log beside the copy stays, with what was written to it", {"Game-2"}, false, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier case may have put the new version here, so each one begins with the old game
    // again.
    fs::remove_all(app);
    write_file(app / "version", "old");
    fs::remove_all(root / "stage");
    for (const auto& folder : c.folders) stage_release(folder);
    pack(c.folders);
    fs::remove(root / "started");

    std::string pattern = (root / "talveri-updater-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const std::uint32_t pid = ended_pid();
    // The copy removes itself only if its name ends in the id passed with --wait, so both use the
    // same pid.
    const fs::path copy = folder / ("talveri-updater-" + std::to_string(pid));
    fs::copy_file(TALVERI_UPDATER_PROGRAM, copy);
    const fs::path used_log = c.log_beside_the_copy ? folder / "talveri-updater.log" : log;
    const fs::path starter = c.starter_missing ? root / "no-such-starter" : root / "starter";

    const Ran ran = run_program({copy.string(), "--wait", std::to_string(pid), "--package", package.string(), "--into",
                                 app.string(), "--start", starter.string(), "--log", used_log.string()},
                                (root / "bin").string(), root / "stderr");
    EXPECT_EQ(ran.code, c.code) << ran.err;
    // The exit code also tells which version must be in place.
    EXPECT_EQ(read_file(app / "version"), c.code == 0 ? "new" : "old");
    // Without a starter there will be no record, and waiting for one would cost the full ten
    // seconds.
    if (!c.starter_missing) {
      EXPECT_TRUE(started());
    }
    EXPECT_FALSE(fs::exists(copy));
    // A log with lines in it is kept, and so is its folder, since removing a folder that isn't
    // empty fails. Otherwise the folder has to be gone too.
    if (c.log_beside_the_copy) {
      EXPECT_THAT(log_messages(used_log), ::testing::Contains("installed"));
    } else {
      EXPECT_FALSE(fs::exists(folder));
    }
  }
}

TEST_F(Install, AnInstallerNotNamedAsTheGamesCopyStays) {
  stage_release();
  pack({"Game-2"});
  const fs::path folder = root / "installed";
  fs::create_directories(folder);
  // Has no process id at the end, so remove_own_copy() returns before it deletes anything. The
  // update itself succeeds, which rules out an early stop as the reason the file stays.
  const fs::path program = folder / "talveri-updater";
  fs::copy_file(TALVERI_UPDATER_PROGRAM, program);
  std::vector<std::string> argv = {program.string()};
  auto rest = args(ended_pid());
  argv.insert(argv.end(), rest.begin(), rest.end());
  EXPECT_EQ(run_program(argv, (root / "bin").string(), root / "stderr").code, 0);
  EXPECT_TRUE(fs::exists(program));
}

TEST(Waiting, ChecksEveryQuarterSecondForAMinute) {
  struct Case {
    int runs_for;  // checks that still find the process
    bool gone;
    int checks;
    int sleeps;
  };
  // The limit is 60,000 / 250 = 240 sleeps. A process found by 240 checks is gone at check 241,
  // just in time; one that stays longer is given up after that same check.
  const std::vector<Case> cases = {
      {0, true, 1, 0},        // already gone: no sleep at all
      {3, true, 4, 3},        // gone at the fourth check
      {240, true, 241, 240},  // gone at the last check
      {1000, false, 241, 240},
  };
  for (const auto& c : cases) {
    int checks = 0;
    int sleeps = 0;
    // The rename is left unset, as waiting needs only the probe and the sleep.
    System system;
    system.running = [&](std::uint32_t pid) {
      EXPECT_EQ(pid, 77u);
      // Compares first and counts afterwards: with runs_for at 3, checks one to three find the
      // process and the fourth doesn't.
      return checks++ < c.runs_for;
    };
    system.sleep = [&](std::chrono::milliseconds d) {
      EXPECT_EQ(d, std::chrono::milliseconds(250));
      ++sleeps;
    };
    EXPECT_EQ(wait_for_exit(77, system), c.gone) << c.runs_for;
    EXPECT_EQ(checks, c.checks) << c.runs_for;
    EXPECT_EQ(sleeps, c.sleeps) << c.runs_for;
  }
}

TEST(Waiting, RealProbeTellsARunningProcessFromAnEndedOne) {
  const System system = System::real();
  // The test's own process is sure to be running and may be signalled by itself.
  EXPECT_TRUE(system.running(static_cast<std::uint32_t>(getpid())));
  EXPECT_FALSE(system.running(ended_pid()));
}

TEST(ParentFolder, IgnoresTrailingSlashes) {
  EXPECT_EQ(parent_folder("/a/Game"), fs::path("/a"));
  EXPECT_EQ(parent_folder("/a/Game///"), fs::path("/a"));
  // A bare name lies in the current folder. The root and the empty path have no parent at all,
  // which run() reports as a failed install.
  EXPECT_EQ(parent_folder("Game"), fs::path("."));
  EXPECT_EQ(parent_folder("/"), std::nullopt);
  EXPECT_EQ(parent_folder(""), std::nullopt);
}

}  // namespace
