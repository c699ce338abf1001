// Decimal numbers: correctly rounded, strict about their form, and the same under a locale whose
// decimal point is a comma.
#include "platform/decimal.hpp"

#include <gtest/gtest.h>
#include <locale.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. The fixture passes it on so that `localedef` runs
// with this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kInfF = std::numeric_limits<float>::infinity();

// The two results are kept apart because the float is not always the double rounded once more;
// `what` only names the row in failure messages.
struct Decimal {
  const char* what;
  std::string text;
  double as_double;
  float as_float;
};

// The expected values are the exact decimal rounded to nearest, ties to even, worked out apart
// from any C library; hard cases are ties, one digit past a tie and the edges of the ranges.
const std::vector<Decimal>& decimals() {
  // Hexadecimal literals state the expected bits without relying on decimal conversion by the
  // compiler. Take the largest float: 3.4028235677973366e38 lies just below the midpoint between
  // that float and 2^128, so it rounds down to 0x1.fffffep127f. The nearest double is exactly that
  // midpoint, and rounding it again would go to even and give infinity.
  static const std::vector<Decimal> table = {
      {"zero", "0", 0.0, 0.0f},
      {"negative zero keeps its sign", "-0.0", -0.0, -0.0f},
      {"plus sign, exponent with sign", "+2.5e+3", 2500.0, 2500.0f},
      {"capital exponent", "1E2", 100.0, 100.0f},
      {"point without a fraction", "1.", 1.0, 1.0f},
      {"fraction without an integer part", ".5", 0.5, 0.5f},
      {"point then exponent", "1.e2", 100.0, 100.0f},
      {"one tenth", "0.1", 0x1.999999999999ap-4, 0x1.99999ap-4f},
      {"negative", "-2.5e-3", -0x1.47ae147ae147bp-9, -0x1.47ae14p-9f},
      {"1e23, a classic hard case", "1e23", 0x1.52d02c7e14af6p+76, 0x1.52d02cp+76f},
      {"long mantissa, small exponent", "123456789012345678901234567890e-40", 0x1.b25ffd636ec12p-37,
       0x1.b25ffep-37f},
      {"2^53 + 1: a tie, to even", "9007199254740993", 0x1p53, 0x1p53f},
      {"just above that tie", "9007199254740993.0000000000000000000001", 0x1.0000000000001p53, 0x1p53f},
      {"float tie 1 + 2^-24, to even", "1.000000059604644775390625", 0x1.000001p0, 1.0f},
      {"just above the float tie, which a double read would round twice",
       "1.000000059604644775390625000000001", 0x1.000001p0, 0x1.000002p0f},
      {"float tie 1 + 3 * 2^-24, to even (up)", "1.000000178813934326171875", 0x1.000003p0, 0x1.000004p0f},
      {"just below that tie", "1.00000017881393432617187499", 0x1.000003p0, 0x1.000002p0f},
      {"largest subnormal double", "2.2250738585072011e-308", 0x0.fffffffffffffp-1022, 0.0f},
      {"a subnormal double", "1e-310", 0x0.012688b70e62bp-1022, 0.0f},
      {"just below half the smallest double", "2.4703282292062327e-324", 0.0, 0.0f},
      {"just above half the smallest double", "2.4703282292062328e-324", 0x1p-1074, 0.0f},
      {"smallest float", "1.4e-45", 0x1.ff868bf4d956ap-150, 0x1p-149f},
      {"half the smallest float exactly, to even (0)",
       "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181"
       "060791015625e-46",
       0x1p-150, 0.0f},
      {"just above half the smallest float", "7.0064923216240854e-46", 0x1p-150, 0x1p-149f},
      {"largest double", "1.7976931348623158e308", 0x1.fffffffffffffp+1023, kInfF},
      {"past the largest double's rounding edge", "1.7976931348623159e308", kInf, kInfF},
      {"largest float", "3.4028235677973366e38", 0x1.ffffffp127, 0x1.fffffep127f},
      {"past the largest float's rounding edge", "3.4028235677973367e38", 0x1.ffffffp127, kInfF},
      {"too large", "1e400", kInf, kInfF},
      {"too large, negative", "-1e400", -kInf, -kInfF},
      {"too small", "1e-400", 0.0, 0.0f},
      {"too small without an exponent", "0." + std::string(400, '0') + "1", 0.0, 0.0f},
      {"too large with a negative exponent", "1" + std::string(400, '0') + "e-10", kInf, kInfF},
  };
  return table;
}

// Many of these have a valid beginning, such as `1e`, `1,5` or `1.5.`, where a C reader would
// return a number and stop early. They must be refused whole. The last one is a digit outside
// ASCII.
const char* const kNotDecimal[] = {"",    "+",   "-",   ".",      "e5",       "1e",  "1e+", " 1",
                                   "1 ",  "1\n", "1,5", "1.5.",   "0x1p3",    "inf", "nan", "Infinity",
                                   "1_0", "--1", "1e5.", "\xd9\xa1"};

