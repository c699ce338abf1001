/*
 * Replays the queued raw events, in arrival order, into the key, button and cursor state that one
 * frame's systems read.
 */
#include "engine/input.hpp"

namespace engine {

void apply_input_events(InputEvents& events, Keyboard& keys, MouseButtons& buttons, Cursor& cursor) {
  // Clearing after the loop instead would wipe the presses and releases just applied.
  keys.clear();
  buttons.clear();
  for (const InputEvent& e : events.pending) {
    switch (e.kind) {
      case InputEvent::Kind::KeyDown: keys.press(e.key); break;
      case InputEvent::Kind::KeyUp: keys.release(e.key); break;
      case InputEvent::Kind::ButtonDown: buttons.press(e.button); break;
      case InputEvent::Kind::ButtonUp: buttons.release(e.button); break;
      case InputEvent::Kind::CursorMoved: cursor.position = e.cursor; break;
      case InputEvent::Kind::CursorLeft: cursor.position.reset(); break;
      case InputEvent::Kind::FocusLost:
        keys.release_all();
        buttons.release_all();
        break;
    }
  }
  // Events left here would be applied again next frame.
  events.pending.clear();
}

}  // namespace engine
