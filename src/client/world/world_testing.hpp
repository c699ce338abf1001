#pragma once
// Test support: the world view frame by frame. An app with the engine's default plugins (headless,
// or with a window under a virtual display), a manual frame clock, an offline network channel, a
// session that is playing as player 1, the key bindings' defaults and the world chain of the
// client's assembly. Figures and the shown map are set up by each test.

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "client/session/session.hpp"
#include "client/shell/keys.hpp"
#include "engine/app.hpp"
#include "engine/commands.hpp"

namespace client::world_testing {

struct Options {
  bool window = false;   // draw into a window (needs a display)
  bool sheets = false;   // load the sprite sheets from the source tree's assets (else empty Sheets)
  bool cameras = false;  // the client's two cameras, made at start-up
  bool audio = false;    // the engine's audio plugin, on SDL's dummy driver
};

// A figure standing on (x, y), facing `facing`.
characters::Character standing_on(std::uint16_t x, std::uint16_t y,
                                  game_core::movement::Direction facing = game_core::movement::Direction::Down);

class WorldView {
 public:
  explicit WorldView(Options options = {});
  ~WorldView();

  engine::App app;
  network::Net& net;
  std::shared_ptr<session::Instant> now;

  engine::World& world() { return app.world(); }
  session::Session& session() { return world().resource<session::Session>(); }
  editor_plugin::view::ShownMap& shown() { return world().resource<editor_plugin::view::ShownMap>(); }
  keys::KeyBindings& bindings() { return world().resource<keys::KeyBindings>(); }
  const sheets::Sheets& sheets() { return world().resource<sheets::Sheets>(); }

  // A blank map shown (only the map: nothing is drawn).
  game_core::map::Map& show(std::uint16_t width, std::uint16_t height);

  // A figure standing on (x, y) with a transform; `me` makes it player 1's, with Me.
  engine::Entity figure(std::uint16_t x, std::uint16_t y, bool me = false,
                        game_core::movement::Direction facing = game_core::movement::Direction::Down);
  characters::Character& character(engine::Entity e) { return *world().get_mut<characters::Character>(e); }

  // Runs `f` with a command buffer on the world and applies its commands at once; gives what
  // `f` gives.
  template <class F>
  auto with_commands(F&& f) {
    engine::CommandQueue queue;
    engine::Commands commands(world(), queue);
    if constexpr (std::is_void_v<decltype(f(commands))>) {
      f(commands);
      queue.apply(world());
    } else {
      auto out = f(commands);
      queue.apply(world());
      return out;
    }
  }

  void press(engine::Key key) { world().resource<engine::InputEvents>().key(key, true); }
  void release(engine::Key key) { world().resource<engine::InputEvents>().key(key, false); }

  // One frame after `seconds` of the frame clock (the first frame also runs start-up).
  void frame(double seconds = 0);
  // What the systems sent since the last call.
  std::vector<protocol::ClientMsg> sent() { return net.take_sent(); }

 private:
  game_core::PlayerId next_player_ = 2;
};

}  // namespace client::world_testing
