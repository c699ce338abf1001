#pragma once
// The engine's default plugins: the primary window with its renderer, input, assets, text,
// gizmos and window capture. Headless is an explicit choice: the same resources and systems,
// without a window or GPU (for tests).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/app.hpp"
#include "engine/assets.hpp"
#include "engine/camera.hpp"
#include "engine/window.hpp"

namespace engine {

// The primary window as systems see it. Writing `mode` switches the window at the end of the
// frame; the rest is refreshed from the window before every frame.
struct PrimaryWindow {
  std::string title;
  WindowMode mode = WindowMode::Windowed;
  Vec2 logical_size;
  float scale_factor = 1;
  WindowPosition position;
  bool headless = false;
  // A logical size for the window to take: applied after the frame, then cleared.
  std::optional<Vec2> resize_to;

  WindowGeometry geometry() const { return {logical_size, scale_factor}; }
};

// Requests to save what the window shows once the frame is drawn; a failed save is logged and
// its reason kept in `errors`.
struct Screenshots {
  std::vector<std::filesystem::path> pending;
  std::vector<std::string> errors;
  void save(std::filesystem::path path) { pending.push_back(std::move(path)); }
};

struct DefaultPlugins {
  WindowSettings window;
  std::filesystem::path asset_folder = "assets";
  bool headless = false;
  void build(App& app);
};

// One frame of the windowed loop: window events, the app's update, screenshots, the display
// mode and presenting. Gives the exit when one was asked for (at once when the window failed).
// Frames driven one by one through here are not paced; the runner of App::run is.
std::optional<AppExit> window_frame(App& app);

// Why the primary window could not be opened; empty when it is open or the app is headless.
// An app whose window failed runs no frame: run() ends at once with exit code 1.
std::optional<std::string> window_failure(World& world);

// The display the primary window is on; absent when headless or without a window.
std::optional<DisplayBounds> display_bounds(World& world);

// The GPU texture of a loaded image, uploaded on first use (the assets then let its pixels go
// unless a reader keeps them); 0 without a window or image.
std::uint32_t image_texture(World& world, ImageHandle image);

// The cursor in world units through `camera`; absent when the cursor is outside the camera's
// viewport or the window.
std::optional<Vec2> cursor_world(World& world, Entity camera);

}  // namespace engine
