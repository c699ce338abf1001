#include "platform/decimal.hpp"

#include <locale.h>
#include <stdlib.h>
#if defined(__APPLE__)
#include <xlocale.h>
#endif

#include <cerrno>
#include <string>

namespace platform {
namespace {

// Whether the whole text has the decimal form; the C readers would also skip leading blanks and
// take hexadecimal, "inf" and "nan".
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

}  // namespace platform
