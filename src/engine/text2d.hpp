#pragma once
// Text entities in world space. A `Text2d` entity's text is its own text followed by the text
// of each child that bears a `TextSpan`, in child order.

#include <optional>
#include <string>

#include "engine/math.hpp"
#include "engine/text.hpp"

namespace engine {

struct TextShadow {
  Color color = Color::srgb(0, 0, 0, 0.75f);
  Vec2 offset{2, -2};  // in the text's own units: x right, y up
  bool operator==(const TextShadow&) const = default;
};

struct Text2d {
  std::string text;
  float font_size = 24;
  Color color;
  Justify justify = Justify::Left;
  // Lines wrap at this width (in the text's own units) when set.
  std::optional<float> wrap_width;
  Anchor anchor;
  std::optional<TextShadow> shadow;
  bool operator==(const Text2d&) const = default;
};

struct TextSpan {
  std::string text;
  float font_size = 24;
  Color color;
  bool operator==(const TextSpan&) const = default;
};

// The laid-out block, written by the engine whenever it changes: its size in physical pixels
// (the text's units times `scale_factor`).
struct TextLayoutInfo {
  Vec2 size;
  float scale_factor = 1;
  bool operator==(const TextLayoutInfo&) const = default;
};

}  // namespace engine
