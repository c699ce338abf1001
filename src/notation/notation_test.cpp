/*
 * Checks that notation text is read into C++ records and written back, comparing values, error
 * messages and positions exactly. The small record types come first because the tests hand them as
 * template arguments to `notation::read`, which returns either a value or an error with a text.
 * Most tests walk a table of inputs, and failing inputs go through one helper that turns the
 * result into a string. The writing tests compare exact output, then feed written text back to the
 * reader. Nothing is shared between tests except constants, so they can run in any order.
 */
#include "notation/notation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace std::string_literals;

// The two sizes are required when reading, while `at` may be missing because it is optional:
// `(window:Some((width:1.0)))` is refused for the missing `height`, not for `at`.
struct SavedWindow {
  float width = 0;
  float height = 0;
  std::optional<std::pair<std::int32_t, std::int32_t>> at;
  // The macro gets the type's name and its fields. Both show up in error texts, and the order
  // given here is the order in which fields are written, so reordering the list changes the
  // expected output. Reading accepts the fields in any order.
  NOTATION_RECORD(SavedWindow, width, height, at)
  bool operator==(const SavedWindow&) const = default;
};

struct Saved {
  std::optional<SavedWindow> window;
  std::optional<std::vector<std::int32_t>> panels;
  NOTATION_RECORD(Saved, window, panels)
  bool operator==(const Saved&) const = default;
};

struct ClientFile {
  std::optional<std::string> server;
  std::optional<std::string> cert;
  std::optional<std::string> updates;
  NOTATION_RECORD(ClientFile, server, cert, updates)
  bool operator==(const ClientFile&) const = default;
};

struct Package {
  std::string file;
  std::uint64_t size = 0;
  std::string sha256;
  NOTATION_RECORD(Package, file, size, sha256)
  bool operator==(const Package&) const = default;
};

// None of these fields is optional, so a text without `packages` is an error rather than an empty
// map. The 16-bit `protocol` gives the range checks their limit of 65535.
struct Manifest {
  std::string version;
  std::uint16_t protocol = 0;
  std::map<std::string, Package> packages;
  NOTATION_RECORD(Manifest, version, protocol, packages)
  bool operator==(const Manifest&) const = default;
};

// Gathers the kinds of value the format handles in one record, so a single text can exercise them
// together. A new kind of field needs adding here, in the macro's list, and in the reading and
// round-trip tests.
struct Everything {
  bool flag = false;
  std::int8_t small = 0;
  std::uint8_t byte = 0;
  std::int64_t big = 0;
  std::uint64_t huge = 0;
  double real = 0;
  float single = 0;
  std::string text;
  std::vector<std::optional<std::int32_t>> list;
  std::map<std::string, std::vector<bool>> map;
  std::tuple<std::int32_t, std::string, bool> tuple;
  std::array<std::uint16_t, 3> array{};
  // Two levels of optional must stay distinct: `Some(None)` is a present outer value holding an
  // absent inner one, which differs from a plain `None`.
  std::optional<std::optional<std::string>> nested;
  NOTATION_RECORD(Everything, flag, small, byte, big, huge, real, single, text, list, map, tuple,
                  array, nested)
  bool operator==(const Everything&) const = default;
};

// These options let a bare value stand for `Some(value)`, and the final `true` makes an unknown
// key an error. The default options do neither: they skip unknown keys and demand the `Some`.
const notation::Options kClientOptions{notation::kImplicitSome, notation::kNestingLimit, true};

// Gives the error's text, or a fixed phrase when the read succeeds. The phrase matches no expected
// message, so a text that should have failed shows up as an ordinary mismatch instead of an access
// to an error that isn't there.
template <class T>
std::string error_of(std::string_view text, const notation::Options& options = {}) {
  auto result = notation::read<T>(text, options);
  if (result) return "(read without error)";
  return result.error().text();
}

