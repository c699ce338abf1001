#pragma once
// Text: a TrueType font, a glyph atlas and the layout of coloured spans into lines.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/result.hpp"
#include "engine/math.hpp"

namespace engine {

enum class Justify : unsigned char { Left, Center, Right };

// One run of text with its size (pixels from the lowest descent to the highest ascent) and colour.
struct TextSection {
  std::string_view text;
  float font_size = 24;
  Color color;
};

// A glyph placed by the layout: its rectangle in layout units from the block's top left
// (y grows downwards), where it lies in the atlas, and its section's colour.
struct LaidGlyph {
  float x = 0, y = 0, width = 0, height = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  Color color;
  std::uint32_t section = 0;
};

struct TextBlock {
  Vec2 size;  // the laid-out block's width and height
  std::vector<LaidGlyph> glyphs;
};

class Font;

// Rasterised glyphs packed into one texture of coverage, a byte per texel (drawn white, the
// coverage as alpha).
class GlyphAtlas {
 public:
  static constexpr int side = 1024;
  GlyphAtlas();
  const std::vector<std::uint8_t>& coverage() const { return coverage_; }
  // Set when glyphs were added since the last take_dirty().
  bool take_dirty() {
    bool d = dirty_;
    dirty_ = false;
    return d;
  }

  struct Slot {
    int x = 0, y = 0, width = 0, height = 0;  // in the atlas
    int left = 0, top = 0;                     // bitmap offset from the pen, y down
    bool present = false;                      // false when the atlas was full
  };
  const Slot& glyph(const Font& font, int glyph_index, int pixel_size);

 private:
  std::vector<std::uint8_t> coverage_;
  std::map<std::pair<int, int>, Slot> slots_;
  int shelf_x_ = 0, shelf_y_ = 0, shelf_height_ = 0;
  bool dirty_ = true;
  bool full_warned_ = false;
};

class Font {
 public:
  static codec::Result<std::shared_ptr<Font>, std::string> load(const std::filesystem::path& path);
  // The engine's default font, DejaVu Sans, from `default_font_path(asset_folder)`.
  static codec::Result<std::shared_ptr<Font>, std::string> load_default(
      const std::filesystem::path& asset_folder = {});
  ~Font();

  // The glyph for a character, 0 when the font has none.
  int glyph_index(char32_t c) const;

  // Lays out the sections as one text; lines break at "\n" and, with a wrap width, between
  // words (inside a word only when it alone is wider). `raster_scale` is physical pixels per
  // layout unit: glyphs are rasterised at that size and placed in layout units.
  TextBlock layout(std::span<const TextSection> sections, Justify justify, std::optional<float> wrap_width,
                   GlyphAtlas& atlas, float raster_scale = 1) const;

 private:
  friend class GlyphAtlas;
  Font() = default;
  std::vector<unsigned char> data_;
  struct Info;
  std::unique_ptr<Info> info_;
  int ascent_ = 0, descent_ = 0, line_gap_ = 0;
};

// Where the default font (DejaVu Sans) lies: `fonts/DejaVuSans.ttf` in the asset folder when
// it holds that file, else the system's copy on this platform.
std::filesystem::path default_font_path(const std::filesystem::path& asset_folder = {});

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string decode_utf8(std::string_view text);

}  // namespace engine
