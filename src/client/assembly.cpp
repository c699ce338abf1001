/*
 * Turns what start-up reads from outside into a ready engine application. read_inputs collects the
 * program path, command line, environment, folders and clock offset into one Inputs, and assemble
 * works from that, passing results from step to step: the installation gives the server address,
 * the address picks the login file and cached maps, and those fill the session. Fatal problems
 * come back as text. Finished parts are moved into the application as resources before the systems
 * that use them are added.
 */
#include "client/assembly.hpp"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <ctime>
#include <utility>

#include "client/session/account.hpp"
#include "client/session/network.hpp"
#include "client/session/session.hpp"
#include "client/shell/install.hpp"
#include "client/shell/keys.hpp"
#include "client/shell/layout.hpp"
#include "client/shell/map_cache.hpp"
#include "client/shell/player_file.hpp"
#include "client/shell/settings.hpp"
#include "client/shell/updater.hpp"
#include "editor_plugin/screenshots.hpp"
#include "editor_plugin/tools.hpp"
#include "engine/app.hpp"
#include "engine/audio.hpp"
#include "engine/camera.hpp"
#include "engine/commands.hpp"
#include "engine/gui.hpp"
#include "engine/tilemap.hpp"
#include "engine/window_plugin.hpp"
#include "platform/platform.hpp"
#include "updater_core/updater_core.hpp"

namespace client::assembly {
namespace {

// Seconds east of UTC now; 0 when the conversion fails or gives an impossible offset.
std::int32_t local_utc_offset() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == std::time_t(-1) || ::localtime_r(&now, &local) == nullptr) return 0;
  const long offset = local.tm_gmtoff;
  // The range is checked while the value is still a long, so the narrowing cannot change it. Two
  // hours east gives 7200 and passes; 93600, a full 26 hours, becomes 0.
  return offset < -93599 || offset > 93599 ? 0 : static_cast<std::int32_t>(offset);
}

// A variable that is set but empty comes back as an empty string, not as nullopt, so it still
// counts as an override in assemble.
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

Inputs read_inputs(int argc, char** argv) {
  Inputs inputs;
  inputs.program = platform::program_path();
  if (argc > 1) inputs.server = argv[1];
  inputs.cert = variable("TALVERI_CERT");
  inputs.updates = variable("TALVERI_UPDATES");
  inputs.settings_folder = keys::settings_folder();
  inputs.cache_root = map_cache::cache_root();
  inputs.utc_offset = local_utc_offset();
  return inputs;
}

