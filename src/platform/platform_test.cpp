// The calls whose form differs by system: the program's own path and pipes closed on exec.
#include "platform/platform.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace {

namespace fs = std::filesystem;

TEST(ProgramPath, IsThisTestProgramsOwnFile) {
  const auto path = platform::program_path();
  ASSERT_TRUE(path);
  EXPECT_TRUE(path->is_absolute()) << *path;
  EXPECT_EQ(*path, fs::canonical(PLATFORM_TEST_PROGRAM));
}

TEST(Pipe, BothEndsAreClosedOnExecAndCarryBytes) {
  int ends[2] = {-1, -1};
  ASSERT_TRUE(platform::pipe_closed_on_exec(ends));
  for (int fd : ends) {
    const int flags = ::fcntl(fd, F_GETFD);
    ASSERT_GE(flags, 0);
    EXPECT_NE(flags & FD_CLOEXEC, 0) << "end " << fd;
  }
  // A started program holds neither end: with the writing end closed here, the reader sees the
  // end of the stream while the child still runs.
  char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("5"), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  ASSERT_EQ(::write(ends[1], "ok", 2), 2);
  ::close(ends[1]);
  char got[4] = {};
  EXPECT_EQ(::read(ends[0], got, sizeof got), 2);
  EXPECT_EQ(std::string(got, 2), "ok");
  EXPECT_EQ(::read(ends[0], got, sizeof got), 0) << "the child kept the writing end open";
  EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0) << "the child ended before the check";
  ::close(ends[0]);
  ::kill(child, SIGTERM);
  ::waitpid(child, nullptr, 0);
}

}  // namespace
