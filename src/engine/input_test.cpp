#include "engine/input.hpp"

#include <gtest/gtest.h>

namespace engine {
namespace {

struct Frame {
  std::vector<std::pair<Key, bool>> events;  // key, down
  bool held, pressed, released;
};

TEST(Input, KeyTransitionsOverFrames) {
  // One key through a sequence of frames; each row is one frame's events and what it shows.
  const std::vector<Frame> frames = {
      {{{Key::Z, true}}, true, true, false},                   // goes down
      {{}, true, false, false},                                 // held
      {{{Key::Z, true}}, true, false, false},                   // a second down while held is no press
      {{{Key::Z, false}}, false, false, true},                  // goes up
      {{}, false, false, false},                                // idle
      {{{Key::Z, true}, {Key::Z, false}}, false, true, true},   // a tap within one frame
      {{{Key::Z, false}}, false, false, false},                 // up while not held
  };
  InputEvents events;
  Keyboard keys;
  MouseButtons buttons;
  Cursor cursor;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    for (auto [k, down] : frames[i].events) events.key(k, down);
    apply_input_events(events, keys, buttons, cursor);
    EXPECT_EQ(keys.held(Key::Z), frames[i].held) << "frame " << i;
    EXPECT_EQ(keys.just_pressed(Key::Z), frames[i].pressed) << "frame " << i;
    EXPECT_EQ(keys.just_released(Key::Z), frames[i].released) << "frame " << i;
    EXPECT_TRUE(events.pending.empty());
  }
}

TEST(Input, ConsumedPressIsGoneForLaterReadersButStaysHeld) {
  Keyboard keys;
  keys.press(Key::Enter);
  keys.press(Key::F12);
  EXPECT_TRUE(keys.consume_press(Key::Enter));
  EXPECT_FALSE(keys.just_pressed(Key::Enter));
  EXPECT_TRUE(keys.held(Key::Enter));
  EXPECT_FALSE(keys.consume_press(Key::Enter));  // only once
  EXPECT_TRUE(keys.just_pressed(Key::F12));     // other keys untouched
}

TEST(Input, MouseButtonsCursorAndFocusLoss) {
  InputEvents events;
  Keyboard keys;
  MouseButtons buttons;
  Cursor cursor;
  events.button(MouseButton::Left, true);
  events.cursor_moved({10, 20});
  events.key(Key::LeftShift, true);
  apply_input_events(events, keys, buttons, cursor);
  EXPECT_TRUE(buttons.just_pressed(MouseButton::Left));
  EXPECT_FALSE(buttons.held(MouseButton::Right));
  ASSERT_TRUE(cursor.position);
  EXPECT_EQ(*cursor.position, (Vec2{10, 20}));

  // Losing focus releases everything; the cursor leaving the window clears its position.
  events.focus_lost();
  events.cursor_left();
  apply_input_events(events, keys, buttons, cursor);
  EXPECT_FALSE(buttons.held(MouseButton::Left));
  EXPECT_TRUE(buttons.just_released(MouseButton::Left));
  EXPECT_TRUE(keys.just_released(Key::LeftShift));
  EXPECT_FALSE(cursor.position);
}

}  // namespace
}  // namespace engine