TEST(NotationRead, LayoutRecordInEveryLayout) {
  // Each text must give an empty `Saved`. Between them they vary blanks, comments, a trailing
  // comma, field order and the optional type name. `()` works because both fields are optional,
  // the escaped bytes are Unicode blanks and marks outside ASCII, and the last text hides one
  // value of many kinds under an unknown key.
  const char* texts[] = {
      "(window:None,panels:None)",
      "  (\n  window : None ,\n\tpanels: None\n)\n",
      "(window:None, // the window entry\n panels:None)",
      "(window:None,panels:None,)",
      "(panels:None,window:None)",
      "Saved(window:None,panels:None)",
      "Saved (window:None,panels:None)",
      "/* a /* nested */ comment */(window:None /**/,panels:None)// end",
      "()",
      "\xC2\x85(window:None\xE2\x80\xA8,\xE2\x80\x8Epanels:None)\xE2\x80\xA9",
      "(window:None,panels:None,extra:[1,(a:\"b\",c:'x'),{\"k\":Some(1.5)},Variant(2),r#\"raw\"#])",
  };
  for (const char* text : texts) {
    auto saved = notation::read<Saved>(text);
    // The part after `<<` is evaluated only when the assertion fails, so `error()` is not called
    // on a successful result. A failed ASSERT also leaves the test, which keeps the next line from
    // dereferencing a missing value.
    ASSERT_TRUE(saved) << text << " -> " << saved.error().text();
    EXPECT_EQ(*saved, Saved{}) << text;
  }
}

