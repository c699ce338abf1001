#pragma once
// Drives an assembled client in a real window as a player would: SDL events pushed into the
// application's own event queue (mouse motion and buttons, keys, typed text), aimed at the
// widgets that the GUI's recording layer saw in the last frame. The X server's own pointer,
// keyboard and focus events are kept out of the queue. Every wait runs frames until a
// condition holds or a timeout passes.
//
//   Driver driver(app);                         // before the app's first frame
//   ASSERT_TRUE(driver.click("Log in", "account"));
//   ASSERT_TRUE(driver.until([&] { return server.received().size() > 1; }));

#include <SDL2/SDL_scancode.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "engine/gui.hpp"

namespace engine {
class App;
}

namespace e2e {

using namespace std::chrono_literals;

class Driver {
 public:
  // Turns the GUI's recording on and filters the queue; call before the application's first
  // frame.
  explicit Driver(engine::App& app);

  // One frame; false when the application asked to exit.
  bool frame();
  // Frames until `done` holds; false after the timeout.
  bool until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s);

  // What the GUI drew in the last frame.
  const engine::gui::Recording& shown() const;
  // Frames until the text shows (in `window` when given).
  bool shows(std::string_view text, std::optional<std::string_view> window = {});

  // Waits for the button (a check box too) with this label, then clicks its centre.
  bool click(std::string_view label, std::optional<std::string_view> window = {});
  // Waits for the text field with this id, then clicks it.
  bool click_field(std::string_view id);
  // A left click at a point of the window.
  void click_at(ImVec2 at);
  // A left-button stroke: pressed at the first point, moved through the others a frame each, let
  // go at the last.
  void stroke(std::initializer_list<ImVec2> points);
  // Two left clicks at a point, a frame for each press and release.
  void double_click(ImVec2 at);
  // A right click at a point.
  void right_click(ImVec2 at);
  // Presses (down) or lets go of a key; the next frame sees it.
  void hold(SDL_Scancode code, bool down);
  // A key pressed and let go, in frames of their own, while the `held` keys (modifiers) are down.
  void key(SDL_Scancode code, std::initializer_list<SDL_Scancode> held = {});
  // Typed text, as the system's text input delivers it, then a frame.
  void type(std::string_view text);

 private:
  engine::App& app_;
};

}  // namespace e2e
