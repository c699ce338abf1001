#include "engine/files.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>

namespace engine::files {
namespace {

namespace fs = std::filesystem;

std::error_code failure(int number) { return number ? std::error_code(number, std::generic_category()) : std::error_code(); }

// Turns `path` into the file a chain of links at it ends at, which may not exist yet.
std::error_code resolve_links(fs::path& path) {
  // As many links as the system follows when it opens a path.
  for (int links = 0;; ++links) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) return {};
    if (links == 40) return failure(ELOOP);
    const fs::path target = fs::read_symlink(path, error);
    if (error) return error;
    path = path.parent_path() / target;  // an absolute target replaces the whole path
  }
}

// The regular file at `path` (not a link), if there is one.
std::optional<struct stat> regular_file(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return info;
}

// EACCES or EPERM when this process may not write the regular file at `path`, else 0. Opening
// for writing without truncating changes nothing.
int may_not_write(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return 0;
  }
  return errno == EACCES || errno == EPERM ? errno : 0;
}

// The error number of the first call that failed, 0 when the whole file was written and closed.
int write_and_close(int fd, std::string_view bytes, std::optional<mode_t> mode, bool sync) {
  int error = mode && ::fchmod(fd, *mode) != 0 ? errno : 0;
  for (std::size_t done = 0; done < bytes.size() && !error;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += std::size_t(n);
    else if (n < 0 && errno != EINTR) error = errno;
  }
  if (!error && sync && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  return error;
}

// A new file in the folder of `path`, open for writing; -1 with errno when none can be made.
// O_EXCL never opens what stands at the name, a link included.
int make_temporary(const fs::path& path, mode_t mode, fs::path& temporary) {
  static std::atomic<unsigned> serial{0};
  for (;;) {
    temporary = path.parent_path() / fmt::format(".save-{}-{}.tmp", ::getpid(), serial++);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
}

int write_in_place(const fs::path& path, std::string_view bytes, const WriteOptions& options) {
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (options.follow_links ? 0 : O_NOFOLLOW);
  const int fd = ::open(path.c_str(), flags, options.owner_only ? 0600 : 0666);
  if (fd < 0) return errno;
  return write_and_close(fd, bytes, options.owner_only ? std::optional<mode_t>(0600) : std::nullopt, options.sync);
}

}  // namespace

std::error_code write_whole(const fs::path& path, std::string_view bytes, const WriteOptions& options) {
  std::error_code error;
  if (options.make_folders && path.has_parent_path()) {
    fs::create_directories(path.parent_path(), error);
    if (error) return error;
  }
  fs::path target = path;
  if (options.follow_links && (error = resolve_links(target))) return error;

  // A file its owner made read-only stays as it is, as a write in place would leave it.
  const std::optional<struct stat> earlier = regular_file(target);
  if (const int refused = earlier ? may_not_write(target) : 0) return failure(refused);
  // The new file is owner-only, else it gets the permission bits of the file it replaces.
  std::optional<mode_t> mode;
  if (options.owner_only) mode = 0600;
  else if (earlier) mode = earlier->st_mode & 0777;
  const mode_t creation = options.owner_only ? 0600 : 0666;
  fs::path temporary;
  int fd = -1;
  if (options.temporary) {
    temporary = *options.temporary;
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, creation);
  } else {
    fd = make_temporary(target, creation, temporary);
  }
  if (fd < 0) {
    const int number = errno;
    // A folder that takes no new files may still hold a writable file at the target.
    if (options.in_place_fallback && (number == EACCES || number == EPERM || number == EROFS))
      return failure(write_in_place(target, bytes, options));
    return failure(number);
  }
  int number = write_and_close(fd, bytes, mode, options.sync);
  if (!number && ::rename(temporary.c_str(), target.c_str()) != 0) number = errno;
  if (number && !options.temporary) ::unlink(temporary.c_str());
  return failure(number);
}

}  // namespace engine::files
