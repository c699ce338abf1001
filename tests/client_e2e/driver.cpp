#include "driver.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "engine/app.hpp"
#include "engine/window_plugin.hpp"

namespace e2e {

namespace {

// Keeps the X server's own input out of the queue: the pointer, the keyboard and the window
// focus are shared with every other program on the display (other tests open windows, take the
// focus and pass the pointer over ours). The driver's events carry no window and pass.
int only_driven_input(void*, SDL_Event* e) {
  switch (e->type) {
    case SDL_MOUSEMOTION: return e->motion.windowID == 0;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e->button.windowID == 0;
    case SDL_MOUSEWHEEL: return e->wheel.windowID == 0;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e->key.windowID == 0;
    case SDL_TEXTINPUT: return e->text.windowID == 0;
    case SDL_WINDOWEVENT:
      switch (e->window.event) {
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: return 0;
        default: return 1;
      }
    default: return 1;
  }
}

}  // namespace

Driver::Driver(engine::App& app) : app_(app) {
  if (auto* settings = app_.world().get_resource<engine::gui::GuiSettings>()) settings->record = true;
  SDL_SetEventFilter(only_driven_input, nullptr);
}

bool Driver::frame() { return !engine::window_frame(app_).has_value(); }

bool Driver::until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end || !frame()) return done();
    // The network thread's answers arrive in their own time; frames need not spin.
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

const engine::gui::Recording& Driver::shown() const {
  static const engine::gui::Recording none;
  const engine::gui::Recording* r = app_.world().resource<engine::gui::GuiContexts>().recording();
  return r ? *r : none;
}

bool Driver::shows(std::string_view text, std::optional<std::string_view> window) {
  return until([&] { return shown().has_text(text, window); });
}

namespace {

// Waits until `find` gives the same place in three frames running (a window that follows its
// content takes a frame or two to settle), then gives that place.
std::optional<ImVec2> settled(Driver& driver, const std::function<const engine::gui::Shown*()>& find) {
  std::optional<ImVec2> last;
  int same = 0;
  const bool found = driver.until([&] {
    const engine::gui::Shown* s = find();
    if (!s || !s->enabled) {
      last.reset();
      same = 0;
      return false;
    }
    const ImVec2 at = s->centre();
    same = last && last->x == at.x && last->y == at.y ? same + 1 : 0;
    last = at;
    return same >= 2;
  });
  return found ? last : std::nullopt;
}

}  // namespace

bool Driver::click(std::string_view label, std::optional<std::string_view> window) {
  const auto at = settled(*this, [&] { return shown().button(label, window); });
  if (at) click_at(*at);
  return at.has_value();
}

bool Driver::click_field(std::string_view id) {
  const auto at = settled(*this, [&] { return shown().field(id); });
  if (at) click_at(*at);
  return at.has_value();
}

namespace {

void push_motion(ImVec2 at) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = int(at.x);
  e.motion.y = int(at.y);
  SDL_PushEvent(&e);
}

void push_button(ImVec2 at, bool down, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = int(at.x);
  e.button.y = int(at.y);
  SDL_PushEvent(&e);
}

void push_key(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  SDL_PushEvent(&e);
}

}  // namespace

void Driver::click_at(ImVec2 at) { stroke({at}); }

void Driver::stroke(std::initializer_list<ImVec2> points) {
  if (points.size() == 0) return;
  // Each frame carries the pointer's place with its button, as a pointer that moves would.
  push_motion(*points.begin());
  push_button(*points.begin(), true);
  frame();
  for (auto it = points.begin() + 1; it != points.end(); ++it) {
    push_motion(*it);
    frame();
  }
  push_motion(*(points.end() - 1));
  push_button(*(points.end() - 1), false);
  frame();
}

void Driver::double_click(ImVec2 at) {
  push_motion(at);
  frame();
  for (int i = 0; i < 2; ++i) {
    push_button(at, true);
    frame();
    push_button(at, false);
    frame();
  }
}

void Driver::right_click(ImVec2 at) {
  push_motion(at);
  for (bool down : {true, false}) {
    push_button(at, down, SDL_BUTTON_RIGHT);
    frame();
  }
}

void Driver::hold(SDL_Scancode code, bool down) { push_key(code, down); }

void Driver::key(SDL_Scancode code, std::initializer_list<SDL_Scancode> held) {
  if (held.size() > 0) {
    for (SDL_Scancode h : held) push_key(h, true);
    frame();
  }
  push_key(code, true);
  frame();
  push_key(code, false);
  frame();
  if (held.size() > 0) {
    for (SDL_Scancode h : held) push_key(h, false);
    frame();
  }
}

void Driver::type(std::string_view text) {
  // An event holds at most 31 bytes; cut at character boundaries.
  while (!text.empty()) {
    std::size_t n = std::min<std::size_t>(text.size(), sizeof(SDL_TextInputEvent::text) - 1);
    while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::memcpy(e.text.text, text.data(), n);
    SDL_PushEvent(&e);
    text.remove_prefix(n);
  }
  frame();
}

}  // namespace e2e
