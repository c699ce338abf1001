#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

class PanicRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time out of one another's
    // folders.
    dir_ = fs::temp_directory_path() /
           ("panic-record-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier process with the same id would otherwise add old log lines.
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the probe with its settings folder in the test's folder; returns the wait status.
  int run(const std::string& mode) {
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
      // Drops an inherited value, because with two entries of one name it is open which the probe
      // would read.
      if (std::string_view(*e).starts_with("TALVERI_SETTINGS=")) continue;
      env_text.emplace_back(*e);
    }
    env_text.push_back("TALVERI_SETTINGS=" + dir_.string());
    std::vector<char*> env;
    // The pointers lead into env_text, so this waits until that vector has stopped growing; a
    // later push_back could move the strings.
    for (auto& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    std::string program = PROBE_PATH;
    std::vector<char*> args{program.data(), const_cast<char*>(mode.c_str()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The probe's terminal output is not part of what is tested.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, with 0 for success.
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0);
    int status = 0;
    // Besides fetching the status, the wait makes sure the probe has finished writing before the
    // log is read.
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    return status;
  }

  std::vector<std::string> log_lines() const {
    // A missing log gives an empty list, which the tests meet as a find() result of -1.
    std::ifstream in(dir_ / "client.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The index of the first line that contains `text`, or -1.
  static int find(const std::vector<std::string>& lines, const std::string& text) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
  }

  fs::path dir_;
};

// The probe's own exit codes 2 and 3 count as abnormal too, so it takes the log checks to show
// that a panic was recorded.
bool ended_abnormally(int status) {
  return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

TEST_F(PanicRecordTest, AnUncaughtExceptionIsRecordedWithThreadPlaceMessageAndBacktrace) {
  int status = run("throw");
  EXPECT_TRUE(ended_abnormally(status));
  auto lines = log_lines();
  int first = find(lines, "the game stopped on a bug (panic)");
  ASSERT_GE(first, 0) << "no panic record in the log";
  const std::string& line = lines[first];
  EXPECT_NE(line.find(" ERROR client::log_file: the game stopped on a bug (panic) in thread main at "),
            std::string::npos)
      << line;
#if defined(PROBE_HAS_SOURCE_PLACES)
  // The place is the throwing function's source line, not the runtime's.
  EXPECT_NE(line.find("probe.cpp:"), std::string::npos) << line;
#else
  // Without libbacktrace the place is the throwing code's address in the probe.
  EXPECT_NE(line.find("log_file_probe("), std::string::npos) << line;
#endif
  EXPECT_TRUE(line.ends_with(": map 7 has no tiles")) << line;
  ASSERT_LT(first + 1, static_cast<int>(lines.size()));
  EXPECT_TRUE(lines[first + 1].ends_with(" ERROR client::log_file: backtrace:")) << lines[first + 1];
  // The frames follow on their own lines and include the thrower.
  std::vector<std::string> rest(lines.begin() + first + 2, lines.end());
#if defined(PROBE_HAS_SOURCE_PLACES)
  EXPECT_GE(find(rest, "fail_with_text"), 0);
#else
  EXPECT_GE(find(rest, "log_file_probe("), 0);
#endif
  // Recorded once, although the previous handler goes on to abort.
  EXPECT_EQ(find(rest, "the game stopped on a bug"), -1);
}

TEST_F(PanicRecordTest, NonTextPanicsAndUnnamedThreads) {
  struct Case {
    const char* mode;
    const char* want;
  };
  const Case cases[] = {
      {"throw-int", "in thread main at "},
      {"throw-int", ": (no message)"},
      {"terminate", ": (no message)"},
      {"thread", "in thread unnamed at "},
      {"thread", ": lost the stream"},
      {"signal", ": fatal signal SIGSEGV"},
  };
  // Rows that repeat a mode run the probe again in the same folder. The first panic line must
  // belong to the latest run, so this relies on client.log starting afresh at each start.
  for (const auto& c : cases) {
    EXPECT_TRUE(ended_abnormally(run(c.mode))) << c.mode;
    auto lines = log_lines();
    int first = find(lines, "the game stopped on a bug (panic)");
    ASSERT_GE(first, 0) << c.mode;
    EXPECT_NE(lines[first].find(c.want), std::string::npos) << c.mode << ": " << lines[first];
    ASSERT_LT(first + 1, static_cast<int>(lines.size()));
    EXPECT_TRUE(lines[first + 1].ends_with("backtrace:")) << c.mode;
    // The run before is kept aside with its own "started" line.
    EXPECT_GE(find(lines, "probe: started"), 0);
  }
  EXPECT_TRUE(fs::exists(dir_ / "client.previous.log"));
}

}  // namespace
