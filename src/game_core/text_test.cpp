/*
 * Checks the text functions and the length rules of sign texts and NPC lines against literal
 * inputs and expected results. Non-ASCII text is written as escaped bytes, so the expected
 * encoding is exact and does not depend on how the source is saved. Most tests are tables run by
 * one loop, so a new case is usually one more row.
 */
#include "game_core/text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game_core/attribute.hpp"
#include "game_core/npc.hpp"

namespace game_core {
namespace {

// A piece may take several bytes, so n pieces can be n characters but more bytes: 300 times C3 A9
// is 600 bytes.
std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(Text, CountsScalarValuesNotBytes) {
  EXPECT_EQ(text::count_chars(""), 0u);
  EXPECT_EQ(text::count_chars("abc"), 3u);
  EXPECT_EQ(text::count_chars("\xC3\xA9t\xC3\xA9"), 3u);       // été
  EXPECT_EQ(text::count_chars("\xE2\x82\xAC"), 1u);            // euro sign
  EXPECT_EQ(text::count_chars("\xF0\x9F\x98\x80!"), 2u);       // emoji, four bytes
}

TEST(Text, TrimsUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The literals with the byte order mark are split before "bom" because a hexadecimal escape
  // takes as many digits as follow, and b is one.
  const Case cases[] = {
      {"   ", ""},
      {"\t\n\v\f\r x \r\n", "x"},
      {"\xC2\xA0no-break\xC2\xA0", "no-break"},              // U+00A0
      {"\xE3\x80\x80ideographic\xE3\x80\x80", "ideographic"},  // U+3000
      {"\xE2\x80\xA8line\xE2\x80\xA9", "line"},              // U+2028, U+2029
      {"\xC2\x85next", "next"},                              // U+0085
      {"\xE2\x80\x8Bzero width", "\xE2\x80\x8Bzero width"},  // U+200B is not white space
      {"\xEF\xBB\xBF" "bom", "\xEF\xBB\xBF" "bom"},          // U+FEFF is not white space
      {"a b", "a b"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::trim(c.in), c.out) << c.in;
}

TEST(Text, LowerCasesFullyWithoutALocale) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The sigma rows cover both outcomes of the rule: final at the end of a word or before a blank,
  // plain when no letter comes before or when a letter follows past an apostrophe.
  const Case cases[] = {
      {"Axe of DAWN", "axe of dawn"},
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},                          // ÉTÉ
      {"\xC4\xB0", "i\xCC\x87"},                                            // İ: i and U+0307
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ: final ς
      {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                           // ΣΑ: σ, no letter before
      {"\xCE\x9F\xCE\xA3 X", "\xCE\xBF\xCF\x82 x"},                       // ends a word
      {"\xCE\x9F\xCE\xA3'\xCE\x91", "\xCE\xBF\xCF\x83'\xCE\xB1"},       // apostrophe is case-ignorable
      {"\xCE\xA3", "\xCF\x83"},                                             // alone
      {"I", "i"},                                                          // no Turkish dotless rule
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                              // U+10400 Deseret
      {"A\xFF\xC3" "B\xE2\x82", "a\xFF\xC3" "b\xE2\x82"},                      // invalid bytes kept
      {"\xC0\x81", "\xC0\x81"},                                             // overlong kept
  };
  for (const auto& c : cases) EXPECT_EQ(text::lower(c.in), c.out) << c.in;
  // Pins the data version, so regenerating the tables from other Unicode data fails here until the
  // expectation is changed too.
  EXPECT_EQ(text::unicode_version(), "15.0.0");
}

TEST(SignText, Problems) {
  struct Case {
    std::string text;
    std::optional<std::string> problem;
  };
  const std::string too_long = "A sign holds at most 300 characters; this one has ";
  // Surrounding blanks count towards the limit: 1 + 298 + 1 is 300 and passes, 2 + 298 + 2 is 302
  // and fails. A text of blanks alone gets the complaint about missing text, however long it is.
  const Case cases[] = {
      {"", "A sign needs some text."},
      {"   ", "A sign needs some text."},
      {"\xE3\x80\x80\xC2\xA0\n", "A sign needs some text."},
      {"Hi", std::nullopt},
      {repeat("a", 300), std::nullopt},
      {repeat("a", 301), too_long + "301."},
      {" " + repeat("a", 298) + " ", std::nullopt},
      {"  " + repeat("a", 298) + "  ", too_long + "302."},
      {repeat("\xC3\xA9", 300), std::nullopt},  // 600 bytes
      {repeat("\xC3\xA9", 301), too_long + "301."},
      {repeat(" ", 301), "A sign needs some text."},  // blank before long
  };
  for (const auto& c : cases) {
    EXPECT_EQ(attribute::sign_text_problem(c.text), c.problem) << c.text.size() << " bytes";
  }
}

TEST(NpcLine, Problems) {
  struct Case {
    std::string line;
    std::optional<std::string> problem;
  };
  // Unlike a sign, a line may be empty, and blanks are only counted. The row with 60 two-byte
  // characters exceeds 100 bytes and passes, so bytes are not what is measured.
  const Case cases[] = {
      {"", std::nullopt},
      {repeat("a", 100), std::nullopt},
      {repeat("a", 101), "An NPC's line holds at most 100 characters; this one has 101."},
      {repeat("\xC3\xA9", 60), std::nullopt},  // 120 bytes
      {repeat("\xC3\xA9", 100), std::nullopt},
      {repeat(" ", 150), "An NPC's line holds at most 100 characters; this one has 150."},
  };
  for (const auto& c : cases) EXPECT_EQ(npc::say_problem(c.line), c.problem) << c.line.size();
}

}  // namespace
}  // namespace game_core