TEST(NotationRead, NestedValues) {
  // The numbers sit on the edges of their types, and the text mixes in digit separators, trailing
  // commas and three integer prefixes.
  const std::string text = R"(Everything(
    flag: true, small: -128, byte: 255, big: -9223372036854775808, huge: 18_446_744_073_709_551_615,
    real: -2.5e3, single: 7, text: "hi",
    list: [Some(1), None, Some(-3),],
    map: {"b": [true], "a": [false, true], "b": []},
    tuple: (5, "five", false,),
    array: (0x1F, 0o17, 0b101),
    nested: Some(None),
  ))";
  auto value = notation::read<Everything>(text);
  ASSERT_TRUE(value) << value.error().text();
  EXPECT_TRUE(value->flag);
  EXPECT_EQ(value->small, -128);
  EXPECT_EQ(value->byte, 255);
  // The smallest value needs its sign taken into account while reading: 9223372036854775808 alone
  // is one more than the largest signed 64-bit integer.
  EXPECT_EQ(value->big, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(value->huge, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(value->real, -2500.0);
  // An integer spelling is accepted for a floating point field, so `7` needs no `.0` when read,
  // although the writer adds one.
  EXPECT_EQ(value->single, 7.0f);
  EXPECT_EQ(value->text, "hi");
  EXPECT_EQ(value->list, (std::vector<std::optional<std::int32_t>>{1, std::nullopt, -3}));
  // A key given twice keeps the later entry.
  EXPECT_EQ(value->map, (std::map<std::string, std::vector<bool>>{{"a", {false, true}}, {"b", {}}}));
  EXPECT_EQ(value->tuple, std::make_tuple(5, std::string("five"), false));
  // The prefixes give 0x1F = 16 + 15 = 31, 0o17 = 8 + 7 = 15 and 0b101 = 4 + 1 = 5.
  EXPECT_EQ(value->array, (std::array<std::uint16_t, 3>{31, 15, 5}));
  ASSERT_TRUE(value->nested.has_value());
  EXPECT_FALSE(value->nested->has_value());
}

TEST(NotationRead, Strings) {
  // The expected side is a `std::string` because one case holds a zero byte and needs its length
  // of 4 spelled out. The separate `"A"` literal stops the compiler from taking A as another hex
  // digit of `\x80`. In raw strings the end is a quote followed by as many hashes as the start
  // had, so `"#` inside `r##"..."##` is plain content.
  const std::pair<const char*, std::string> cases[] = {
      {R"("plain")", "plain"},
      {R"("a\\b\"c\'d")", "a\\b\"c'd"},
      {R"("\n\r\t\0")", std::string("\n\r\t\0", 4)},
      {R"("\x41\x7e")", "A~"},
      {R"("\xC3\xA9t\xC3\xA9")", "\xC3\xA9t\xC3\xA9"},
      {R"("\u{e9}\u{1F600}\u{0041}")", "\xC3\xA9\xF0\x9F\x98\x80" "A"},
      {"\"line\nbreak \xC3\xA9\"", "line\nbreak \xC3\xA9"},
      {R"(r"C:\no\escapes")", R"(C:\no\escapes)"},
      {R"(r#"say "hi""#)", R"(say "hi")"},
      {R"(r##"a "# b"##)", R"(a "# b)"},
  };
  for (const auto& [text, expected] : cases) {
    auto value = notation::read<std::string>(text);
    ASSERT_TRUE(value) << text << " -> " << value.error().text();
    EXPECT_EQ(*value, expected) << text;
  }
}

TEST(NotationRead, Floats) {
  // A value too large for the type, such as 1e400, is read as infinity and is not an error, unlike
  // an integer out of range.
  const std::pair<const char*, double> cases[] = {
      {"1.5", 1.5}, {"-2e3", -2000}, {"1E-5", 1e-5}, {"3", 3}, {"+0.25", 0.25},
      {"1_000", 1000}, {"1.", 1}, {"inf", INFINITY}, {"-inf", -INFINITY}, {"1e400", INFINITY},
  };
  for (const auto& [text, expected] : cases) {
    auto value = notation::read<double>(text);
    ASSERT_TRUE(value) << text << " -> " << value.error().text();
    EXPECT_EQ(*value, expected) << text;
  }
  auto nan = notation::read<float>("NaN");
  ASSERT_TRUE(nan);
  // NaN compares unequal even to itself, so EXPECT_EQ could not check this result.
  EXPECT_TRUE(std::isnan(*nan));
  auto f = notation::read<float>("700.2");
  ASSERT_TRUE(f);
  // The comparison needs the `f` suffix: 700.2 has no exact binary form, and the nearest float
  // differs from the nearest double.
  EXPECT_EQ(*f, 700.2f);
}

TEST(NotationRead, FloatsRoundToTheNearestValueOfTheirOwnType) {
  // With 400 zeros the written exponent misleads: 1 followed by them and `e-10` is 1e390, still
  // beyond a double, while `0.` with the zeros and a 1 is 1e-401, far below the smallest one.
  const std::string zeros(400, '0');
  const struct {
    std::string text;
    double as_double;
    float as_float;
  } cases[] = {
      // Out of range by its value, whatever the sign of its exponent.
      {"0." + zeros + "1", 0.0, 0.0f},
      {"1" + zeros + "e-10", INFINITY, INFINITY},
      {"-1e-400", -0.0, -0.0f},
      {"1e39", 1e39, INFINITY},
      {"1e-46", 1e-46, 0.0f},
      // A float read directly, not rounded through a double (which gives 1).
      {"1.000000059604644775390625000000001", 0x1.000001p0, 0x1.000002p0f},
  };
  for (const auto& c : cases) {
    auto d = notation::read<double>(c.text);
    auto f = notation::read<float>(c.text);
    ASSERT_TRUE(d && f) << c.text;
    EXPECT_EQ(*d, c.as_double) << c.text;
    // `-0.0 == 0.0` is true, so the sign of a zero has to be compared separately.
    EXPECT_EQ(std::signbit(*d), std::signbit(c.as_double)) << c.text;
    EXPECT_EQ(*f, c.as_float) << c.text;
    EXPECT_EQ(std::signbit(*f), std::signbit(c.as_float)) << c.text;
  }
}

// Covers both ways of switching on implicit `Some`: through the options passed in and through
// attributes at the head of the text. In the refused case the span 1:9-1:12 covers `"x"`, which
// fills columns 9 to 11; the end column is exclusive.
TEST(NotationRead, ImplicitOptions) {
  // Bare values and the Some form both read as present; None and a missing key as absent.
  auto file = notation::read<ClientFile>(
      R"(ClientFile(server: "example.test:7001", cert: Some("c.der"), updates: None))",
      kClientOptions);
  ASSERT_TRUE(file) << file.error().text();
  EXPECT_EQ(*file, (ClientFile{"example.test:7001", "c.der", std::nullopt}));

  // Without the extension the bare form is a mistake...
  EXPECT_EQ(error_of<ClientFile>(R"((server:"x"))"),
            "1:9-1:12: Expected an option but found the string \"x\" instead");
  // ...unless the file switches it on itself.
  auto saved = notation::read<Saved>(
      "#![enable(implicit_some)]\n#![enable(unwrap_newtypes, explicit_struct_names)]\n"
      "(window:SavedWindow(width:1.0,height:2.0,at:(3,4)),panels:[7])");
  ASSERT_TRUE(saved) << saved.error().text();
  // The bare form is accepted at several depths at once: for `window`, for the `at` pair inside
  // it, and for `panels`. The attribute therefore applies to the whole text, not just the outer
  // record.
  EXPECT_EQ(saved->window, (SavedWindow{1, 2, std::pair{3, 4}}));
  EXPECT_EQ(saved->panels, std::vector<std::int32_t>{7});
}

TEST(NotationRead, UnknownFieldsSkippedOrRefused) {
  auto package = notation::read<Manifest>(
      R"((version:"0.1.6",protocol:36,notes:"x",packages:{"macos":(file:"a.tgz",size:3,
         sha256:"ab",signed_by:Some([1,2]))}))");
  ASSERT_TRUE(package) << package.error().text();
  // Unknown keys are skipped at both levels here, `notes` in the manifest and `signed_by` inside
  // the package, without disturbing the fields around them.
  EXPECT_EQ(package->packages.at("macos"), (Package{"a.tgz", 3, "ab"}));

  // A skipped value must still be well-formed.
  EXPECT_EQ(error_of<Saved>("(extra:[1,2,,3])"), "1:13: Unexpected char ','");
  EXPECT_EQ(error_of<Saved>("(extra:@)"), "1:8: Unexpected char '@'");
  // The message quotes the whole two-byte character, not its first byte, which would leave the
  // error text itself invalid UTF-8.
  EXPECT_EQ(error_of<Saved>("(extra:\xC3\xA9)"), "1:8: Unexpected char '\xC3\xA9'");
}

