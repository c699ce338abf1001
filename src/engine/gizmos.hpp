#pragma once
// Outlines in world space, asked for anew every frame and drawn on top by the cameras that
// see layer 0 (the map camera, not the GUI camera).

#include <vector>

#include "engine/math.hpp"

namespace engine {

class Gizmos {
 public:
  struct Shape {
    enum class Kind : unsigned char { Rect, Circle };
    Kind kind = Kind::Rect;
    Vec2 center;
    Vec2 size;  // a circle's radius is size.x
    Color color;
  };

  // The outline of an axis-aligned rectangle.
  void rect_2d(Vec2 center, Vec2 size, Color color) { shapes_.push_back({Shape::Kind::Rect, center, size, color}); }
  void circle_2d(Vec2 center, float radius, Color color) {
    shapes_.push_back({Shape::Kind::Circle, center, {radius, radius}, color});
  }
  const std::vector<Shape>& shapes() const { return shapes_; }
  void clear() { shapes_.clear(); }

 private:
  std::vector<Shape> shapes_;
};

}  // namespace engine
