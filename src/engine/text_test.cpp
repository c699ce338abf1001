/*
 * Exercises font lookup, text layout and UTF-8 decoding with the real default font, so it needs
 * that font to be installed. The fixture loads the font anew for each test, and lay() passes one
 * string through Font::layout with the fixture's atlas. Expectations compare blocks with each
 * other, or with loose bounds, instead of relying on the font's exact metrics.
 */
#include "engine/text.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace engine {
namespace {

class Text : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = Font::load_default();
    // A fatal failure in SetUp keeps the test body from running, so no test dereferences a null
    // font.
    ASSERT_TRUE(loaded) << loaded.error();
    font = *loaded;
  }
  TextBlock lay(std::string_view s, Justify j = Justify::Left, std::optional<float> wrap = {}, float size = 20) {
    TextSection section{s, size, white};
    return font->layout(std::span(&section, 1), j, wrap, atlas);
  }
  std::shared_ptr<Font> font;
  GlyphAtlas atlas;
};

TEST(DefaultFont, ComesFromTheAssetFolderWhenItHoldsIt) {
  namespace fs = std::filesystem;
  const fs::path system = default_font_path();
  const fs::path folder = fs::temp_directory_path() / ("font_test_" + std::to_string(::getpid()));
  // Clears what an earlier process with the same id may have left, so the first check really sees
  // a folder without the font.
  fs::remove_all(folder);
  fs::create_directories(folder / "fonts");
  EXPECT_EQ(default_font_path(folder), system);  // fonts/ without the face
  fs::copy_file(system, folder / "fonts" / "DejaVuSans.ttf");
  EXPECT_EQ(default_font_path(folder), folder / "fonts" / "DejaVuSans.ttf");
  EXPECT_TRUE(Font::load_default(folder));
  fs::remove_all(folder);
  EXPECT_EQ(default_font_path(folder), system);
  EXPECT_EQ(default_font_path({}), system);
}

TEST_F(Text, TheGameTextsCharactersHaveGlyphs) {
  for (char32_t c : std::u32string(U"…·×–Aä"))
    EXPECT_NE(font->glyph_index(c), 0) << std::hex << unsigned(c);
  // Each of them is rasterised with a picture (not an empty box).
  auto block = lay("…·×–");
  EXPECT_EQ(block.glyphs.size(), 4u);
  for (const LaidGlyph& g : block.glyphs) EXPECT_GT(g.width, 0);
}

TEST_F(Text, LinesBreakAtNewlinesAndWrapBetweenWords) {
  auto one = lay("alpha beta gamma");
  auto two = lay("alpha beta\ngamma");
  // Height grows by whole lines, so two lines are twice one line, give or take rounding.
  EXPECT_NEAR(two.size.y, 2 * one.size.y, 0.5);
  EXPECT_LT(two.size.x, one.size.x);

  auto wrapped = lay("alpha beta gamma delta", Justify::Left, 80.0f);
  EXPECT_LE(wrapped.size.x, 80);
  EXPECT_GE(wrapped.size.y, 2 * one.size.y - 0.5);
  // A word wider than the wrap width breaks inside itself instead of overflowing.
  auto long_word = lay("abcdefghijklmnopqrstuvwxyz", Justify::Left, 50.0f);
  EXPECT_LE(long_word.size.x, 50);
  // Breaking inside a word neither drops a letter nor adds a hyphen.
  EXPECT_EQ(long_word.glyphs.size(), 26u);
}

TEST_F(Text, JustifyPlacesShortLinesInTheBlock) {
  auto left = lay("wide line\nab", Justify::Left);
  auto centre = lay("wide line\nab", Justify::Center);
  auto right = lay("wide line\nab", Justify::Right);
  // Spaces yield no glyph: "wide line" gives glyphs 0 to 7, so index 8 starts the second line.
  const LaidGlyph& a_left = left.glyphs[8];  // "a" of the second line
  const LaidGlyph& a_centre = centre.glyphs[8];
  const LaidGlyph& a_right = right.glyphs[8];
  EXPECT_LT(a_left.x, a_centre.x);
  EXPECT_LT(a_centre.x, a_right.x);
  // Centring shifts a line by half its free space and right justification by all of it.
  EXPECT_NEAR(a_centre.x - a_left.x, (a_right.x - a_left.x) / 2, 1);
}

TEST_F(Text, MalformedUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(decode_utf8("a\xe2\x80\xa6"), U"a…");
  EXPECT_EQ(decode_utf8("\xe2\x80"), U"\uFFFD\uFFFD");  // cut short
  EXPECT_EQ(decode_utf8("\xc0\xaf"), U"\uFFFD\uFFFD");  // overlong
  // The literal is split because a hex escape would otherwise take the "b" as another digit.
  EXPECT_EQ(decode_utf8("\xff" "b"), U"\uFFFDb");
}

TEST_F(Text, EmptyTextHasOneLineOfHeight) {
  auto block = lay("");
  EXPECT_EQ(block.size.x, 0);
  EXPECT_GT(block.size.y, 15);
  EXPECT_TRUE(block.glyphs.empty());
}

}  // namespace
}  // namespace engine