// Comparing bits tells -0.0 from 0.0, which `==` treats as equal, and admits no rounding slack.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Shared by the plain test and the one under a comma locale, so both demand the same bits. A
// failed ASSERT here returns only from this function; the calling test carries on.
void expect_the_table() {
  for (const auto& c : decimals()) {
    // No row expects 7, so a read that reports success without storing its result is caught.
    double d = 7;
    float f = 7;
    ASSERT_TRUE(platform::read_decimal(c.text, d)) << c.what;
    ASSERT_TRUE(platform::read_decimal(c.text, f)) << c.what;
    EXPECT_EQ(bits(d), bits(c.as_double)) << c.what << ": " << std::hexfloat << d << " for " << c.as_double;
    EXPECT_EQ(bits(f), bits(c.as_float)) << c.what << ": " << std::hexfloat << f << " for " << c.as_float;
  }
  for (const char* text : kNotDecimal) {
    double d = 7;
    float f = 7;
    EXPECT_FALSE(platform::read_decimal(text, d)) << '"' << text << '"';
    EXPECT_FALSE(platform::read_decimal(text, f)) << '"' << text << '"';
    // A refused text must leave the output as it was, so the 7 set before the call has to survive.
    EXPECT_EQ(d, 7) << text;
    EXPECT_EQ(f, 7) << text;
  }
  // Reads only the text given, not what follows it in memory.
  double d = 0;
  // The view covers only `12` while the memory goes on with `345`. A C reader given the bare
  // pointer would return 12345.
  ASSERT_TRUE(platform::read_decimal(std::string_view("12345", 2), d));
  EXPECT_EQ(d, 12.0);
}

TEST(ReadDecimal, CorrectlyRoundedAndStrict) { expect_the_table(); }

// A locale whose decimal point is a comma, when the system has one or can make one.
class CommaLocale : public ::testing::Test {
 protected:
  // Tries the installed spellings of the locale first and builds one only if none works. Without
  // either, the test is skipped, not failed.
  void SetUp() override {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
      if (try_locale(name)) return;
    }
    // Not installed: make de_DE from the system's locale sources into a folder of our own.
    folder_ = fs::temp_directory_path() / ("comma-locale-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    const std::string out = (folder_ / "de_DE.UTF-8").string();
    // The array holds pointers into `out`, which therefore has to live until the spawn. The casts
    // are needed because the call takes non-const pointers, and the null pointer ends the list.
    char* argv[] = {const_cast<char*>("localedef"), const_cast<char*>("-i"), const_cast<char*>("de_DE"),
                    const_cast<char*>("-f"),        const_cast<char*>("UTF-8"), const_cast<char*>(out.c_str()),
                    nullptr};
    pid_t child = 0;
    // Starting from -1 makes a failed spawn look like a failed run, since only a status of 0, a
    // normal exit with code 0, leads on to using the new locale.
    int status = -1;
    if (posix_spawnp(&child, "localedef", nullptr, nullptr, argv, environ) == 0) waitpid(child, &status, 0);
    if (status == 0) {
      const char* before = std::getenv("LOCPATH");
      // Copied into a string before the variable is changed, because `setenv` may invalidate the
      // pointer that `getenv` returned.
      if (before != nullptr) locpath_before_ = before;
      ::setenv("LOCPATH", folder_.c_str(), 1);
      if (try_locale("de_DE.UTF-8")) return;
    }
    GTEST_SKIP() << "no locale with a decimal comma: de_DE is not installed and localedef couldn't make it";
  }

  // GoogleTest calls this after a skip in SetUp as well, so the folder made for `localedef` is
  // removed in that case too.
  void TearDown() override {
    // An empty name means that no locale was switched, so there is nothing to put back.
    if (!old_locale_.empty()) std::setlocale(LC_ALL, old_locale_.c_str());
    if (!folder_.empty()) {
      if (locpath_before_) {
        ::setenv("LOCPATH", locpath_before_->c_str(), 1);
      } else {
        ::unsetenv("LOCPATH");
      }
      std::error_code ignored;
      // The overload with an error code doesn't throw on a file system error, so a failed cleanup
      // doesn't fail the test.
      fs::remove_all(folder_, ignored);
    }
  }

 private:
  bool try_locale(const char* name) {
    // A null name only asks for the current locale. The answer is copied because a later
    // `setlocale` call may overwrite the string it points to.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, name) == nullptr) return false;
    // A locale that loads under the right name may still use a point, which would make the test
    // prove nothing, so it is undone and refused.
    if (std::string_view(std::localeconv()->decimal_point) != ",") {
      std::setlocale(LC_ALL, old.c_str());
      return false;
    }
    // Stored only on success, which is how TearDown knows that a switch took place.
    old_locale_ = old;
    return true;
  }

  std::string old_locale_;
  fs::path folder_;
  std::optional<std::string> locpath_before_;
};

TEST_F(CommaLocale, ReadsTheSameAsInTheCLocale) {
  // The C library's own reader follows the locale here: "1,5" is a number and "1.5" stops at 1.
  EXPECT_EQ(std::strtod("1,5", nullptr), 1.5);
  // Confirms that the comma locale is really in force; otherwise the table below would merely
  // repeat the plain test.
  EXPECT_EQ(std::strtod("1.5", nullptr), 1.0);
  expect_the_table();
  // The thread's own locale does not change it either.
  const locale_t comma = ::duplocale(LC_GLOBAL_LOCALE);
  ASSERT_NE(comma, locale_t(0));
  // A thread's locale takes precedence over the global one, so this covers the second way a comma
  // could get in. The earlier one is put back before `freelocale`, because a locale still in use
  // must not be freed.
  const locale_t before = ::uselocale(comma);
  double d = 0;
  EXPECT_TRUE(platform::read_decimal("2.25", d));
  EXPECT_EQ(d, 2.25);
  ::uselocale(before);
  ::freelocale(comma);
}

}  // namespace
