// Saving pictures when the file system refuses: what stays at the target and what is left beside it.

#include "engine/capture.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "engine/capture_testing.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing::file_text;
using testing::names_in;
using Names = std::set<std::string>;

// Gives each test an empty folder of its own. The process id in its name keeps test programs
// running at the same time apart.
class SaveImage : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("save-image-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ignored;
    // A test may have taken away write permission, without which the folder's files could not be
    // removed.
    fs::permissions(dir, fs::perms::owner_all, ignored);
    fs::remove_all(dir, ignored);
  }
  void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

  fs::path dir;
  // 64 × 64 of noise: its PNG is a few kilobytes, larger than the file size limit below.
  Pixels picture = [] {
    Pixels px{64, 64, std::vector<std::uint8_t>(64 * 64 * 4)};
    std::uint32_t x = 12345;
    // The unsigned product wraps, and the top byte is taken because the low bits of such a
    // generator repeat quickly. The fixed start value gives the same picture on every run.
    for (auto& b : px.rgba) b = std::uint8_t((x = x * 1103515245u + 12345u) >> 24);
    return px;
  }();
};

TEST_F(SaveImage, AFailureKeepsWhatWasThereAndLeavesNoTemporaryFile) {
  const struct {
    const char* what;
    const char* target;                          // in the folder
    std::function<void(const fs::path&)> setup;  // given the target
    bool disk_fills;                             // after 1 kB
    const char* reason;
    Names left;
  } cases[] = {
      {"the folder is missing", "none/shot.png", [](const fs::path&) {}, false, "No such file or directory", {}},
      {"the disk fills half-way", "shot.png", [&](const fs::path& t) { write(t, "the earlier picture"); }, true,
       "File too large", {"shot.png"}},
      {"a folder stands at the target", "shot.png", [](const fs::path& t) { fs::create_directories(t / "inside"); },
       false, "Is a directory", {"shot.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting each case from an empty folder means the names listed at the end come from that
    // case alone.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path target = dir / c.target;
    c.setup(target);
    const std::string before = fs::is_regular_file(target) ? file_text(target) : "";
    // Declared outside the block below so that the result outlives the size limit, which must be
    // gone before the checks and the next case's setup.
    codec::Status<std::string> saved = codec::Ok{};
    {
      std::optional<testing::FileSizeLimit> limit;
      if (c.disk_fills) limit.emplace(1024);
      saved = save_image(target, picture);
    }
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().find(target.string()), std::string::npos) << saved.error();
    EXPECT_NE(saved.error().find(c.reason), std::string::npos) << saved.error();
    // A leftover temporary file would show up here. For the missing folder, the empty set also
    // shows that the save did not create it.
    EXPECT_EQ(names_in(dir), c.left);
    if (fs::is_regular_file(target)) {
      EXPECT_EQ(file_text(target), before);
    }
  }
}

TEST_F(SaveImage, ASuccessReplacesTheEarlierFileWhole) {
  const fs::path target = dir / "shot.png";
  write(target, "the earlier picture");
  ASSERT_TRUE(save_image(target, picture));
  EXPECT_EQ(names_in(dir), Names{"shot.png"});
  const testing::Picture back = testing::load_png(target);
  ASSERT_EQ(back.width, 64);
  // The pixel at (5, 7) starts at byte (7 * 64 + 5) * 4 = 1812 and its green is byte 1813. PNG
  // loses nothing, so the values must be equal.
  EXPECT_EQ(back.at(5, 7).g, picture.rgba[(7 * 64 + 5) * 4 + 1]);
}

TEST_F(SaveImage, AFolderThatTakesNoNewFilesIsWrittenInPlace) {
  const fs::path target = dir / "shot.png";
  write(target, "the earlier picture");
  // Without write permission on the folder no file can be created or renamed in it, but the
  // existing file can still be opened for writing.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  testing::PermissionsHold hold;
  // A privileged user can be exempt from permission bits, and then the refusal this test needs
  // does not happen.
  if (!testing::PermissionsHold::holds_in(dir)) GTEST_SKIP() << "this thread may write in a read-only folder";

  ASSERT_TRUE(save_image(target, picture));
  // Here no file exists to be written in place, so the refusal has to reach the caller.
  auto missing = save_image(dir / "new.png", picture);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("Permission denied"), std::string::npos) << missing.error();
  EXPECT_EQ(names_in(dir), Names{"shot.png"});
  EXPECT_EQ(testing::load_png(target).width, 64) << "the new picture, written in place";
}

}  // namespace
}  // namespace engine
