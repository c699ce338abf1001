/*
 * Looks up the program's path and makes pipes, reporting a failed system call as an empty optional
 * or false.
 */
#include "platform/platform.hpp"

#include <fcntl.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

std::optional<fs::path> program_path() {
  std::error_code error;
#if defined(__APPLE__)
  std::uint32_t size = 0;
  // Given no buffer, this call only stores the needed size, terminator included.
  _NSGetExecutablePath(nullptr, &size);
  std::string path(size, '\0');
  if (_NSGetExecutablePath(path.data(), &size) != 0) return std::nullopt;
  // c_str() ends at the first NUL, keeping the buffer's padding out of the path.
  auto real = fs::canonical(path.c_str(), error);
#else
  auto real = fs::read_symlink("/proc/self/exe", error);
#endif
  if (error || real.empty()) return std::nullopt;
  return real;
}

bool pipe_closed_on_exec(int (&ends)[2]) {
  // Filled locally first, so ends stays unchanged on failure.
  int made[2] = {-1, -1};
  if (::pipe(made) != 0) return false;
  for (int fd : made) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) != 0) {
      // close() may overwrite errno, which the caller reads.
      const int error = errno;
      ::close(made[0]);
      ::close(made[1]);
      errno = error;
      return false;
    }
  }
  ends[0] = made[0];
  ends[1] = made[1];
  return true;
}

}  // namespace platform
