#pragma once
// Keyboard and mouse state: what is held, what went down or up this frame, and the cursor.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.hpp"

namespace engine {

// Physical keys, numbered like SDL scancodes (USB usage ids); any other scancode may be cast in.
enum class Key : std::uint16_t {
  A = 4, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit1 = 30, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0,
  Enter = 40, Escape, Backspace, Tab, Space, Minus, Equals, LeftBracket, RightBracket, Backslash,
  Semicolon = 51, Apostrophe, Grave, Comma, Period, Slash, CapsLock,
  F1 = 58, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  PrintScreen = 70, ScrollLock, Pause, Insert, Home, PageUp, Delete, End, PageDown,
  Right = 79, Left, Down, Up,
  NumLock = 83, KpDivide, KpMultiply, KpMinus, KpPlus, KpEnter,
  Kp1 = 89, Kp2, Kp3, Kp4, Kp5, Kp6, Kp7, Kp8, Kp9, Kp0, KpPeriod,
  LeftCtrl = 224, LeftShift, LeftAlt, LeftSuper, RightCtrl, RightShift, RightAlt, RightSuper,
};

enum class MouseButton : std::uint8_t { Left, Middle, Right, Back, Forward };

// Held, pressed-this-frame and released-this-frame sets of one kind of button.
// `clear` starts a new frame; a press can be consumed so that later systems do not see it.
template <class B>
class ButtonInput {
 public:
  void press(B b) {
    if (!held(b)) {
      held_.push_back(b);
      add(pressed_, b);
    }
  }
  void release(B b) {
    if (remove(held_, b)) add(released_, b);
  }
  // Releases everything held (the window lost focus).
  void release_all() {
    for (B b : held_) add(released_, b);
    held_.clear();
  }
  // Forgets this frame's presses and releases; held buttons stay held.
  void clear() {
    pressed_.clear();
    released_.clear();
  }

  bool held(B b) const { return contains(held_, b); }
  bool just_pressed(B b) const { return contains(pressed_, b); }
  bool just_released(B b) const { return contains(released_, b); }
  bool any_held(std::initializer_list<B> bs) const {
    return std::any_of(bs.begin(), bs.end(), [&](B b) { return held(b); });
  }
  bool any_just_pressed(std::initializer_list<B> bs) const {
    return std::any_of(bs.begin(), bs.end(), [&](B b) { return just_pressed(b); });
  }
  // Takes this frame's press of `b` away from later readers; true when there was one.
  bool consume_press(B b) { return remove(pressed_, b); }

  const std::vector<B>& all_held() const { return held_; }
  const std::vector<B>& all_pressed() const { return pressed_; }

 private:
  static bool contains(const std::vector<B>& v, B b) {
    return std::find(v.begin(), v.end(), b) != v.end();
  }
  static void add(std::vector<B>& v, B b) {
    if (!contains(v, b)) v.push_back(b);
  }
  static bool remove(std::vector<B>& v, B b) {
    auto it = std::find(v.begin(), v.end(), b);
    if (it == v.end()) return false;
    v.erase(it);
    return true;
  }

  std::vector<B> held_;
  std::vector<B> pressed_;
  std::vector<B> released_;
};

using Keyboard = ButtonInput<Key>;
using MouseButtons = ButtonInput<MouseButton>;

// One raw input event, as the window delivers it (tests write them by hand).
struct InputEvent {
  enum class Kind : std::uint8_t { KeyDown, KeyUp, ButtonDown, ButtonUp, CursorMoved, CursorLeft, FocusLost };
  Kind kind = Kind::KeyDown;
  Key key = Key::A;
  MouseButton button = MouseButton::Left;
  Vec2 cursor;  // logical pixels from the window's top left, for CursorMoved
};

// Events gathered since the last frame; the input system drains them at the start of a frame.
struct InputEvents {
  std::vector<InputEvent> pending;
  // Typed text (UTF-8) and wheel turns since the GUI last took them; the GUI empties them.
  std::string text;
  Vec2 wheel;
  void key(Key k, bool down) {
    InputEvent e;
    e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    e.key = k;
    pending.push_back(e);
  }
  void focus_lost() {
    InputEvent e;
    e.kind = InputEvent::Kind::FocusLost;
    pending.push_back(e);
  }
  void button(MouseButton b, bool down) {
    InputEvent e;
    e.kind = down ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
    e.button = b;
    pending.push_back(e);
  }
  void cursor_moved(Vec2 at) {
    InputEvent e;
    e.kind = InputEvent::Kind::CursorMoved;
    e.cursor = at;
    pending.push_back(e);
  }
  void cursor_left() {
    InputEvent e;
    e.kind = InputEvent::Kind::CursorLeft;
    pending.push_back(e);
  }
};

// The cursor in logical pixels from the window's top left; absent while outside the window.
struct Cursor {
  std::optional<Vec2> position;
};

// Starts a new input frame: clears the per-frame sets, then applies every pending event in order.
void apply_input_events(InputEvents& events, Keyboard& keys, MouseButtons& buttons, Cursor& cursor);

}  // namespace engine
