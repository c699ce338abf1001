/*
 * Opens an SDL window with an OpenGL 3.3 core context, turns SDL events into InputEvents and
 * reports size, scale and display. Window::open hands out a Window only once its context is
 * current and new enough, so the other methods use window_ without checks. Window sizes and cursor
 * positions are in logical units, the drawable area is in physical pixels, and scale_factor links
 * the two. A close request is only reported by poll; acting on it is up to the caller.
 */
#include "engine/window.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/gl.hpp"

namespace engine {

namespace {

std::string sdl_error(const char* what) {
  std::string text = what;
  const char* detail = SDL_GetError();
  if (detail && *detail) text += std::string(": ") + detail;
  return text;
}

std::uint32_t fullscreen_flag(WindowMode mode) {
  return mode == WindowMode::BorderlessFullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
}

int to_pixels(float logical) { return int(std::lround(logical)); }

}  // namespace

codec::Result<std::unique_ptr<Window>, std::string> Window::open(const WindowSettings& settings) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return codec::fail(sdl_error("could not start the video system"));
  std::unique_ptr<Window> w(new Window());
  // The GL attributes must be set before SDL_CreateWindow, which chooses the window's pixel format
  // from them.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#if defined(__APPLE__)
  // macOS gives a core profile only to forward-compatible contexts.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  int x = settings.position ? settings.position->x : int(SDL_WINDOWPOS_UNDEFINED);
  int y = settings.position ? settings.position->y : int(SDL_WINDOWPOS_UNDEFINED);
  std::uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                        fullscreen_flag(settings.mode);
  w->window_ = SDL_CreateWindow(settings.title.c_str(), x, y, to_pixels(settings.width),
                                to_pixels(settings.height), flags);
  if (!w->window_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return codec::fail(sdl_error("could not open the window"));
  }
  w->mode_ = settings.mode;
  w->system_input_ = settings.system_input;
  if (settings.min_width > 0 || settings.min_height > 0)
    SDL_SetWindowMinimumSize(w->window_, to_pixels(settings.min_width), to_pixels(settings.min_height));

  w->context_ = SDL_GL_CreateContext(w->window_);
  // From here on a failed return destroys w, whose destructor frees the window and any context
  // made so far.
  if (!w->context_) return codec::fail(sdl_error("could not create an OpenGL 3.3 core context"));
  if (SDL_GL_MakeCurrent(w->window_, w->context_) != 0)
    return codec::fail(sdl_error("could not make the OpenGL context current"));
  GLint major = 0;
  GLint minor = 0;
  // Needs a current context. The driver's version may differ from the one requested: 3.2 is
  // refused with the message below, 4.1 passes.
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  if (major < 3 || (major == 3 && minor < 3)) {
    char text[96];
    std::snprintf(text, sizeof text, "OpenGL 3.3 is needed, the driver gives %d.%d", int(major), int(minor));
    return codec::fail(std::string(text));
  }
  // Applies to the current context, so it follows SDL_GL_MakeCurrent. The result is ignored: a
  // driver that refuses vsync does not stop the window from opening.
  SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
  return w;
}

Window::~Window() {
  // The context goes before its window; the null checks let a partly opened Window be destroyed.
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) {
    // The video system stays up until the process ends: shutting it down unloads the GL
    // driver, and a program opens its window once.
    SDL_DestroyWindow(window_);
  }
}

bool Window::poll(InputEvents& events) {
  bool close = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
      close = true;
      continue;
    }
    // With system input off, the queue is still drained and close requests still count; only the
    // other events are dropped.
    if (!system_input_) continue;
    switch (e.type) {
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) events.cursor_left();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
          events.focus_lost();
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Auto-repeat is dropped, so a held key reports one press. The scancode is cast directly,
        // so Key's values must match SDL's scancodes, which name key positions and not the letters
        // of a layout.
        if (e.key.repeat == 0) events.key(Key(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        MouseButton b;
        switch (e.button.button) {
          case SDL_BUTTON_LEFT: b = MouseButton::Left; break;
          case SDL_BUTTON_MIDDLE: b = MouseButton::Middle; break;
          case SDL_BUTTON_RIGHT: b = MouseButton::Right; break;
          case SDL_BUTTON_X1: b = MouseButton::Back; break;
          case SDL_BUTTON_X2: b = MouseButton::Forward; break;
          // Continues the event loop, not just the switch, so b is never read unset.
          default: continue;
        }
        events.button(b, e.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_MOUSEMOTION:
        events.cursor_moved({float(e.motion.x), float(e.motion.y)});
        break;
      case SDL_TEXTINPUT: events.text += e.text.text; break;
      case SDL_MOUSEWHEEL:
        events.wheel = events.wheel + Vec2{float(e.wheel.x), float(e.wheel.y)};
        break;
      default: break;
    }
  }
  return close;
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

void Window::set_mode(WindowMode mode) {
  if (mode == mode_) return;
  // mode_ changes only on success, so a failed switch can be tried again and does not hit the
  // early return.
  if (SDL_SetWindowFullscreen(window_, fullscreen_flag(mode)) == 0) mode_ = mode;
}

void Window::set_logical_size(Vec2 size) {
  SDL_SetWindowSize(window_, std::max(1, int(std::lround(size.x))), std::max(1, int(std::lround(size.y))));
}

Vec2 Window::logical_size() const {
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {float(w), float(h)};
}

float Window::scale_factor() const {
  int logical = 0;
  int physical = 0;
  SDL_GetWindowSize(window_, &logical, nullptr);
  SDL_GL_GetDrawableSize(window_, &physical, nullptr);
  // 1600 drawable pixels over 800 logical units give 2. Only widths are compared, and a width of 0
  // falls back to 1, which avoids a division by zero.
  return logical > 0 && physical > 0 ? float(physical) / float(logical) : 1.0f;
}

int Window::pixel_width() const {
  int w = 0;
  SDL_GL_GetDrawableSize(window_, &w, nullptr);
  return w;
}

int Window::pixel_height() const {
  int h = 0;
  SDL_GL_GetDrawableSize(window_, nullptr, &h);
  return h;
}

WindowPosition Window::position() const {
  WindowPosition p;
  SDL_GetWindowPosition(window_, &p.x, &p.y);
  return p;
}

std::optional<DisplayBounds> Window::display_bounds() const {
  int display = SDL_GetWindowDisplayIndex(window_);
  SDL_Rect r;
  if (display < 0 || SDL_GetDisplayBounds(display, &r) != 0) return std::nullopt;
  return DisplayBounds{r.x, r.y, r.w, r.h};
}

int Window::refresh_rate() const {
  const int display = SDL_GetWindowDisplayIndex(window_);
  SDL_DisplayMode mode;
  // 0 means the rate is unknown. SDL also reports 0 for an unspecified rate, so callers must check
  // before dividing by it.
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate;
}

}  // namespace engine