TEST(NotationRead, ErrorTexts) {
  // A position is a single point or a span with an exclusive end, so `Other` in columns 1 to 5
  // gives 1:1-1:6. A missing field is reported at the record's closing parenthesis: in
  // `(window:Some((width:1.0)))` that is column 24. An unclosed comment is reported where it
  // opens.
  const std::pair<const char*, const char*> layout_cases[] = {
      {"", "1:1: Unexpected end of text"},
      {"   // nothing\n", "2:1: Unexpected end of text"},
      {"[]", "1:1: Expected opening `(` for struct `Saved`"},
      {"Other(window:None,panels:None)", "1:1-1:6: Expected struct `Saved` but found `Other`"},
      {"(window:None,panels:None) x", "1:27: Non-whitespace trailing characters"},
      {"(window:None,panels:None)/* open", "1:26: Unclosed block comment"},
      {"(window:None,window:None)",
       "1:14-1:20: Unexpected duplicate field named `window` in `Saved`"},
      {"(window:Some((width:1.0)))",
       "1:24: Unexpected missing field named `height` in `SavedWindow`"},
      {"(window None)", "1:9: Expected colon"},
      {"(window:None panels:None)", "1:14: Expected closing `)`"},
      {"(window:Maybe)", "1:9: Expected option"},
      {"(window:Some(None))", "1:14-1:18: Expected struct `SavedWindow` but found `None`"},
      {"(window:Some(5))", "1:14: Expected opening `(` for struct `SavedWindow`"},
      {"(1:None)", "1:2: Expected identifier"},
      {"(window:None,panels:Some((1)))", "1:26: Expected opening `[`"},
      {"(window:None,panels:Some([1 2]))", "1:29: Expected closing `]`"},
      {"(window:None,panels:Some([1,2", "1:30: Unexpected end of text"},
      {"(window:Some((width:1.0,height:2.0,at:Some((1)))))",
       "1:44-1:47: Expected a tuple of 2 elements but found one element instead"},
      {"(window:Some((width:1.0,height:2.0,at:Some(()))))",
       "1:44-1:46: Expected a tuple of 2 elements but found zero elements instead"},
      {"(window:Some((width:1.0,height:2.0,at:Some((1,2,3,)))))",
       "1:44-1:52: Expected a tuple of 2 elements but found 3 elements instead"},
      {"(window:Some((width:1.0,height:2.0,at:Some((1 2)))))", "1:47: Expected comma"},
      {"(window:Some((width:true,height:1.0)))",
       "1:21-1:25: Expected a 32-bit floating point number but found the boolean `true` instead"},
      {"(window:Some((width:1.0,height:2,at:Some((1.5,2)))))",
       "1:43-1:46: Expected a signed 32-bit integer but found the floating point number `1.5` "
       "instead"},
      {"(window:Some((width:1_0.5,height:1.0)))", "1:22: Unexpected underscore in float"},
      {"#[enable(implicit_some)]()", "1:1: Expected an `#![enable(...)]` attribute"},
      {"#![enable(implicit_some)()", "1:24: Expected closing `)]` after the enable attribute"},
      {"#![enable(implicit_some, shiny)]()", "1:26-1:31: Unknown extension `shiny`"},
      {"(window:None,\n  panels:None,\n  extra: \"\\q\")", "3:11: Unknown escape character"},
  };
  // These run with default options, so `extra` is skipped, yet its bad escape on the third line is
  // still found.
  for (const auto& [text, expected] : layout_cases) EXPECT_EQ(error_of<Saved>(text), expected) << text;

  // Escape errors mostly point at the backslash, column 10 in `(server:"\xZZ")`. An unfinished
  // byte sequence is noticed only after `\xC3`, so it is reported at column 14. Unclosed strings
  // point back to their start at column 9.
  const std::pair<const char*, const char*> client_cases[] = {
      {"(port:\"x\")",
       "1:2-1:6: Unexpected field named `port` in `ClientFile`, expected one of `server`, `cert`, "
       "or `updates` instead"},
      {"(server:\"a\",server:\"b\")",
       "1:13-1:19: Unexpected duplicate field named `server` in `ClientFile`"},
      {"(server:5)", "1:9-1:10: Expected a string but found the unsigned integer `5` instead"},
      {"(server:-5)", "1:9-1:11: Expected a string but found the signed integer `-5` instead"},
      {"(server:x)", "1:9: Expected string"},
      {"(server:\"abc)", "1:9: Expected end of string"},
      {"(server:r#\"abc\")", "1:9: Expected end of string"},
      {"(server:\"\\xZZ\")", "1:10: Non-hex digit found"},
      {"(server:\"\\xC3\")", "1:14: Not a valid byte-escaped Unicode character"},
      {"(server:\"\\xC3\\n\")", "1:14: Not a valid byte-escaped Unicode character"},
      {"(server:\"\\u00e9\")", "1:10: Missing { in Unicode escape"},
      {"(server:\"\\u{}\")", "1:10: Expected 1-6 digits, got 0 digits in Unicode escape"},
      {"(server:\"\\u{1234567}\")", "1:10: Expected 1-6 digits, got 7 digits in Unicode escape"},
      {"(server:\"\\u{12\")", "1:10: No } at the end of Unicode escape"},
      {"(server:\"\\u{12g}\")", "1:10: Non-hex digit found"},
      {"(server:\"\\u{110000}\")", "1:10: Not a valid Unicode-escaped character"},
      {"(server:\"\\u{D800}\")", "1:10: Not a valid Unicode-escaped character"},
  };
  for (const auto& [text, expected] : client_cases) {
    EXPECT_EQ(error_of<ClientFile>(text, kClientOptions), expected) << text;
  }

  // A number that is well spelled but out of range is reported as a span over the whole number,
  // even when it exceeds 64 bits. A bad digit is reported at that digit: in `0b12` the number
  // starts at column 23 and the 2 stands at 26.
  const std::pair<const char*, const char*> manifest_cases[] = {
      {"(version:\"1\",protocol:70000,packages:{})", "1:23-1:28: Integer is out of bounds"},
      {"(version:\"1\",protocol:-1,packages:{})", "1:23-1:25: Integer is out of bounds"},
      {"(version:\"1\",protocol:99999999999999999999,packages:{})",
       "1:23-1:43: Integer is out of bounds"},
      {"(version:\"1\",protocol:_5,packages:{})", "1:23: Unexpected leading underscore in a number"},
      {"(version:\"1\",protocol:0b12,packages:{})", "1:26: Invalid digit 2 for base 2 integers"},
      {"(version:\"1\",protocol:12a,packages:{})", "1:25: Invalid digit a for base 10 integers"},
      {"(version:\"1\",protocol:\"36\",packages:{})",
       "1:23-1:27: Expected an unsigned 16-bit integer but found the string \"36\" instead"},
      {"(version:\"1\",protocol:x,packages:{})", "1:23: Expected integer"},
      {"(version:\"1\",protocol:1,packages:{\"m\" 1})", "1:39: Expected colon"},
      {"(version:\"1\",protocol:1,packages:{\"m\":(file:\"f\",size:1,sha256:\"s\") \"n\"})",
       "1:68: Expected closing `}`"},
      {"(version:\"1\",protocol:1,packages:[])", "1:34: Expected opening `{`"},
      {"(version:\"1\",protocol:1)", "1:24: Unexpected missing field named `packages` in `Manifest`"},
  };
  for (const auto& [text, expected] : manifest_cases) {
    EXPECT_EQ(error_of<Manifest>(text), expected) << text;
  }

  EXPECT_EQ(error_of<bool>("yes"), "1:1: Expected boolean");
  // A sign must touch what follows it, so the error falls on the blank in column 2.
  EXPECT_EQ(error_of<double>("- inf"), "1:2: Expected float");
  // The byte 0xFF can't occur in UTF-8. The position is 1:1 although the byte comes after the
  // opening quote.
  EXPECT_EQ(error_of<std::string>("\"\xFF\""), "1:1: The text is not valid UTF-8");
}

