#pragma once
// Sprites: a picture, an atlas cell or a plain tinted rectangle.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/assets.hpp"
#include "engine/math.hpp"

namespace engine {

// A uniform grid of cells over a picture, without gaps or margins; cell n lies in column
// n mod columns and row n div columns, counted from the top left.
struct AtlasLayout {
  Vec2 cell;
  std::uint32_t columns = 1;
  std::uint32_t rows = 1;

  static AtlasLayout grid(Vec2 cell, std::uint32_t columns, std::uint32_t rows) { return {cell, columns, rows}; }
  std::uint32_t len() const { return columns * rows; }
  bool operator==(const AtlasLayout&) const = default;
};

struct AtlasLayoutHandle {
  std::uint32_t id = UINT32_MAX;
  bool operator==(const AtlasLayoutHandle&) const = default;
};

// The store of atlas layouts (a resource).
class AtlasLayouts {
 public:
  AtlasLayoutHandle add(AtlasLayout layout) {
    layouts_.push_back(layout);
    warned_.push_back(false);
    return {std::uint32_t(layouts_.size() - 1)};
  }
  const AtlasLayout* get(AtlasLayoutHandle h) const { return h.id < layouts_.size() ? &layouts_[h.id] : nullptr; }
  // True only the first time it is asked for a layout, so that cells outside a layout or its
  // picture are one warning per layout, however often they are drawn.
  bool first_miss(AtlasLayoutHandle h) {
    if (h.id >= warned_.size() || warned_[h.id]) return false;
    warned_[h.id] = true;
    return true;
  }

 private:
  std::vector<AtlasLayout> layouts_;
  std::vector<bool> warned_;
};

struct TextureAtlas {
  AtlasLayoutHandle layout;
  std::uint32_t index = 0;
  bool operator==(const TextureAtlas&) const = default;
};

// Without an image the sprite is a rectangle of its colour; its size is `custom_size`, else the
// atlas cell's, else the image's (1 × 1 for a plain rectangle). Pictures are sampled nearest.
struct Sprite {
  std::optional<ImageHandle> image;
  std::optional<TextureAtlas> atlas;
  Color color;
  bool flip_x = false;
  bool flip_y = false;
  std::optional<Vec2> custom_size;
  Anchor anchor;

  static Sprite from_atlas(ImageHandle image, AtlasLayoutHandle layout, std::uint32_t index) {
    Sprite s;
    s.image = image;
    s.atlas = TextureAtlas{layout, index};
    return s;
  }
  static Sprite sized(Color color, Vec2 size) {
    Sprite s;
    s.color = color;
    s.custom_size = size;
    return s;
  }
  bool operator==(const Sprite&) const = default;
};

}  // namespace engine
