/*
 * Checks the settings file from both sides: which texts are accepted on loading, and which exact
 * bytes saving writes. The environment override leads load_or_default to a folder inside the
 * test's own, so the player's real settings are left alone. The later tests make saving impossible
 * in different ways and look at the log and at what remains on disk.
 */
#include "client/shell/settings.hpp"
#include "client/shell/folder_testing.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "client/shell/log_capture_testing.hpp"
#include "engine/files_testing.hpp"

namespace fs = std::filesystem;
using client::settings::Settings;

namespace {

class SettingsTest : public client::testing::FolderTest {
 protected:
  // The settings folder is only named here, one level below the test's folder, so a test can put
  // something else in its place.
  void SetUp() override {
    env_.set("TALVERI_SETTINGS", (dir_ / "settings").c_str());
  }

  fs::path file() const override { return dir_ / "settings" / "settings.txt"; }

  client::testing::ScopedEnv env_;
};

TEST_F(SettingsTest, DefaultsAndTheirFileByteForByte) {
  auto s = Settings::load_or_default();
  // The path is set though no file exists yet; save needs it to know where to write.
  EXPECT_EQ(s.path, file());
  EXPECT_FALSE(s.decline_trades);
  EXPECT_FALSE(s.fullscreen);
  EXPECT_EQ(s.music_volume, 60);
  EXPECT_EQ(s.effects_volume, 80);
  s.save();
  EXPECT_EQ(read(), "decline_trades = no\nmusic_volume = 60\neffects_volume = 80\nfullscreen = no\n");
}

TEST_F(SettingsTest, ReadingIsLenient) {
  struct Case {
    const char* text;
    bool decline;
    int music;
    int effects;
    bool fullscreen;
  };
  // Each row lists all four results, so a row also shows that a bad line leaves the other settings
  // at their defaults of 60, 80 and "no". Names and "yes" are matched with their case, while
  // spaces and the line end are trimmed.
  const Case cases[] = {
      {"music_volume = 100\n", false, 100, 80, false},
      {"music_volume = 101\n", false, 60, 80, false},
      {"music_volume = 40\nmusic_volume = 101\n", false, 40, 80, false},  // earlier value stays
      {"music_volume = +30\n", false, 30, 80, false},
      {"music_volume = 030\n", false, 30, 80, false},
      {"music_volume = 0\neffects_volume = 256\n", false, 0, 80, false},
      {"music_volume = -5\neffects_volume = \n", false, 60, 80, false},
      {"music_volume = loud\neffects_volume = ++5\n", false, 60, 80, false},
      {"effects_volume = 99999999999999999999\n", false, 60, 80, false},
      {"fullscreen = Yes\n", false, 60, 80, false},
      {"fullscreen = true\n", false, 60, 80, false},
      {"fullscreen =   yes  \r\n", false, 60, 80, true},
      {"decline_trades = yes\ndecline_trades = no\n", false, 60, 80, false},
      {"decline_trades=yes", true, 60, 80, false},
      {"Fullscreen = yes\nMusic_volume = 10\nvolume = 10\nno equals sign\n", false, 60, 80, false},
      {"fullscreen = yes\n\xFF\n", false, 60, 80, false},  // not UTF-8: all defaults
  };
  for (const auto& c : cases) {
    // Replaces the file of the previous case, so no row builds on another.
    write(c.text);
    auto s = Settings::load_or_default();
    EXPECT_EQ(s.decline_trades, c.decline) << c.text;
    EXPECT_EQ(s.music_volume, c.music) << c.text;
    EXPECT_EQ(s.effects_volume, c.effects) << c.text;
    EXPECT_EQ(s.fullscreen, c.fullscreen) << c.text;
  }
}

TEST_F(SettingsTest, SavingRewritesTheFourLinesInOrder) {
  // The comment line and the unknown name are read past, and the save below drops them, because
  // only the four known settings are written.
  write("# mine\nfullscreen = yes\nextra = 1\neffects_volume = 5\n");
  auto s = Settings::load_or_default();
  s.music_volume = 7;
  s.save();
  EXPECT_EQ(read(), "decline_trades = no\nmusic_volume = 7\neffects_volume = 5\nfullscreen = yes\n");
  EXPECT_EQ(Settings::load_or_default(), s);
}

TEST_F(SettingsTest, WithoutAFolderNothingIsWritten) {
  // Takes away the override and both places a settings folder could otherwise come from.
  env_.set("TALVERI_SETTINGS", nullptr);
  env_.set("HOME", nullptr);
  env_.set("XDG_CONFIG_HOME", nullptr);
  client::testing::LogCapture log;
  auto s = Settings::load_or_default();
  EXPECT_FALSE(s.path);
  s.fullscreen = true;
  s.save();
  // Having nowhere to save isn't treated as a failure, so there is no warning.
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(SettingsTest, AFailedSaveIsOneWarningNamingTheFile) {
  fs::create_directories(dir_);
  // A regular file under the folder's name makes it impossible to create the folder.
  std::ofstream(dir_ / "settings") << "a file where the folder should be";
  client::testing::LogCapture log;
  auto s = Settings::load_or_default();
  s.music_volume = 10;
  s.save();
  // The failed save leaves the choice in force for this session.
  EXPECT_EQ(s.music_volume, 10);
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("warning client::settings: couldn't save the settings in " +
                                   file().string() + ": "))
      << lines[0];
}

TEST_F(SettingsTest, AWriteThatFailsHalfWayKeepsTheEarlierFile) {
  const std::string earlier = "music_volume = 30\nfullscreen = yes\n";
  write(earlier);
  auto s = Settings::load_or_default();
  s.music_volume = 10;
  client::testing::LogCapture log;
  {
    // The first line alone, "decline_trades = no" with its newline, is 20 bytes, so the write is
    // cut off inside it. The block ends the limit before the checks.
    engine::testing::FileSizeLimit full_disk(16);  // the new text is longer
    s.save();
  }
  EXPECT_EQ(read(), earlier);
  // No half-written temporary file may stay beside the settings.
  EXPECT_EQ(engine::testing::names_in(file().parent_path()), std::set<std::string>{"settings.txt"});
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "warning client::settings: couldn't save the settings in " + file().string() +
                          ": File too large");
}

}  // namespace