// The first nine characters of the message are the span itself. On the third line `oops` fills
// columns 14 to 17, hence 3:14-3:18.
TEST(NotationRead, ErrorPositionCountsLinesAndCharacters) {
  // Columns count characters: the two-byte "é" is one column.
  EXPECT_EQ(error_of<ClientFile>("(\n  server: \"\xC3\xA9\",\n  cert: \"a\", oops: \"b\")",
                                 kClientOptions)
                .substr(0, 9),
            "3:14-3:18");
}

// Builds lists nested inside an unknown field: depth 2 gives `(extra:[[]])`. `Saved` has no
// `extra`, so this drives the code that skips values.
std::string nested_lists(std::size_t depth) {
  return "(extra:" + std::string(depth, '[') + std::string(depth, ']') + ")";
}

TEST(NotationRead, NestingLimitHoldsEverywhere) {
  // The record is one level, so 127 lists inside it are the deepest allowed.
  EXPECT_TRUE(notation::read<Saved>(nested_lists(127)));
  // `(extra:` takes 7 columns, so the 128th bracket stands at 7 + 128 = 135. With the record
  // counted, that list would be level 129.
  EXPECT_EQ(error_of<Saved>(nested_lists(128)), "1:135: Exceeded the nesting limit of 128");
  // Far deeper input fails the same way without exhausting the stack, in values and comments.
  EXPECT_EQ(error_of<Saved>(nested_lists(200000)), "1:135: Exceeded the nesting limit of 128");
  // Almost none of these parentheses are closed, but the limit is reached first, so the limit is
  // what gets reported.
  EXPECT_EQ(error_of<Saved>("(extra:" + std::string(200000, '(') + ")"),
            "1:135: Exceeded the nesting limit of 128");
  std::string comment;
  for (int i = 0; i < 200000; ++i) comment += "/*";
  for (int i = 0; i < 200000; ++i) comment += "*/";
  // Comments nest without counting towards the limit: 200000 levels are accepted as long as they
  // are closed.
  EXPECT_TRUE(notation::read<Saved>(comment + "()"));
  EXPECT_EQ(error_of<Saved>(comment.substr(0, comment.size() - 2) + "()"),
            "1:1: Unclosed block comment");

  // Typed values count too.
  notation::Options shallow;
  // The outer record is level 1, `Some` is level 2 and the window record is level 3. With a limit
  // of 2 the read therefore stops at column 14, the parenthesis that opens the window.
  shallow.nesting_limit = 2;
  EXPECT_TRUE(notation::read<Saved>("(window:None,panels:None)", shallow));
  EXPECT_EQ(error_of<Saved>("(window:Some((width:1.0,height:1.0)),panels:None)", shallow),
            "1:14: Exceeded the nesting limit of 2");
}

