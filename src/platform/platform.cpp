#include "platform/platform.hpp"

#include <fcntl.h>
#include <locale.h>
#include <stdlib.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#include <xlocale.h>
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
  _NSGetExecutablePath(nullptr, &size);
  std::string path(size, '\0');
  if (_NSGetExecutablePath(path.data(), &size) != 0) return std::nullopt;
  auto real = fs::canonical(path.c_str(), error);
#else
  auto real = fs::read_symlink("/proc/self/exe", error);
#endif
  if (error || real.empty()) return std::nullopt;
  return real;
}

namespace {

bool decimal(std::string_view s) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i - from;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t n = digits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    n += digits();
  }
  if (n == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == s.size();
}

// The "C" locale, made once: its decimal point is '.', whatever the program's locale is.
locale_t c_locale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}

// strtod_l and strtof_l round correctly on glibc and on macOS (whose C library declares them in
// <xlocale.h>); std::from_chars for floating point is missing from macOS's C++ library.
template <class T, class Read>
bool read_with(std::string_view text, T& out, Read read) {
  if (!decimal(text) || c_locale() == locale_t(0)) return false;
  const std::string copy(text);  // the C functions read up to a terminating zero
  const int saved = errno;
  char* end = nullptr;
  const T value = read(copy.c_str(), &end, c_locale());
  errno = saved;  // ERANGE only says that the correctly rounded value is infinite, 0 or subnormal
  if (end != copy.c_str() + copy.size()) return false;
  out = value;
  return true;
}

}  // namespace

bool read_decimal(std::string_view text, float& out) { return read_with(text, out, strtof_l); }
bool read_decimal(std::string_view text, double& out) { return read_with(text, out, strtod_l); }

bool pipe_closed_on_exec(int (&ends)[2]) {
  int made[2] = {-1, -1};
  if (::pipe(made) != 0) return false;
  for (int fd : made) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) != 0) {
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
