// The automatic picture through a real window (run under Xvfb): what lands at the target.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "editor_plugin/editor_testing.hpp"
#include "editor_plugin/screenshots.hpp"
#include "engine/camera.hpp"
#include "engine/capture_testing.hpp"
#include "engine/sprite.hpp"
#include "engine/transform.hpp"
#include "engine/window_plugin.hpp"

namespace editor_plugin::screenshots {
namespace {

namespace fs = std::filesystem;
using engine::testing::IsColour;
using engine::testing::names_in;
using Names = std::set<std::string>;

// Gives each test an empty pictures folder under a root named after the process id, so test
// processes running at once do not share files. The tests open the app on a target in that folder,
// step it with frame and then look at the files, the kept errors and the log.
class AutoShotWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears what an earlier run with the same process id may have left.
    fs::remove_all(root);
    fs::create_directories(pictures);
  }
  void TearDown() override {
    std::error_code ignored;
    // A test may have made the folder read-only, and its files could not be removed until the
    // owner's rights are back. The error_code overloads keep a failure here from throwing.
    fs::permissions(pictures, fs::perms::owner_all, ignored);
    fs::remove_all(root, ignored);
  }

  // A 640 × 480 window cleared blue with a red 40 × 40 square in its middle, on a manual clock,
  // with the screenshot plugin built while the two variables are set.
  std::unique_ptr<engine::App> open(const fs::path& target, const char* after) {
    auto app = std::make_unique<engine::App>();
    engine::WindowSettings ws;
    ws.title = "screenshot test";
    ws.width = 640;
    ws.height = 480;
    ws.system_input = false;  // the display's shared pointer stays out of the pictures
    app->add_plugins(engine::DefaultPlugins{ws, root, false});
    ::setenv("TALVERI_SCREENSHOT", target.c_str(), 1);
    ::setenv("TALVERI_SCREENSHOT_AFTER", after, 1);
    // build reads the variables once, so they can be unset straight after and do not leak into the
    // next test.
    app->add_plugins(ScreenshotPlugin{});
    ::unsetenv("TALVERI_SCREENSHOT");
    ::unsetenv("TALVERI_SCREENSHOT_AFTER");
    if (auto failure = engine::window_failure(app->world())) {
      ADD_FAILURE() << *failure;
      // The failure is already recorded; callers assert on the pointer before they use it.
      return nullptr;
    }
    engine::World& w = app->world();
    w.resource_mut<engine::ClearColor>().color = engine::Color::srgb(0, 0, 1);
    w.resource_mut<engine::Time>().set_manual(true);
    w.spawn(engine::Camera2d{}, engine::Transform{});
    w.spawn(engine::Sprite::sized(engine::Color::srgb(1, 0, 0), {40, 40}), engine::Transform{});
    return app;
  }
  // One frame, 1/8 s after the last; gives the clock's elapsed seconds in it.
  static double frame(engine::App& app) {
    // 0.125 is exact in binary, so the sums carry no rounding error and the clock can meet a delay
    // of 0.5 exactly.
    app.world().resource_mut<engine::Time>().advance(0.125);
    engine::window_frame(app);
    return app.world().resource<engine::Time>().elapsed();
  }

  // One error kept and one line logged, both with the path and the reason; nothing saved.
  static void expect_one_failure(engine::App& app, const testing::Warnings& log, const fs::path& target,
                                 const std::string& reason) {
    const auto& errors = app.world().resource<engine::Screenshots>().errors;
    // Callers run several frames first, so a single error shows that the request was dropped after
    // failing. The assertion also guards errors[0] below.
    ASSERT_EQ(errors.size(), 1u) << "not retried";
    EXPECT_NE(errors[0].find(target.string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(reason), std::string::npos) << errors[0];
    EXPECT_EQ(log.count(target.string(), "error"), 1);
    EXPECT_EQ(log.count("screenshot saved", "info"), 0);
  }

  fs::path root = fs::temp_directory_path() / ("auto-shot-" + std::to_string(::getpid()));
  // Built from root, so it must stay declared after it: members are initialised in order of
  // declaration.
  fs::path pictures = root / "pictures";
};

TEST_F(AutoShotWindow, OnePngOfTheWindowAtItsTimeAndNoTemporaryFile) {
  const fs::path target = pictures / "auto.png";
  testing::Warnings log;
  auto app = open(target, "0.5");
  ASSERT_TRUE(app);
  for (int i = 0; i < 8; ++i) {
    const double elapsed = frame(*app);
    // Checked after every frame: the file must be absent before 0.5 s and present by the end of
    // the frame that reaches it.
    EXPECT_EQ(fs::exists(target), elapsed >= 0.5) << "at " << elapsed << " s";
  }
  EXPECT_TRUE(app->world().resource<engine::Screenshots>().errors.empty());
  // Compares the whole folder, so a leftover temporary file would fail here.
  EXPECT_EQ(names_in(pictures), Names{"auto.png"});
  EXPECT_EQ(log.count("screenshot saved to " + target.string(), "info"), 1);

  const engine::testing::Picture shot = engine::testing::load_png(target);
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 480);
  EXPECT_THAT(shot.at(320, 240), IsColour(255, 0, 0)) << "the square in the middle";
  // The square spans 20 pixels either side of (320, 240), so its left edge is at x 300 and its top
  // edge at y 220. This point lies just inside that corner, and x 298 below lies just outside.
  EXPECT_THAT(shot.at(301, 221), IsColour(255, 0, 0));
  EXPECT_THAT(shot.at(298, 240), IsColour(0, 0, 255)) << "just left of the square";
  EXPECT_THAT(shot.at(0, 0), IsColour(0, 0, 255));
  EXPECT_THAT(shot.at(639, 479), IsColour(0, 0, 255));
}

TEST_F(AutoShotWindow, AFailedSaveKeepsTheEarlierFileWhole) {
  const fs::path target = pictures / "auto.png";
  // The unnamed stream closes at the end of this statement, so the text is in the file before the
  // app starts.
  std::ofstream(target, std::ios::binary) << "the earlier picture";
  testing::Warnings log;
  auto app = open(target, "0");
  ASSERT_TRUE(app);
  {
    // The limit lasts for this block only; the delay of 0 makes the picture due in the first of
    // the six frames, and the rest would show a retry.
    engine::testing::FileSizeLimit limit(1024);
    for (int i = 0; i < 6; ++i) frame(*app);
  }
  expect_one_failure(*app, log, target, "File too large");
  EXPECT_EQ(names_in(pictures), Names{"auto.png"});
  EXPECT_EQ(engine::testing::file_text(target), "the earlier picture");
}

TEST_F(AutoShotWindow, AnUnwritableFolderIsLoggedOnceAndNotRetried) {
  const fs::path target = pictures / "auto.png";
  // The owner can still list and enter the folder but cannot create files in it.
  fs::permissions(pictures, fs::perms::owner_read | fs::perms::owner_exec);
  testing::Warnings log;
  auto app = open(target, "0");
  ASSERT_TRUE(app);
  {
    engine::testing::PermissionsHold hold;
    // Some users, such as root, may write despite the mode bits; the save would then succeed, so
    // the test is skipped.
    if (!engine::testing::PermissionsHold::holds_in(pictures))
      GTEST_SKIP() << "this thread may write in a read-only folder";
    for (int i = 0; i < 6; ++i) frame(*app);
  }
  expect_one_failure(*app, log, target, "Permission denied");
  // Nothing may be left behind, not even a partly written file.
  EXPECT_EQ(names_in(pictures), Names{});
}

}  // namespace
}  // namespace editor_plugin::screenshots