TEST(NotationRead, NothingKeptOnError) {
  // The failure comes late on purpose: `window` and the first panel have been read before `x` is
  // refused, and still no partly filled value comes back.
  auto value = notation::read<Saved>("(window:Some((width:1.0,height:2.0)),panels:Some([1,x]))");
  EXPECT_FALSE(value);
}

TEST(NotationWrite, FloatForms) {
  // Whole numbers keep a `.0` so that they still look like floats. The exponent form starts at
  // 1e16 on the large side, and 0.0001 is still written plainly while 0.00001 becomes `1e-5`. The
  // signs of zero and NaN are kept.
  const std::pair<double, const char*> doubles[] = {
      {1108, "1108.0"}, {686, "686.0"}, {1024.5, "1024.5"}, {0.1, "0.1"}, {-3.25, "-3.25"},
      {1e15, "1000000000000000.0"}, {1e16, "1e16"}, {1.5e16, "1.5e16"}, {0.0001, "0.0001"},
      {0.00001, "1e-5"}, {-1.25e-7, "-1.25e-7"}, {0.0, "0.0"}, {-0.0, "-0.0"},
      {INFINITY, "inf"}, {-INFINITY, "-inf"}, {NAN, "NaN"}, {-NAN, "-NaN"},
      {123456789.125, "123456789.125"}, {5e-324, "5e-324"},
  };
  for (const auto& [value, expected] : doubles) {
    EXPECT_EQ(*notation::write(value), expected) << expected;
  }
  // Floats must be written from their own precision. Widened to double first, 700.2f would need
  // more digits than `700.2` to be told apart from its neighbours.
  const std::pair<float, const char*> floats[] = {
      {700.2f, "700.2"}, {0.1f, "0.1"}, {1108.0f, "1108.0"}, {16777216.0f, "16777216.0"},
      {3e38f, "3e38"},
  };
  for (const auto& [value, expected] : floats) {
    EXPECT_EQ(*notation::write(value), expected) << expected;
  }
}

