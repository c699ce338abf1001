#pragma once
// 2-D cameras and the conversions between window positions and world positions.

#include <cstdint>
#include <optional>

#include "engine/math.hpp"
#include "engine/transform.hpp"

namespace engine {

// The colour the window is cleared to before cameras draw.
struct ClearColor {
  Color color = Color::srgb(0.17f, 0.17f, 0.17f);
};

struct ClearColorConfig {
  enum class Kind : std::uint8_t { Default, None, Custom };
  Kind kind = Kind::Default;
  Color color;
  static ClearColorConfig none() { return {Kind::None, {}}; }
  static ClearColorConfig custom(Color c) { return {Kind::Custom, c}; }
  bool operator==(const ClearColorConfig&) const = default;
};

// A part of the window in physical pixels from its top left.
struct Viewport {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float min_depth = 0;
  float max_depth = 1;
  bool operator==(const Viewport&) const = default;
};

// One world unit per logical pixel times `scale`; `viewport_origin` is where the camera's
// position lies in the view, (0.5, 0.5) being the centre and (0, 0) the bottom left.
struct OrthographicProjection {
  float near = -1000;
  float far = 1000;
  Vec2 viewport_origin{0.5f, 0.5f};
  float scale = 1;
  bool operator==(const OrthographicProjection&) const = default;
};

// A camera draws the entities on its layers, in order of `order`, into its viewport (the whole
// window when absent). Its place is the entity's transform.
struct Camera2d {
  int order = 0;
  ClearColorConfig clear;
  std::optional<Viewport> viewport;
  RenderLayers layers;
  OrthographicProjection projection;
  bool operator==(const Camera2d&) const = default;
};

// What the conversions need to know of the window.
struct WindowGeometry {
  Vec2 logical_size;
  float scale_factor = 1;
};

// The world rectangle a camera shows, and the viewport it shows it in (logical pixels).
struct CameraView {
  float left = 0;
  float right = 0;
  float bottom = 0;
  float top = 0;
  Vec2 viewport_pos;   // logical, from the window's top left
  Vec2 viewport_size;  // logical
};

// Absent when the viewport or the scale is empty.
std::optional<CameraView> camera_view(const Camera2d& camera, const GlobalTransform& at,
                                      const WindowGeometry& window);

// A window position in logical pixels to the world point under it; absent outside the camera's
// viewport (its left and top edges are inside, its right and bottom edges outside).
std::optional<Vec2> viewport_to_world_2d(const Camera2d& camera, const GlobalTransform& at,
                                         const WindowGeometry& window, Vec2 window_pos);
// A world point to the window position in logical pixels where the camera shows it.
std::optional<Vec2> world_to_viewport(const Camera2d& camera, const GlobalTransform& at,
                                      const WindowGeometry& window, Vec2 world);

}  // namespace engine
