/*
 * Runs the built client as a separate process on an X display and judges it from outside, by its
 * exit code, standard error, log, settings files and the window that the X server reports. A test
 * first puts its files in place and adjusts env_ and unset_, then calls start, then either waits
 * for a program that ends by itself or looks for the window and closes it. The process number in
 * pid_ ties these steps together: start sets it, the window search compares against it, and wait
 * clears it once the child has been collected. One test also runs the scripted game server inside
 * the test process. Without DISPLAY the tests are skipped.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/shell/map_cache.hpp"
#include "client/session/remember.hpp"
#include "game_server.hpp"

// POSIX leaves the declaration of this variable to the program. It stands outside the unnamed
// namespace so that it names the C library's own variable.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// A file that doesn't exist gives an empty string, so callers can poll for the log or the tools'
// output before it has been written.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The size and the position as xwininfo lists them. The position is the first of the two pairs on
// the line, the one relative to the parent window.
struct Geometry {
  int width = 0, height = 0, x = 0, y = 0;
};

// The client run from an installation of its own: a folder with a link to the program, an
// assets folder and, when a test writes one, client.ron; settings and cache in temporary
// folders of their own.
class ClientRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also skips the test body. TearDown then finds pid_ still at -1 and does
    // nothing.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Lies under the working directory and is cleared when the test next starts, not when it ends,
    // so the log and standard error of a failed run can still be read.
    root_ = fs::current_path() / "runs" / info->name();
    fs::remove_all(root_);
    install_ = root_ / "Brymoral";
    fs::create_directories(install_ / "assets");
    std::error_code ec;
    // A hard link can't cross file systems. The error code keeps that from throwing, and the
    // program is copied instead.
    fs::create_hard_link(CLIENT_PROGRAM, install_ / "client", ec);
    if (ec) fs::copy_file(CLIENT_PROGRAM, install_ / "client");
    settings_ = root_ / "settings";
    cache_ = root_ / "cache";
    env_["TALVERI_SETTINGS"] = settings_.string();
    env_["TALVERI_CACHE"] = cache_.string();
    // SDL's dummy driver lets the client start on a machine with no sound device.
    env_["SDL_AUDIODRIVER"] = "dummy";
  }

  void TearDown() override {
    // Stops a child that a failed assertion left running. The check matters because kill with -1
    // would signal every process the user is allowed to signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // argv and envp hold bare pointers into words and entries, so both string lists are complete
  // before the first pointer is taken and must stay unchanged until the spawn. Each pointer list
  // ends with a null, as posix_spawn requires.
  void start(const std::vector<std::string>& args = {}) {
    std::vector<std::string> words{(install_ / "client").string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    std::map<std::string, std::optional<std::string>> merged;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      // Splits at the first '=', so a value may contain more of them. An entry without one becomes
      // a name with an empty value.
      const auto eq = entry.find('=');
      merged[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
    }
    for (const auto& [k, v] : env_) merged[k] = v;
    // Comes last, so a name in unset_ is removed even when env_ sets it. A test that sets
    // TALVERI_CERT or TALVERI_UPDATES must therefore take that name out of unset_ as well.
    for (const auto& k : unset_) merged.erase(k);
    std::vector<std::string> entries;
    for (const auto& [k, v] : merged) entries.push_back(k + "=" + *v);
    std::vector<char*> envp;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string err = (root_ / "stderr.txt").string();
    // Truncated at each start, so a test that starts the client several times reads just the
    // latest run's output.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  // The exit code, or nothing when the program is still running after the timeout.
  std::optional<int> wait(std::chrono::milliseconds timeout = 30s) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      // WNOHANG returns 0 while the child is still running, which lets the loop keep to its
      // deadline.
      const pid_t got = ::waitpid(pid_, &status, WNOHANG);
      if (got == pid_) {
        // Once collected, the number may be given to another process, so it is forgotten before
        // TearDown could signal it. After a timeout it is kept, and TearDown ends the child.
        pid_ = -1;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        // A death by signal is reported the way shells do it: SIGTERM, number 15, gives 143, so it
        // can't be taken for the clean exit of 0.
        return 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

  // Closes the window the way the window system's quit request does.
  std::optional<int> close() {
    ::kill(pid_, SIGTERM);
    return wait();
  }

  std::string stderr_text() const { return slurp(root_ / "stderr.txt"); }
  std::string log_text() const { return slurp(settings_ / "client.log"); }

  // The client's window once it shows, found through the window system.
  std::optional<Geometry> window(std::chrono::milliseconds timeout = 20s) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
      const auto out = root_ / "windows.txt";
      const std::string command = "xwininfo -root -tree > '" + out.string() + "' 2>/dev/null";
      // A failed xwininfo isn't an error here; the search tries again after 100 ms until the
      // timeout.
      if (std::system(command.c_str()) == 0) {
        std::istringstream lines(slurp(out));
        for (std::string line; std::getline(lines, line);) {
          // 0x200006 "Brymoral": ("client" "client")  1108x686+86+57  +86+57
          if (line.find("\"Brymoral\":") == std::string::npos) continue;
          std::istringstream fields(line);
          std::string id;
          fields >> id;
          if (!owned_by_us(id)) continue;  // other tests may share the display
          // The geometry follows the bracketed class names. For the sample line above, the rest
          // begins with "1108x686+86+57".
          const auto close = line.find(')');
          Geometry g;
          char sep1 = 0, sep2 = 0, sep3 = 0;
          std::istringstream rest(line.substr(close + 1));
          // Reads 1108, 'x', 686, '+', 86, '+', 57 and ignores the second pair. A line that
          // doesn't parse this way is passed over and the search goes on.
          if (rest >> g.width >> sep1 >> g.height >> sep2 >> g.x >> sep3 >> g.y && sep1 == 'x') return g;
        }
      }
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }

  bool owned_by_us(const std::string& window_id) {
    const auto out = root_ / "pid.txt";
    const std::string command = "xprop -id " + window_id + " _NET_WM_PID > '" + out.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return false;
    // _NET_WM_PID(CARDINAL) = 1234
    const std::string text = slurp(out);
    // When the window has no such property the output contains no "= ", so the window counts as
    // someone else's. The comparison works because pid_ is the client itself, started without a
    // shell in between.
    const auto eq = text.find("= ");
    return eq != std::string::npos && std::atoi(text.c_str() + eq + 2) == pid_;
  }

  fs::path root_, install_, settings_, cache_;
  std::map<std::string, std::string> env_;
  // Removed by default so that values from the shell that runs the tests don't reach the client.
  std::vector<std::string> unset_{"TALVERI_CERT", "TALVERI_UPDATES"};
  pid_t pid_ = -1;
};

TEST_F(ClientRun, StartUpFailuresPrintTheirTextAndExitOneBeforeAnyWindow) {
  struct Case {
    const char* name;
    std::optional<std::string> client_ron;
    std::vector<std::string> args;
    std::optional<std::string> updates_env;
    std::string text;
  };
  const Case cases[] = {
      {"unknown server", std::nullopt, {"nowhere.invalid:7001"}, std::nullopt, "can't find the server 'nowhere.invalid:7001'"},
      {"bad port", std::nullopt, {"127.0.0.1:99999"}, std::nullopt, "can't find the server '127.0.0.1:99999': invalid port value"},
      {"bad updates variable", std::nullopt, {}, std::string("ftp://example.org/"), "TALVERI_UPDATES: updates should be a web address"},
      // The file's own mistake ends start-up even with a good variable.
      {"bad updates file", std::string("(updates: Some(\"nonsense\"))"), {}, std::string("http://127.0.0.1:9/u/"),
       "updates should be a web address"},
      {"broken file", std::string("(server: "), {}, std::nullopt, "client.ron has a mistake: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(install_ / "client.ron");
    if (c.client_ron) write(install_ / "client.ron", *c.client_ron);
    // Both members are set on each pass because they outlive the case. Leaving TALVERI_UPDATES in
    // unset_ would take away the value just put into env_.
    if (c.updates_env) {
      env_["TALVERI_UPDATES"] = *c.updates_env;
      unset_ = {"TALVERI_CERT"};
    } else {
      env_.erase("TALVERI_UPDATES");
      unset_ = {"TALVERI_CERT", "TALVERI_UPDATES"};
    }
    start(c.args);
    // A timeout gives an empty optional, which differs from 1, so a client that keeps running
    // fails here too.
    EXPECT_EQ(wait(), 1);
    EXPECT_THAT(stderr_text(), HasSubstr(c.text));
    EXPECT_THAT(stderr_text(), Not(HasSubstr("INFO")));
    EXPECT_FALSE(fs::exists(settings_ / "layout.ron"));
  }
}

TEST_F(ClientRun, DefaultsTalkToTheLocalServerWithTheInstalledCertificate) {
  start();
  ASSERT_TRUE(window());
  EXPECT_EQ(close(), 0);
  const std::string log = log_text();
  // The log is read after the client has ended. The comma in the expected text closes the path, so
  // a longer path with the same beginning wouldn't match.
  EXPECT_THAT(log, HasSubstr("server 127.0.0.1:7001, certificate " + (install_ / "dev-cert.der").string() + ","));
  EXPECT_THAT(log, Not(HasSubstr("updater:")));
}

TEST_F(ClientRun, ArgumentAndCertificateVariableReplaceTheFile) {
  write(install_ / "client.ron", "(server: Some(\"127.0.0.1:7100\"), cert: Some(\"mine.der\"))");
  env_["TALVERI_CERT"] = "";
  // Leaves TALVERI_CERT out of the list, or start would drop the variable set on the line before.
  unset_ = {"TALVERI_UPDATES"};
  // The first address must win over both the second argument and port 7100 from the file.
  start({"127.0.0.1:7200", "127.0.0.1:7300"});
  ASSERT_TRUE(window());
  EXPECT_EQ(close(), 0);
  EXPECT_THAT(log_text(), HasSubstr("server 127.0.0.1:7200, certificate ,"));
}

TEST_F(ClientRun, WindowOpensFromTheSavedLayout) {
  struct Case {
    const char* name;
    std::optional<std::string> layout;
    int width, height;
    std::optional<std::pair<int, int>> at;
  };
  // 500 by 400 is raised to 800 by 600. 1024.5 must become 1025, where rounding halves to even
  // would give 1024, and 700.2 becomes 700.
  const Case cases[] = {
      {"no layout", std::nullopt, 1108, 686, std::nullopt},
      {"small entry raised to the least size", "(window:Some((width:500.0,height:400.0,at:Some((10,20)))))", 800, 600,
       std::pair{10, 20}},
      {"halves round away from zero", "(window:Some((width:1024.5,height:700.2,at:Some((30,40)))))", 1025, 700,
       std::pair{30, 40}},
      {"entry without a position", "(window:Some((width:900.0,height:650.0,at:None)))", 900, 650, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the run before left, since a layout saved by one case would decide the next
    // one's window.
    fs::remove_all(settings_);
    if (c.layout) write(settings_ / "layout.ron", *c.layout);
    start();
    const auto shown = window();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width, c.width);
    EXPECT_EQ(shown->height, c.height);
    if (c.at) {
      EXPECT_EQ(shown->x, c.at->first);
      EXPECT_EQ(shown->y, c.at->second);
    } else {
      // The window system's automatic place, not a remembered one.
      EXPECT_NE(std::pair(shown->x, shown->y), std::pair(10, 20));
    }
    EXPECT_EQ(close(), 0);
    // Nothing is written at exit.
    if (c.layout) {
      EXPECT_EQ(slurp(settings_ / "layout.ron"), *c.layout);
    }
  }
}

TEST_F(ClientRun, AfterASaveCheckClosingEndsWithExitZeroAndWritesNothingMore) {
  start();
  ASSERT_TRUE(window());
  // The first save check comes after 2 s of the frame clock.
  const auto layout = settings_ / "layout.ron";
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (!fs::exists(layout) && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(fs::exists(layout));
  // The file can be visible before its text is complete, so the write gets a moment to finish.
  std::this_thread::sleep_for(200ms);
  const std::string saved = slurp(layout);
  // The outermost bracket is left open in the expected text, so other entries may follow the
  // window's.
  EXPECT_THAT(saved, HasSubstr("(window:Some((width:1108.0,height:686.0,at:None))"));
  const auto written_at = fs::last_write_time(layout);
  EXPECT_EQ(close(), 0);
  EXPECT_EQ(slurp(layout), saved);
  // The time is compared as well as the text, because writing the same text again would change
  // only the time.
  EXPECT_EQ(fs::last_write_time(layout), written_at);
}

TEST_F(ClientRun, ARememberedLoginGoesOutRightAfterTheGreeting) {
  const std::string cert = (root_ / "server.der").string();
  auto started = game_server::GameServer::start({cert, 0, 60s});
  ASSERT_TRUE(started) << started.error().text();
  auto& server = **started;
  const std::vector<std::uint8_t> token{7, 7, 7, 7};
  server.remember(token, "ada");
  const auto at = server.address();
  ::setenv("TALVERI_CACHE", cache_.c_str(), 1);
  // Called without a cache root, so it relies on the variable set just above in this process. That
  // is the same folder the client gets through env_, and so both arrive at the same login.txt.
  const auto folder = client::map_cache::server_folder({at.ip, at.port});
  ASSERT_TRUE(folder);
  client::remember::save(*folder / "login.txt", {"ada", token});

  env_["TALVERI_CERT"] = cert;
  unset_ = {"TALVERI_UPDATES"};
  start({at.ip + ":" + std::to_string(at.port)});
  ASSERT_TRUE(server.wait_for([](const protocol::ClientMsg& m) { return m.is<protocol::ClientMsg::SavedLogIn>(); }, 20s));
  const auto got = server.received();
  ASSERT_GE(got.size(), 2u);
  EXPECT_TRUE(got[0].is<protocol::ClientMsg::Hello>());
  ASSERT_TRUE(got[1].is<protocol::ClientMsg::SavedLogIn>());
  EXPECT_EQ(got[1].get_if<protocol::ClientMsg::SavedLogIn>()->token, token);
  ASSERT_TRUE(window());
  // The server's answer, the character list, reaches the account.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // Reads the log afresh on each pass. At the deadline the loop just ends, and the check below
  // fails with the log's text in its message.
  while (log_text().find("logged in with the saved login") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_THAT(log_text(), HasSubstr("logged in with the saved login"));
  EXPECT_EQ(close(), 0);
}

TEST_F(ClientRun, FoldersInPlaceOfTheKeysAndTheLayoutStillOpenTheWindow) {
  // The names are taken by folders, so opening them as files can't give any content.
  fs::create_directories(settings_ / "keys.txt");
  fs::create_directories(settings_ / "layout.ron");
  start();
  ASSERT_TRUE(window());
  EXPECT_EQ(close(), 0);
  // The C++ runtime prints "terminate" when an exception goes uncaught, so its absence shows that
  // the folders didn't end the client that way.
  EXPECT_THAT(stderr_text(), Not(HasSubstr("terminate")));
}

TEST_F(ClientRun, AnEngineThatCannotStartIsAStartUpFailure) {
  // SDL has no video driver of this name, so starting the video system fails even though SetUp
  // found a display.
  env_["SDL_VIDEODRIVER"] = "none-such";
  start();
  EXPECT_EQ(wait(), 1);
  EXPECT_THAT(stderr_text(), HasSubstr("could not start the video system"));
  EXPECT_FALSE(fs::exists(settings_ / "layout.ron"));
}

}  // namespace
