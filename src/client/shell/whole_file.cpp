/*
 * Reads a whole regular file of bounded size, refusing by type and size before reading and
 * checking the bound again as bytes arrive. Failures come back as text.
 */
#include "client/shell/whole_file.hpp"

#include <fcntl.h>
#include <spdlog/logger.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "client/shell/log_file.hpp"

namespace client::whole_file {

namespace {

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// Closes the descriptor on each way out of read(); a failed open leaves -1, which is skipped.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

codec::Result<std::string, std::string> too_large(const std::filesystem::path& path, std::size_t limit) {
  log_file::logger("client::whole_file")
      .warn("{} is larger than {} bytes, so it isn't read", path.string(), limit);
  return codec::fail("larger than " + std::to_string(limit) + " bytes");
}

}  // namespace

codec::Result<std::string, std::string> read(const std::filesystem::path& path, std::size_t limit) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer.
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (file.fd < 0) return codec::fail(system_text(errno));
  // Asks the open descriptor, not the path, so the file checked is the file read.
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return codec::fail(system_text(errno));
  if (S_ISDIR(info.st_mode)) return codec::fail(std::string("is a folder"));
  if (!S_ISREG(info.st_mode)) return codec::fail(std::string("is not a regular file"));
  if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > limit) return too_large(path, limit);

  // The size is only a hint: the file may grow while it is read.
  std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t used = 0;
  for (;;) {
    // The spare byte lets a file of unchanged size reach its end without growing the buffer. A
    // full buffer means more than expected; growth stops at limit + 1, enough to prove the file
    // too large.
    if (used == bytes.size()) {
      if (used > limit) return too_large(path, limit);
      bytes.resize(std::min(limit + 1, used * 2 + 4096));
    }
    const ssize_t n = ::read(file.fd, bytes.data() + used, bytes.size() - used);
    // A signal interrupted the read before any byte came; try again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return codec::fail(system_text(errno));
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > limit) return too_large(path, limit);
  bytes.resize(used);
  return bytes;
}

}  // namespace client::whole_file
