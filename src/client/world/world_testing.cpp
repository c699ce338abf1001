/*
 * Builds an app around the client's real world systems and drives it one frame at a time with time
 * supplied by the test. The constructor puts the resources those systems use in place, then adds
 * the systems; show and figure fill the world, and frame advances the clock and runs one update.
 * The frame clock and the session's clock are separate: frame moves only the first, and a test
 * moves the second through now.
 */
#include "client/world/world_testing.hpp"

#include "client/assembly.hpp"
#include "client/shell/install.hpp"
#include "client/shell/log_capture_testing.hpp"
#include "client/world/camera.hpp"
#include "engine/audio.hpp"
#include "engine/window_plugin.hpp"

namespace client::world_testing {

namespace {
// Gives a reference to the resource inside the app, so tests and systems share one channel.
network::Net& offline_net(engine::App& app) {
  app.insert_resource(network::Net::offline());
  return app.world().resource<network::Net>();
}
}  // namespace

// The app is declared before net and so is built first, as offline_net needs it.
WorldView::WorldView(Options options)
    : net(offline_net(app)), now(std::make_shared<session::Instant>(session::Instant{} + std::chrono::hours(1))) {
  engine::WindowSettings window;
  window.title = "world view test";
  window.width = 640;
  window.height = 480;
  window.system_input = false;  // only what the test feeds in
  app.add_plugins(engine::DefaultPlugins{window, install::source_root() / "assets", !options.window});
  world().resource_mut<engine::Time>().set_manual(true);
  if (options.audio) {
    // SDL's silent driver, whatever sound the machine has: it opens the device here.
    client::testing::ScopedEnv env;
    env.set("SDL_AUDIODRIVER", "dummy");
    app.add_plugins(engine::audio::AudioPlugin{});
  }

  account::Account account;
  account.state = account::AccountState::Playing;
  session::Session s = session::Session::connecting(map_cache::MapCache{}, std::move(account), settings::Settings{});
  // The lambda holds its own share of the instant, so the clock stays valid for as long as the
  // session does, and a change to *now shows at once.
  s.clock = [t = now] { return *t; };
  s.my_id = 1;
  app.insert_resource(std::move(s))
      .insert_resource(keys::KeyBindings::defaults(std::nullopt))
      .insert_resource(editor_plugin::view::ShownMap{})
      .insert_resource(editor_plugin::draft::Draft{})  // what the network batch may touch
      .insert_resource(editor_plugin::tools::Editor{});  // targeting asks whether it is open
  // With this option Sheets exists only after the first frame; without it, straight away.
  if (options.sheets)
    app.add_systems(engine::Startup, sheets::setup);
  else
    app.insert_resource(sheets::Sheets{});
  if (options.cameras) app.add_systems(engine::Startup, camera::setup);
  assembly::add_world_systems(app);
}

WorldView::~WorldView() = default;

game_core::map::Map& WorldView::show(std::uint16_t width, std::uint16_t height) {
  shown().map = game_core::map::Map::blank(width, height);
  return *shown().map;
}

// Both ends of the step are the same tile centre, so the figure has nowhere to move until step_to.
characters::Character standing_on(std::uint16_t x, std::uint16_t y, game_core::movement::Direction facing) {
  characters::Character c;
  c.x = x;
  c.y = y;
  c.from = c.to = characters::tile_centre(x, y);
  c.facing = facing;
  return c;
}

// Registers the figure with the session too. The player's own goes under 1, matching my_id, and a
// second one would take over that entry; others count up from 2.
engine::Entity WorldView::figure(std::uint16_t x, std::uint16_t y, bool me, game_core::movement::Direction facing) {
  engine::Entity e = world().spawn(standing_on(x, y, facing), engine::Transform{});
  if (me) {
    world().insert(e, characters::Me{});
    session().players[1] = e;
  } else {
    session().players[next_player_++] = e;
  }
  return e;
}

// The clock advances first, so this frame's systems already see the given seconds.
void WorldView::frame(double seconds) {
  world().resource_mut<engine::Time>().advance(seconds);
  if (world().get_resource<engine::PrimaryWindow>()->headless)
    app.update();
  else
    engine::window_frame(app);
}

}  // namespace client::world_testing