codec::Result<std::unique_ptr<engine::App>, std::string> assemble(const Inputs& inputs, Display display) {
  // Everything from here to the systems runs in this order.
  const auto resources = install::resources_folder(
      install::candidate_folders(inputs.program, install::source_root()), install::holds_assets);
  if (!resources) return codec::fail(std::string("can't find the client's assets folder"));

  // The installation and the server.
  const auto file_text = player_file::read_text(*resources / "client.ron");
  auto installed = install::install(*resources, file_text, inputs.server);
  if (!installed) return codec::fail(std::move(installed).error());
  auto installation = std::move(*installed);
  auto address = install::resolve(installation.server);
  if (!address) return codec::fail(std::move(address).error());

  // Overrides from the environment.
  if (inputs.cert) installation.cert = *inputs.cert;
  // A value that updates_folder rejects ends start-up with the variable's name before the error;
  // the installation's own updates setting is not used as a fallback.
  if (inputs.updates) {
    auto checked = install::updates_folder(*inputs.updates);
    if (!checked) return codec::fail("TALVERI_UPDATES: " + checked.error());
    installation.updates = std::move(*checked);
  }

  // The updater thread runs only when an updates address is set.
  updater::UpdateTarget target = codec::fail(std::string(updater::unknown_program));
  // With no program path the target stays the unknown_program failure. It is handed to the updater
  // as it is, so start-up goes on.
  if (inputs.program) target = updater::install_target(*inputs.program, *resources, updater_core::platform_key);
  auto updater = updater::Updater::start(installation.updates, std::move(target), inputs.cache_root);

  // The account with the remembered login, the network thread (a remembered login goes out
  // right after the greeting), the map cache and the session.
  network::ServerAddress server{installation.cert.string(), std::nullopt, *address};
  // The login file lies in a folder chosen by server address, so a login remembered for one server
  // is not offered to another. Without such a folder login_file stays empty.
  if (auto folder = map_cache::server_folder(*address, inputs.cache_root)) server.login_file = *folder / "login.txt";
  auto [account, saved_login] = account::Account::start(server.login_file);
  auto net = network::Net::start(server.addr, server.cert);
  // Sending right after start works because send only queues. The thread writes its Hello before
  // it begins to empty the queue, so the login cannot overtake the greeting.
  if (saved_login) net.send(std::move(*saved_login));
  auto maps = map_cache::MapCache::for_server(*address, inputs.cache_root);
  // Logged before the session is built, because `maps` is moved into it and its size could not be
  // relied on afterwards.
  spdlog::info("server {}:{}, certificate {}, UTC offset {} s, {} cached maps", address->ip, address->port,
               server.cert, inputs.utc_offset, maps.maps.size());
  // Loaded once for two uses: the session's settings and the window mode below.
  const auto player = settings::Settings::load_or_default(inputs.settings_folder);
  auto session = session::Session::connecting(std::move(maps), std::move(account), player);
  session.utc_offset = inputs.utc_offset;

  // The saved window layout and the primary window it gives.
  auto saved_layout = layout::Layout::load(inputs.settings_folder);
  const auto opening = layout::opening_window(saved_layout.window);
  engine::WindowSettings window;
  window.title = "Brymoral";
  window.width = static_cast<float>(opening.width);
  window.height = static_cast<float>(opening.height);
  window.min_width = layout::kMinWidth;
  window.min_height = layout::kMinHeight;
  if (opening.at) window.position = engine::WindowPosition{opening.at->first, opening.at->second};
  window.mode = player.fullscreen ? engine::WindowMode::BorderlessFullscreen : engine::WindowMode::Windowed;

  // The engine. A window that cannot open is a start-up failure, never a headless run.
  auto app = std::make_unique<engine::App>();
  engine::DefaultPlugins defaults;
  defaults.window = window;
  defaults.asset_folder = *resources / "assets";
  defaults.headless = display == Display::Headless;
  app->add_plugins(std::move(defaults));
  app->add_plugins(engine::gui::GuiPlugin{}, engine::tilemap::TilemapPlugin{},
                   editor_plugin::tools::EditorPlugin{false}, editor_plugin::screenshots::ScreenshotPlugin{});
  // Checked once the default plugins have been given the window settings, and before audio is
  // added. The network thread is already running here; returning destroys `net`, which marks the
  // link dropped so that the thread winds down by itself.
  if (auto failure = engine::window_failure(app->world())) return codec::fail(std::move(*failure));
  app->add_plugins(engine::audio::AudioPlugin{});  // not among the defaults

  // Resources and systems.
  engine::gui::GuiSettings gui;
  gui.auto_create_primary_context = false;
  app->insert_resource(std::move(gui));
  app->insert_resource(engine::ClearColor{engine::Color::srgb(0.08f, 0.08f, 0.10f, 1.0f)});
  app->insert_resource(std::move(net));
  // Net::start took its own copies of the address and certificate, so moving `server` now does not
  // disturb the running thread.
  app->insert_resource(std::move(server));
  app->insert_resource(std::move(session));
  app->insert_resource(keys::KeyBindings::load_or_default(inputs.settings_folder));
  app->insert_resource(std::move(saved_layout));
  app->insert_resource(std::move(updater));

  // The two calls belong together: the session systems order reconnect and show_doors after
  // receive_network, which add_world_systems registers.
  add_session_systems(*app);
  add_world_systems(*app);
  app->add_systems(engine::GuiPass, gui_chain());
  return app;
}

}  // namespace client::assembly
