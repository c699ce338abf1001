#pragma once
// The operating system window with its OpenGL 3.3 core context.

#include <memory>
#include <optional>
#include <string>

#include "codec/result.hpp"
#include "engine/input.hpp"
#include "engine/math.hpp"

struct SDL_Window;

namespace engine {

enum class WindowMode : unsigned char { Windowed, BorderlessFullscreen };

struct WindowPosition {
  int x = 0;
  int y = 0;
  bool operator==(const WindowPosition&) const = default;
};

// A part of the desktop in logical units.
struct DisplayBounds {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const DisplayBounds&) const = default;
};

struct WindowSettings {
  std::string title = "Window";
  // Size in logical units (scale factor 1) when the window opens.
  float width = 1280;
  float height = 720;
  float min_width = 0;
  float min_height = 0;
  // Absent: the window system places the window.
  std::optional<WindowPosition> position;
  // BorderlessFullscreen covers the monitor the window is on.
  WindowMode mode = WindowMode::Windowed;
  bool vsync = true;
  // False: the window system's keyboard, mouse, pointer crossing and focus events are dropped,
  // so input comes only from what the program writes to InputEvents. For tests that drive a
  // real window next to others on one display, where the shared pointer enters and leaves.
  bool system_input = true;
  bool operator==(const WindowSettings&) const = default;
};

class Window {
 public:
  // Opens the window and makes its GL context current; the error says what failed.
  static codec::Result<std::unique_ptr<Window>, std::string> open(const WindowSettings& settings);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Moves events since the last call into `events` (none without system input); true when the
  // window was asked to close.
  bool poll(InputEvents& events);
  void swap();

  void set_mode(WindowMode mode);
  // In logical units; a fullscreen window takes the size when it is windowed again.
  void set_logical_size(Vec2 size);
  WindowMode mode() const { return mode_; }
  Vec2 logical_size() const;
  float scale_factor() const;
  // The GL framebuffer's size in physical pixels.
  int pixel_width() const;
  int pixel_height() const;
  WindowPosition position() const;
  // The display the window is on, which BorderlessFullscreen covers; absent when SDL cannot tell.
  std::optional<DisplayBounds> display_bounds() const;
  // The refresh rate of the display the window is on, in Hz; 0 when unknown.
  int refresh_rate() const;

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  WindowMode mode_ = WindowMode::Windowed;
  bool system_input_ = true;
};

}  // namespace engine
