/*
 * Tests the log file, its rotation and the swapping of outputs through the public functions of
 * client::log_file. The fixture points TALVERI_SETTINGS at a folder named after the process and
 * the test, so that runs don't share files. Tests then open a sink with layer(), install it, log
 * through named loggers and read the file back.
 */
#include "client/shell/log_file.hpp"

#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/shell/log_capture_testing.hpp"

namespace fs = std::filesystem;

namespace {

// "2026-12-21T20:55:00.123456Z" followed by a blank; `d` marks a digit.
bool starts_with_time_stamp(const std::string& line) {
  // 28 characters: 27 for the time stamp and one for the blank.
  constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:dd.ddddddZ ";
  if (line.size() < kForm.size()) return false;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    bool ok = kForm[i] == 'd' ? (line[i] >= '0' && line[i] <= '9') : line[i] == kForm[i];
    if (!ok) return false;
  }
  return true;
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("log-file-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier process with the same id may have left.
    fs::remove_all(dir_);
    env_.set("TALVERI_SETTINGS", (dir_ / "settings").c_str());
  }
  void TearDown() override {
    // Takes the sinks out of the loggers before the folder goes. The environment comes back later,
    // when env_ is destroyed with the fixture.
    client::log_file::install({});
    fs::remove_all(dir_);
  }

  // One run of the game's logging: open the file, log the lines, close it.
  void run(const std::vector<std::string>& messages) {
    auto sink = client::log_file::layer();
    ASSERT_TRUE(sink);
    client::log_file::install({sink});
    for (const auto& m : messages) client::log_file::logger("client::map_cache").info("{}", m);
    // `sink` is now the last reference, so the file closes when this function returns.
    client::log_file::install({});
  }

  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / "settings" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
  client::testing::ScopedEnv env_;
};

TEST_F(LogFileTest, LinesHaveTimeLevelTargetAndMessageWithoutColour) {
  // Names a terminal that can show colours, so a file without escape codes shows that the file
  // output ignores this.
  env_.set("TERM", "xterm-256color");
  auto sink = client::log_file::layer();
  ASSERT_TRUE(sink);
  client::log_file::install({sink});
  client::log_file::logger("client::map_cache").warn("could not save map {} to the cache: {}", "m", "full");
  client::log_file::logger("client::keys").info("plain");
  client::log_file::logger("client::keys").error("broken");
  // Must leave no line, as install sets the level to info; that is why `want` has three entries
  // for four calls.
  client::log_file::logger("client::keys").debug("below the level");
  client::log_file::install({});

  // `sink` is still open here, yet the text is complete because lines are written without
  // buffering.
  const std::string text = read("client.log");
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  const std::vector<std::string> want = {
      " WARN client::map_cache: could not save map m to the cache: full",
      " INFO client::keys: plain",
      "ERROR client::keys: broken",
  };
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Stops the test on a mismatch, as the loop below indexes `lines` by the size of `want`.
  ASSERT_EQ(lines.size(), want.size()) << text;
  EXPECT_TRUE(text.ends_with('\n'));
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_TRUE(starts_with_time_stamp(lines[i])) << lines[i];
    // Cuts off the 28 characters of stamp and blank; the level's own leading blank stays, as in "
    // WARN".
    EXPECT_EQ(lines[i].substr(28), want[i]);
  }
}

TEST_F(LogFileTest, EachRunMovesTheLastFileAside) {
  run({"first run"});
  EXPECT_TRUE(read("client.log").ends_with("first run\n"));
  EXPECT_FALSE(fs::exists(dir_ / "settings" / "client.previous.log"));

  run({"second run"});
  EXPECT_TRUE(read("client.previous.log").ends_with("first run\n"));
  EXPECT_EQ(read("client.log").find("first run"), std::string::npos);
  EXPECT_TRUE(read("client.log").ends_with("second run\n"));

  // Never a third generation.
  run({"third run"});
  EXPECT_TRUE(read("client.previous.log").ends_with("second run\n"));
  // Just client.log and client.previous.log, after three runs.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "settings"), fs::directory_iterator()), 2);
}

TEST_F(LogFileTest, NoFileWhenTheSettingsFolderIsAFileOrMissing) {
  fs::create_directories(dir_);
  // A plain file where the folder should be makes create_directories fail.
  std::ofstream(dir_ / "settings") << "not a folder";
  EXPECT_FALSE(client::log_file::layer());
  // Logging still starts, on the terminal only.
  client::log_file::start();
  client::log_file::logger("client::log_file").info("still running");

  // Clears the override and the variables of the usual places, so that no settings folder can be
  // found.
  env_.set("TALVERI_SETTINGS", nullptr);
  env_.set("HOME", nullptr);
  env_.set("XDG_CONFIG_HOME", nullptr);
  EXPECT_FALSE(client::log_file::layer());
}

TEST_F(LogFileTest, TargetLoggersFollowTheInstalledOutputs) {
  // A logger made before the outputs are installed writes to the later ones too.
  auto& early = client::log_file::logger("client::early");
  client::testing::LogCapture capture;
  early.info("after");
  client::log_file::logger("client::late").warn("later");
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"info client::early: after", "warning client::late: later"}));
}

}  // namespace