TEST(NotationWrite, CompactLayoutText) {
  // The sizes are floats and get `.0`, while the integers in `at` and `panels` don't. Optionals
  // are written with `Some`, so the text can be read without the implicit option.
  Saved saved{SavedWindow{1108, 686, std::pair{10, -20}}, std::vector<std::int32_t>{1, 2}};
  EXPECT_EQ(*notation::write(saved),
            "(window:Some((width:1108.0,height:686.0,at:Some((10,-20)))),panels:Some([1,2]))");
  EXPECT_EQ(*notation::write(Saved{}), "(window:None,panels:None)");
  std::map<std::string, std::tuple<bool, std::string>> map{{"k", {true, "q\"\\\n\t\x01\x7f\xC3\xA9"}}};
  EXPECT_EQ(*notation::write(map), R"({"k":(true,"q\"\\\n\t\u{1}\u{7f})" "\xC3\xA9\")}");
}

TEST(NotationWrite, ReadsBackToTheSameValue) {
  Everything value;
  value.flag = true;
  value.small = -128;
  value.byte = 200;
  value.big = std::numeric_limits<std::int64_t>::min();
  value.huge = std::numeric_limits<std::uint64_t>::max();
  value.real = 1.0 / 3.0;
  value.single = 1e-7f;
  // The `s` suffix keeps the text after the embedded zero byte; a plain literal converted to a
  // string would end there.
  value.text = "tab\t quote\" back\\ nul\0 bell\x07 \xF0\x9F\x98\x80"s;
  value.list = {1, std::nullopt, -7};
  value.map = {{"", {}}, {"x y", {true, false}}};
  value.tuple = {-1, "", true};
  value.array = {0, 65535, 7};
  value.nested = std::optional<std::string>("inner");
  auto text = notation::write(value);
  ASSERT_TRUE(text);
  auto back = notation::read<Everything>(*text);
  ASSERT_TRUE(back) << back.error().text() << "\n" << *text;
  EXPECT_EQ(*back, value);

  // Smallest subnormal, largest finite value, a sum that needs 17 digits (0.30000000000000004) and
  // a small negative number: exact equality shows that no digit needed for the round trip is
  // dropped.
  for (double d : {5e-324, 1.7976931348623157e308, 0.1 + 0.2, -123.456e-10}) {
    EXPECT_EQ(*notation::read<double>(*notation::write(d)), d);
  }
}

TEST(NotationWrite, NestingLimit) {
  Saved saved{SavedWindow{1, 2, std::nullopt}, std::nullopt};
  auto text = notation::write(saved, 2);
  ASSERT_FALSE(text);
  // Unlike a reading error, this one carries no line and column, since there is no input text to
  // point into.
  EXPECT_EQ(text.error().text(), "Exceeded the nesting limit of 2");
  // Three levels suffice: the record, the `Some` around the window, and the window record.
  EXPECT_TRUE(notation::write(saved, 3));
}

}  // namespace
