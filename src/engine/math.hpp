#pragma once
// Small value types of the 2-D renderer: vectors and sRGB colours.

#include <cmath>

namespace engine {

struct Vec2 {
  float x = 0;
  float y = 0;
  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
  friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  bool operator==(const Vec2&) const = default;
};

struct Vec3 {
  float x = 0;
  float y = 0;
  float z = 0;
  static constexpr Vec3 splat(float v) { return {v, v, v}; }
  Vec2 xy() const { return {x, y}; }
  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  bool operator==(const Vec3&) const = default;
};

// An sRGB colour with straight alpha, each channel from 0 to 1.
struct Color {
  float r = 1;
  float g = 1;
  float b = 1;
  float a = 1;
  static constexpr Color srgb(float r, float g, float b, float a = 1) { return {r, g, b, a}; }
  Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
  bool operator==(const Color&) const = default;
};

inline constexpr Color white{1, 1, 1, 1};
inline constexpr Color black{0, 0, 0, 1};

// Where the transform's origin lies on a sprite or text block: (0, 0) is the centre,
// (-0.5, -0.5) the bottom left, (0.5, 0.5) the top right.
struct Anchor {
  float x = 0;
  float y = 0;
  static constexpr Anchor center() { return {0, 0}; }
  static constexpr Anchor bottom_center() { return {0, -0.5f}; }
  static constexpr Anchor center_left() { return {-0.5f, 0}; }
  static constexpr Anchor top_left() { return {-0.5f, 0.5f}; }
  bool operator==(const Anchor&) const = default;
};

}  // namespace engine
