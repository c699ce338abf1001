/*
 * Turns UTF-8 text into positioned, textured quads, using stb_truetype for metrics and bitmaps.
 * Font::layout drives the work: it decodes the sections, measures and wraps them into lines, then
 * asks the GlyphAtlas for a slot per character. The atlas rasterises a glyph on its first request,
 * serves it from a map afterwards, and marks itself dirty when coverage changed. A Font comes from
 * load, which fills the stb state and metrics that layout and the atlas both read.
 */
#include "engine/text.hpp"

#include <stb/stb_truetype.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace engine {

// Keeps the stb_truetype state out of the header. stb holds a pointer into Font::data_, so those
// bytes must not move or change while this exists.
struct Font::Info {
  stbtt_fontinfo font;
};

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the number of continuation bytes, or -1 when it cannot start a
    // character. For E2 82 AC, E2 >> 4 is 14, so two follow; the mask 0x3F >> 2 keeps 2, and the
    // loop builds 0x82, then 0x20AC.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra == 0) {
      out.push_back(c);
      ++i;
      continue;
    }
    bool ok = extra > 0 && i + std::size_t(extra) < text.size();
    char32_t cp = ok ? char32_t(c & (0x3F >> extra)) : 0;
    for (int k = 1; ok && k <= extra; ++k) {
      auto n = static_cast<unsigned char>(text[i + std::size_t(k)]);
      if ((n & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (n & 0x3F);
    }
    static constexpr char32_t least[4] = {0, 0x80, 0x800, 0x10000};
    // Also rejects overlong forms and surrogates. !ok has to come first, as extra may be -1 and
    // must not index least. Only one byte is skipped, so E2 82 41 gives two U+FFFD and then 'A'.
    if (!ok || cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    out.push_back(cp);
    i += std::size_t(extra) + 1;
  }
  return out;
}

std::filesystem::path default_font_path(const std::filesystem::path& asset_folder) {
  if (!asset_folder.empty()) {
    std::error_code ec;
    auto bundled = asset_folder / "fonts" / "DejaVuSans.ttf";
    // The error_code overload turns a file-system error into false, not an exception, so the
    // system path serves then too.
    if (std::filesystem::is_regular_file(bundled, ec)) return bundled;
  }
#if defined(__APPLE__)
  return "/Library/Fonts/DejaVuSans.ttf";
#else
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
#endif
}

GlyphAtlas::GlyphAtlas() : coverage_(std::size_t(side) * side, 0) {}

const GlyphAtlas::Slot& GlyphAtlas::glyph(const Font& font, int glyph_index, int pixel_size) {
  auto key = std::make_pair(glyph_index, pixel_size);
  // Slots live in a std::map, so returned references stay valid while more glyphs are added.
  if (auto it = slots_.find(key); it != slots_.end()) return it->second;
  Slot slot;
  const stbtt_fontinfo* info = &font.info_->font;
  float scale = stbtt_ScaleForPixelHeight(info, float(pixel_size));
  int x0, y0, x1, y1;
  stbtt_GetGlyphBitmapBox(info, glyph_index, scale, scale, &x0, &y0, &x1, &y1);
  slot.width = x1 - x0;
  slot.height = y1 - y0;
  slot.left = x0;
  slot.top = y0;
  // A glyph without ink, such as a space, is stored with present false: layout advances the pen
  // but emits no quad.
  if (slot.width > 0 && slot.height > 0) {
    // One pixel of gap keeps linear sampling from bleeding between glyphs.
    if (shelf_x_ + slot.width + 1 > side) {
      // Starts a new shelf below the tallest glyph of this one. At shelf_x_ 1000, a glyph 30 wide
      // would need 1031 of the 1024 texels, so it wraps.
      shelf_x_ = 0;
      shelf_y_ += shelf_height_ + 1;
      shelf_height_ = 0;
    }
    if (shelf_y_ + slot.height + 1 > side || slot.width + 1 > side) {
      if (!full_warned_) spdlog::warn("glyph atlas is full; further glyphs are not drawn");
      full_warned_ = true;
      // Stored although nothing was drawn, so later requests for this glyph and size return at
      // once without another attempt.
      return slots_.emplace(key, slot).first->second;
    }
    slot.x = shelf_x_ + 1;
    slot.y = shelf_y_ + 1;
    std::vector<unsigned char> coverage(std::size_t(slot.width) * std::size_t(slot.height));
    stbtt_MakeGlyphBitmap(info, coverage.data(), slot.width, slot.height, slot.width, scale, scale, glyph_index);
    for (int row = 0; row < slot.height; ++row)
      for (int col = 0; col < slot.width; ++col)
        coverage_[std::size_t(slot.y + row) * side + std::size_t(slot.x + col)] =
            coverage[std::size_t(row) * std::size_t(slot.width) + std::size_t(col)];
    shelf_x_ += slot.width + 1;
    shelf_height_ = std::max(shelf_height_, slot.height);
    slot.present = true;
    dirty_ = true;
  }
  return slots_.emplace(key, slot).first->second;
}

codec::Result<std::shared_ptr<Font>, std::string> Font::load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return codec::fail("cannot open font " + path.string());
  std::shared_ptr<Font> font(new Font());
  font->data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  font->info_ = std::make_unique<Info>();
  int offset = stbtt_GetFontOffsetForIndex(font->data_.data(), 0);
  if (font->data_.empty() || offset < 0 || !stbtt_InitFont(&font->info_->font, font->data_.data(), offset))
    return codec::fail("not a TrueType font: " + path.string());
  stbtt_GetFontVMetrics(&font->info_->font, &font->ascent_, &font->descent_, &font->line_gap_);
  return font;
}

