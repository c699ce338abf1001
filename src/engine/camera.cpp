/*
 * Converts between window positions and world positions for a 2D camera. camera_view works out the
 * viewport in logical pixels and the world rectangle it shows, and both conversions go through it,
 * so they agree on the same rectangle and give nothing when it is empty. Window y grows downwards
 * and world y upwards, so both measure fy from the top.
 */
#include "engine/camera.hpp"

namespace engine {

std::optional<CameraView> camera_view(const Camera2d& camera, const GlobalTransform& at,
                                      const WindowGeometry& window) {
  float s = window.scale_factor > 0 ? window.scale_factor : 1;
  CameraView v;
  if (camera.viewport) {
    // The viewport is given in physical pixels: at a scale factor of 2, x = 800 and width = 800
    // become 400 and 400.
    v.viewport_pos = {float(camera.viewport->x) / s, float(camera.viewport->y) / s};
    v.viewport_size = {float(camera.viewport->width) / s, float(camera.viewport->height) / s};
  } else {
    v.viewport_size = window.logical_size;
  }
  float scale = camera.projection.scale;
  // Written as !(scale > 0) so that NaN is refused too.
  if (v.viewport_size.x <= 0 || v.viewport_size.y <= 0 || !(scale > 0)) return std::nullopt;
  float w = v.viewport_size.x * scale;
  float h = v.viewport_size.y * scale;
  // The origin is the fraction of the view lying left of the camera: with w = 200, origin 0.5 and
  // the camera at 0, the view runs from -100 to 100.
  v.left = at.translation.x - camera.projection.viewport_origin.x * w;
  v.right = v.left + w;
  v.bottom = at.translation.y - camera.projection.viewport_origin.y * h;
  v.top = v.bottom + h;
  return v;
}

std::optional<Vec2> viewport_to_world_2d(const Camera2d& camera, const GlobalTransform& at,
                                         const WindowGeometry& window, Vec2 window_pos) {
  auto v = camera_view(camera, at, window);
  if (!v) return std::nullopt;
  float fx = (window_pos.x - v->viewport_pos.x) / v->viewport_size.x;
  float fy = (window_pos.y - v->viewport_pos.y) / v->viewport_size.y;
  // The left and top edges belong to the viewport, the right and bottom ones to its neighbours.
  if (!(fx >= 0 && fx < 1 && fy >= 0 && fy < 1)) return std::nullopt;
  return Vec2{v->left + fx * (v->right - v->left), v->top - fy * (v->top - v->bottom)};
}

std::optional<Vec2> world_to_viewport(const Camera2d& camera, const GlobalTransform& at,
                                      const WindowGeometry& window, Vec2 world) {
  auto v = camera_view(camera, at, window);
  if (!v) return std::nullopt;
  // Points outside the view are not refused: fx may fall below 0 or above 1, and the result then
  // lies outside the viewport.
  float fx = (world.x - v->left) / (v->right - v->left);
  float fy = (v->top - world.y) / (v->top - v->bottom);
  return Vec2{v->viewport_pos.x + fx * v->viewport_size.x, v->viewport_pos.y + fy * v->viewport_size.y};
}

}  // namespace engine
