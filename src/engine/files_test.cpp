// Writing whole files: what lands where with each option, and what stays when the file system refuses.

#include "engine/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "engine/files_testing.hpp"

namespace engine::files {
namespace {

namespace fs = std::filesystem;
using testing::file_text;
using testing::names_in;
using Names = std::set<std::string>;

// Stands in the files that the cases prepare before a write, so finding it afterwards proves that
// the write left that file alone.
const std::string kEarlier = "the earlier file";
// Longer than the file size limit below, so a write of it fails half-way.
const std::string kNew(4096, 'n');

// Gives each test its own folder under the system's temporary one. The table tests call fresh()
// again for each case, so no case sees files or permissions that an earlier one left.
class WriteWhole : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }
  void TearDown() override {
    // A test may end with its folder at read and search permission only, and then nothing in it
    // can be deleted. The owner's rights come back first, and errors are ignored because cleaning
    // up must not throw.
    std::error_code ignored;
    fs::permissions(dir, fs::perms::owner_all, ignored);
    fs::remove_all(dir, ignored);
  }
  // The process id keeps parallel runs apart and the test's name keeps tests apart. It needs a
  // running test, as current_test_info() is null outside of one.
  void fresh() {
    dir = fs::temp_directory_path() / ("write-whole-test-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::error_code ignored;
    // The folder does not exist on a test's first call, so the error is ignored. The calls after
    // it throw instead, which stops a case from starting on leftovers.
    fs::permissions(dir, fs::perms::owner_all, ignored);
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // The unnamed stream is closed at the end of its statement, so the text is in the file before
  // the mode changes. Setting the mode explicitly keeps the file-creation mask out of the expected
  // bits.
  static void write(const fs::path& path, const std::string& text, fs::perms mode) {
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, mode);
  }
  // Follows links, so it gives the bits of the file a link ends at. A failed stat gives 0, which
  // matches none of the modes the tests expect.
  static unsigned mode_of(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
  }

  fs::path dir;
};

using Prepare = std::function<void(const fs::path& dir)>;
const Prepare kNothing = [](const fs::path&) {};
const Prepare kEarlierFile = [](const fs::path& d) { std::ofstream(d / "file") << kEarlier; };

TEST_F(WriteWhole, TheFileAppearsWholeWhereAndAsTheOptionsSay) {
  const struct {
    const char* what;
    const char* target;  // in the folder
    WriteOptions options;
    Prepare prepare;
    const char* lands;             // where the new bytes are
    // Empty where the bits are 0666 less the file-creation mask, which depends on who runs the
    // test.
    std::optional<unsigned> mode;  // of that file
    // Top-level names only: "a/b/file" leaves just "a". A temporary file forgotten beside a target
    // in this folder would show up here as an extra name.
    Names left;
    const char* untouched = nullptr;  // a file that still holds kEarlier
  } cases[] = {
      {"a new file", "file", {}, kNothing, "file", std::nullopt, {"file"}},
      {"an earlier file is replaced and keeps its permission bits", "file", {},
       [](const fs::path& d) { write(d / "file", kEarlier, fs::perms(0640)); }, "file", 0640, {"file"}},
      {"the missing folders are made", "a/b/file", {.make_folders = true}, kNothing, "a/b/file", std::nullopt,
       {"a"}},
      {"owner-only, new", "file", {.owner_only = true}, kNothing, "file", 0600, {"file"}},
      {"owner-only over a file others may read", "file", {.owner_only = true},
       [](const fs::path& d) { write(d / "file", kEarlier, fs::perms(0644)); }, "file", 0600, {"file"}},
      {"a link is followed to the file it names", "file", {},
       [](const fs::path& d) {
         fs::create_directories(d / "real");
         write(d / "real" / "settings", kEarlier, fs::perms(0640));
         // A relative target counts from the folder of the link, so resolve_links has to join it
         // to that folder and not to the working directory.
         fs::create_symlink("real/settings", d / "file");
       },
       "real/settings", 0640, {"file", "real"}},
      {"a link to nothing yet is followed", "file", {},
       [](const fs::path& d) { fs::create_symlink(d / "missing", d / "file"); }, "missing", std::nullopt,
       {"file", "missing"}},
      {"a link is replaced when links are not followed", "file", {.owner_only = true, .follow_links = false},
       [](const fs::path& d) {
         // The mode 0644 differs from the expected 0600, so bits taken over from the link's target
         // would be noticed as well as changed bytes.
         write(d / "victim", kEarlier, fs::perms(0644));
         fs::create_symlink(d / "victim", d / "file");
       },
       "file", 0600, {"file", "victim"}, "victim"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    c.prepare(dir);
    // Stops the whole test on an error, since the checks below mean nothing without a written
    // file.
    ASSERT_FALSE(write_whole(dir / c.target, kNew, c.options));
    EXPECT_EQ(file_text(dir / c.lands), kNew);
    if (c.mode) {
      EXPECT_EQ(mode_of(dir / c.lands), *c.mode);
    }
    // The link survives only when it was followed and the bytes landed under another name. One
    // side is a std::string so that the texts are compared and not the pointers.
    EXPECT_EQ(fs::is_symlink(dir / c.target), c.options.follow_links && c.lands != std::string(c.target));
    EXPECT_EQ(names_in(dir), c.left);
    if (c.untouched) {
      EXPECT_EQ(file_text(dir / c.untouched), kEarlier);
    }
  }
}

TEST_F(WriteWhole, AFailureKeepsWhatWasThereAndLeavesNoTemporaryFile) {
  const struct {
    const char* what;
    const char* target;  // in the folder
    WriteOptions options;
    Prepare prepare;
    bool disk_fills;  // after 1 kB
    std::errc reason;
    Names left;
  } cases[] = {
      {"the folder is missing", "none/file", {}, kNothing, false, std::errc::no_such_file_or_directory, {}},
      {"a file stands where a folder is to be made", "sub/file", {.make_folders = true},
       [](const fs::path& d) { std::ofstream(d / "sub") << kEarlier; }, false, std::errc::not_a_directory,
       {"sub"}},
      {"the disk fills half-way", "file", {}, kEarlierFile, true, std::errc::file_too_large, {"file"}},
      {"the disk fills half-way, owner-only", "file", {.owner_only = true, .follow_links = false}, kEarlierFile,
       true, std::errc::file_too_large, {"file"}},
      {"the disk fills half-way, unflushed", "file", {.sync = false}, kEarlierFile, true,
       std::errc::file_too_large, {"file"}},
      {"a folder stands at the target", "file", {},
       [](const fs::path& d) { fs::create_directories(d / "file" / "inside"); }, false, std::errc::is_a_directory,
       {"file"}},
      {"links that form a loop", "file", {},
       [](const fs::path& d) {
         // The two links name each other. resolve_links follows 40 of them and gives ELOOP when it
         // finds another link after that.
         fs::create_symlink("other", d / "file");
         fs::create_symlink("file", d / "other");
       },
       false, std::errc::too_many_symbolic_link_levels, {"file", "other"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    c.prepare(dir);
    const fs::path target = dir / c.target;
    std::error_code loop;  // a loop of links has no status
    // False for a missing file, a folder and a loop, so the comparison of contents at the end is
    // skipped for those.
    const bool earlier = fs::is_regular_file(target, loop);
    const std::string before = earlier ? file_text(target) : "";
    std::error_code error;
    {
      // Lives in its own block so that the limit is lifted before the checks below, whose output
      // may itself go to a file.
      std::optional<testing::FileSizeLimit> limit;
      // Of the 4096 bytes the first write can take 1024 and the next one fails with EFBIG, so
      // write_and_close goes through its loop twice before it gives up.
      if (c.disk_fills) limit.emplace(1024);
      error = write_whole(target, kNew, c.options);
    }
    EXPECT_TRUE(error == c.reason) << error.message();
    EXPECT_EQ(names_in(dir), c.left);
    if (earlier) {
      EXPECT_EQ(file_text(target), before);
    }
  }
}

TEST_F(WriteWhole, AFolderThatTakesNoNewFilesIsWrittenInPlaceOnlyWhenAsked) {
  const struct {
    const char* what;
    bool in_place_fallback;
    bool earlier;  // a file stands at the target
    std::optional<std::errc> reason;
  } cases[] = {
      {"in place", true, true, std::nullopt},
      {"in place, but there is no file to write", true, false, std::errc::permission_denied},
      {"not in place", false, true, std::errc::permission_denied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    if (c.earlier) kEarlierFile(dir);
    // Reading and searching stay allowed, so names can be listed and the file opened, but no entry
    // can be added. The earlier file must be made before this.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    // Ends with each turn of the loop, so the next fresh() runs with the thread's original
    // capabilities.
    testing::PermissionsHold hold;
    if (!testing::PermissionsHold::holds_in(dir)) GTEST_SKIP() << "this thread may write in a read-only folder";

    // With an earlier file the check for a writable target passes, and it is making the temporary
    // file that fails. The fallback then opens the target itself, which cannot succeed when it
    // would have to create it.
    const std::error_code error = write_whole(dir / "file", kNew, {.in_place_fallback = c.in_place_fallback});
    if (c.reason) {
      EXPECT_TRUE(error == *c.reason) << error.message();
    } else {
      EXPECT_FALSE(error) << error.message();
    }
    EXPECT_EQ(names_in(dir), c.earlier ? Names{"file"} : Names{});
    if (c.earlier) {
      EXPECT_EQ(file_text(dir / "file"), c.reason ? kEarlier : kNew);
    }
  }
}

// The folder itself stays writable here, so a rename would succeed. The refusal has to come from
// may_not_write, before a temporary file is made, and the in-place fallback is not reached either.
TEST_F(WriteWhole, AFileThatMayNotBeWrittenIsNotReplaced) {
  const struct {
    const char* what;
    WriteOptions options;
  } cases[] = {
      {"replaced by a rename", {}},
      {"owner-only, links not followed", {.owner_only = true, .follow_links = false}},
      {"in place where the folder takes no new files", {.in_place_fallback = true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    write(dir / "file", kEarlier, fs::perms(0444));
    testing::PermissionsHold hold;
    // The probe opens the file for appending and writes nothing, so the contents compared below
    // stay the same.
    if (!testing::PermissionsHold::holds_on(dir / "file")) GTEST_SKIP() << "this thread may write a read-only file";

    const std::error_code error = write_whole(dir / "file", kNew, c.options);
    EXPECT_TRUE(error == std::errc::permission_denied) << error.message();
    EXPECT_EQ(file_text(dir / "file"), kEarlier);
    EXPECT_EQ(mode_of(dir / "file"), 0444u);
    EXPECT_EQ(names_in(dir), Names{"file"});
  }
}

}  // namespace
}  // namespace engine::files