codec::Result<std::shared_ptr<Font>, std::string> Font::load_default(
    const std::filesystem::path& asset_folder) {
  return load(default_font_path(asset_folder));
}

Font::~Font() = default;

int Font::glyph_index(char32_t c) const { return stbtt_FindGlyphIndex(&info_->font, int(c)); }

namespace {

struct Char {
  char32_t c;
  std::uint32_t section;
};

struct Placed {
  Char ch;
  float x;  // pen position on the line
  float advance;
};

struct Line {
  std::vector<Placed> chars;
  float width = 0;  // without trailing spaces
  float ascent = 0;
  float height = 0;
};

}  // namespace

TextBlock Font::layout(std::span<const TextSection> sections, Justify justify, std::optional<float> wrap_width,
                       GlyphAtlas& atlas, float raster_scale) const {
  const stbtt_fontinfo* info = &info_->font;
  // The negated test also catches NaN, so the divisions below are by a positive number.
  if (!(raster_scale > 0)) raster_scale = 1;
  std::vector<Char> chars;
  for (std::uint32_t s = 0; s < sections.size(); ++s)
    for (char32_t c : decode_utf8(sections[s].text)) chars.push_back({c, s});

  // Size of a section in whole raster pixels, and units-to-layout scale for it.
  auto pixel_size = [&](std::uint32_t s) {
    return std::max(1, int(std::lround(sections[s].font_size * raster_scale)));
  };
  // Measures at the rounded raster size so that advances agree with the bitmaps: size 15 at
  // raster_scale 1.25 is 18.75, rounded to 19 pixels, which is 15.2 layout units.
  auto unit_scale = [&](std::uint32_t s) {
    return stbtt_ScaleForPixelHeight(info, float(pixel_size(s))) / raster_scale;
  };
  auto advance_of = [&](const Char& ch, const Char* next) {
    int g = stbtt_FindGlyphIndex(info, int(ch.c));
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(info, g, &adv, &lsb);
    float a = float(adv);
    if (next && next->section == ch.section) a += float(stbtt_GetGlyphKernAdvance(info, g, stbtt_FindGlyphIndex(info, int(next->c))));
    return a * unit_scale(ch.section);
  };

  std::vector<Line> lines;
  Line line;
  // Closes the current line and starts an empty one; the caller resets pen. An empty line takes
  // its height from the given section, so blank lines keep their space. descent_ is normally
  // negative, so subtracting it adds height.
  auto finish_line = [&](std::uint32_t section_for_empty) {
    float w = 0;
    for (const Placed& p : line.chars)
      if (p.ch.c != U' ') w = std::max(w, p.x + p.advance);
    line.width = w;
    if (line.chars.empty() && !sections.empty()) {
      float sc = unit_scale(section_for_empty);
      line.ascent = float(ascent_) * sc;
      line.height = float(ascent_ - descent_ + line_gap_) * sc;
    }
    for (const Placed& p : line.chars) {
      float sc = unit_scale(p.ch.section);
      line.ascent = std::max(line.ascent, float(ascent_) * sc);
      line.height = std::max(line.height, float(ascent_ - descent_ + line_gap_) * sc);
    }
    lines.push_back(std::move(line));
    line = Line{};
  };

  float pen = 0;
  std::size_t i = 0;
  std::uint32_t last_section = 0;
  while (i < chars.size()) {
    if (chars[i].c == U'\n') {
      last_section = chars[i].section;
      finish_line(last_section);
      pen = 0;
      ++i;
      continue;
    }
    // A word: its letters, then the spaces after it.
    std::size_t end = i;
    while (end < chars.size() && chars[end].c != U' ' && chars[end].c != U'\n') ++end;
    std::size_t word_end = end;
    while (end < chars.size() && chars[end].c == U' ') ++end;
    std::vector<float> adv;
    float word_width = 0;
    for (std::size_t k = i; k < end; ++k) {
      adv.push_back(advance_of(chars[k], k + 1 < end ? &chars[k + 1] : nullptr));
      if (k < word_end) word_width += adv.back();
    }
    // Only the letters count, so trailing spaces may hang past the edge. With a wrap width of 100
    // and the pen at 70, a word 40 wide moves to a new line.
    if (wrap_width && !line.chars.empty() && pen + word_width > *wrap_width) {
      finish_line(chars[i].section);
      pen = 0;
    }
    for (std::size_t k = i; k < end; ++k) {
      float a = adv[k - i];
      bool letter = k < word_end;
      // Letters 30 wide under a wrap width of 100 go three to a line. A line's first character is
      // placed even when it is too wide, so no empty line arises.
      if (wrap_width && letter && !line.chars.empty() && pen + a > *wrap_width && word_width > *wrap_width) {
        finish_line(chars[k].section);
        pen = 0;
      }
      line.chars.push_back({chars[k], pen, a});
      pen += a;
    }
    last_section = chars[i].section;
    i = end;
  }
  // Runs even with no characters left: an empty section still has one line of height, and text
  // ending in a newline gains a blank last line.
  finish_line(last_section);

  TextBlock block;
  float top = 0;
  // The widest line must be known before justifying, as offsets are relative to it and not to
  // wrap_width: beside a line of 100, one of 60 shifts by 20 centred or 40 right.
  for (const Line& l : lines) block.size.x = std::max(block.size.x, l.width);
  for (const Line& l : lines) {
    float offset = justify == Justify::Left     ? 0
                   : justify == Justify::Center ? (block.size.x - l.width) / 2
                                                : block.size.x - l.width;
    float baseline = top + l.ascent;
    for (const Placed& p : l.chars) {
      int g = stbtt_FindGlyphIndex(info, int(p.ch.c));
      const GlyphAtlas::Slot& slot = atlas.glyph(*this, g, pixel_size(p.ch.section));
      if (!slot.present) continue;
      // Snap the pen to whole raster pixels so glyphs stay sharp.
      float px = std::round((offset + p.x) * raster_scale) / raster_scale;
      float by = std::round(baseline * raster_scale) / raster_scale;
      LaidGlyph lg;
      lg.x = px + float(slot.left) / raster_scale;
      lg.y = by + float(slot.top) / raster_scale;
      lg.width = float(slot.width) / raster_scale;
      lg.height = float(slot.height) / raster_scale;
      lg.u0 = float(slot.x) / GlyphAtlas::side;
      lg.v0 = float(slot.y) / GlyphAtlas::side;
      lg.u1 = float(slot.x + slot.width) / GlyphAtlas::side;
      lg.v1 = float(slot.y + slot.height) / GlyphAtlas::side;
      lg.color = sections[p.ch.section].color;
      lg.section = p.ch.section;
      block.glyphs.push_back(lg);
    }
    top += l.height;
  }
  block.size.y = top;
  return block;
}

}  // namespace engine
