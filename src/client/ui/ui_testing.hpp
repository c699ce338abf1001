#pragma once
// Test support for the game windows: the session harness (an offline Net that records what is
// sent, a set clock) with the engine's default plugins, the GUI and the game's GUI chain. Input
// goes in per frame through engine::InputEvents, as the window would deliver it, so the GUI and
// the game systems see the same presses; what the windows showed is read back from the GUI's
// recording of the last frame.
//
//   client::ui::testing::Screen screen;            // headless, 1108 x 686, a Player
//   screen.play();                                 // in the game on map 1 at (1, 1)
//   ASSERT_TRUE(screen.click("Top"));              // the strip's rankings button
//   EXPECT_TRUE(screen.shown().window("rankings"));
//   EXPECT_EQ(screen.sent().size(), 1u);           // one RequestRankings

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/session/session_testing.hpp"
#include "engine/gui.hpp"
#include "engine/input.hpp"
#include "protocol/client_msg.hpp"

namespace client::ui::testing {

struct Options {
  protocol::Role role = protocol::Role::Player;
  float width = 1108;
  float height = 686;
  bool window = false;       // a real window (under Xvfb), deaf to the display's own input
  bool gui_context = true;   // without one the GUI chain has nothing to draw on
  bool record = true;        // the GUI's recording layer
};

class Screen {
 public:
  explicit Screen(Options options = {});
  ~Screen();

  session::testing::Harness harness;

  engine::World& world() { return harness.world(); }
  session::Session& session() { return harness.session(); }

  // In the game as player 1 on map 1, standing at (1, 1); the messages of entering are dropped.
  void play();
  // Frames with these server batches arriving before the first one.
  void frame(int count = 1, std::vector<std::vector<protocol::ServerMsg>> batches = {});

  // Input, each in frames of its own.
  void tap(engine::Key key);                   // down in one frame, up in the next
  void press(engine::Key key);                 // down, one frame
  void release(engine::Key key);               // up, one frame
  void type(std::string_view text);            // one frame
  void move(ImVec2 to);                        // one frame
  void click(ImVec2 at);                       // down there in one frame, up in the next
  void right_click(ImVec2 at);                 // the same with the right button
  // Clicks the centre of the button with this label in the last frame; false when none was
  // drawn.
  [[nodiscard]] bool click(std::string_view label, std::optional<std::string_view> window = {});
  void wheel(ImVec2 at, float turns);          // one frame
  // Types `value` into the value drag at `at` as a user does: Ctrl+click, type, Enter, a frame.
  void type_number(ImVec2 at, std::string_view value);
  // A drag with the left button from `from` to `to`: down, a step aside, there, up, a frame each.
  void drag(ImVec2 from, ImVec2 to);

  // What the helpers drew in the last frame.
  const engine::gui::Recording& shown();
  // What was sent since the last call, in order.
  std::vector<protocol::ClientMsg> sent();
  // The same as short texts: "CloseBank", "SetTarget(none)", "UseHotbar(3)", "Chat(hi)",
  // "RequestRankings(Mage)", "SpendStatPoint(3)"; other messages as "#" and their index.
  std::vector<std::string> sent_names();
  // The window captured after one more frame, rows from the top (a real window only).
  struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    std::array<int, 3> at(int x, int y) const;
  };
  Picture capture();

 private:
  engine::InputEvents& events();
  Options options_;
};

}  // namespace client::ui::testing
