/*
 * Checks the login file on a real file system: the exact text and permissions that save leaves,
 * what load accepts or refuses, and that forget can be repeated. The tests go through the public
 * functions and use the fixture's own read and write to look at the file or to prepare it.
 */
#include "client/session/remember.hpp"
#include "client/shell/folder_testing.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace fs = std::filesystem;
using client::remember::Remembered;

namespace {

// The file lies two folders below the test's folder, so a save also has to create them.
class RememberTest : public client::testing::FolderTest {
 protected:
  fs::path file() const override { return dir_ / "servers" / "127.0.0.1_7001" / "login.txt"; }

};

TEST_F(RememberTest, SaveWritesTwoLinesOwnerOnlyCreatingFolders) {
  // 0x00 and 0x0f show that leading zeros are kept: four bytes give eight digits.
  client::remember::save(file(), {"alice", {0x00, 0x0f, 0xab, 0xff}});
  EXPECT_EQ(read(), "alice\n000fabff\n");
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A file that became readable by others is owner-only again after the next save.
  ::chmod(file().c_str(), 0644);
  client::remember::save(file(), {"alice", {0x01}});
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(read(), "alice\n01\n");
  // Nothing but the file is left in its folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(RememberTest, SaveReplacesALinkInsteadOfWritingThroughIt) {
  fs::create_directories(file().parent_path());
  fs::path victim = dir_ / "victim.txt";
  // The text behind the link must still be the same after the save.
  std::ofstream(victim) << "keep";
  fs::create_symlink(victim, file());
  client::remember::save(file(), {"bob", {0x02}});
  EXPECT_FALSE(fs::is_symlink(file()));
  EXPECT_EQ(read(), "bob\n02\n");
  std::ifstream in(victim);
  std::string victim_text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(victim_text, "keep");
}

TEST_F(RememberTest, LoadIsLenient) {
  struct Case {
    const char* text;
    std::optional<Remembered> want;
  };
  // Accepted are Windows line ends, upper-case digits, outer white space, extra lines and a
  // missing last newline. Refused are an odd digit count, a non-hexadecimal digit, a missing line,
  // an empty name or token, and a name that is not valid UTF-8.
  const Case cases[] = {
      {"alice\nabcd\n", Remembered{"alice", {0xab, 0xcd}}},
      {"alice\r\nABCD\r\n", Remembered{"alice", {0xab, 0xcd}}},
      {"  alice \n\t00ff  \nextra line\n", Remembered{"alice", {0x00, 0xff}}},
      {"alice\nabcd", Remembered{"alice", {0xab, 0xcd}}},
      {"alice\nabc\n", std::nullopt},
      {"alice\nabzz\n", std::nullopt},
      {"alice\n", std::nullopt},
      {"alice", std::nullopt},
      {"alice\n\n", std::nullopt},
      {"\nabcd\n", std::nullopt},
      {"", std::nullopt},
      {"\xC3\x28\nabcd\n", std::nullopt},
  };
  for (const auto& c : cases) {
    write(c.text);
    EXPECT_EQ(client::remember::load(file()), c.want) << c.text;
    EXPECT_TRUE(fs::exists(file()));  // a broken file is left in place
  }
  // With the file gone, load gives the same result as for a malformed one.
  fs::remove(file());
  EXPECT_EQ(client::remember::load(file()), std::nullopt);
}

TEST_F(RememberTest, ForgetDeletesAndToleratesAMissingFile) {
  client::remember::save(file(), {"alice", {1, 2}});
  client::remember::forget(file());
  EXPECT_FALSE(fs::exists(file()));
  // The second call finds nothing to delete and must still return normally.
  client::remember::forget(file());
  EXPECT_FALSE(fs::exists(file()));
}

TEST(RememberHex, LowerCaseWithLeadingZeros) {
  EXPECT_EQ(client::remember::to_hex({0x00, 0x05, 0xA0, 0xFF}), "0005a0ff");
  // No bytes give an empty text, which load would refuse as a token.
  EXPECT_EQ(client::remember::to_hex({}), "");
}

}  // namespace
