// The client program: finds the installation and the server, starts the updater, reads the
// saved window layout, assembles the engine application and runs its frame loop.

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "client/shell/install.hpp"
#include "client/shell/keys.hpp"
#include "client/shell/layout.hpp"
#include "client/session/account.hpp"
#include "client/session/network.hpp"
#include "client/session/reconnect.hpp"
#include "client/session/session.hpp"
#include "client/world/sheets.hpp"
#include "editor_plugin/assets.hpp"
#include "editor_plugin/draft.hpp"
#include "editor_plugin/item_editor.hpp"
#include "editor_plugin/settings.hpp"
#include "editor_plugin/tools.hpp"
#include "editor_plugin/view.hpp"
#include "client/shell/log_file.hpp"
#include "client/shell/map_cache.hpp"
#include "client/shell/player_file.hpp"
#include "client/shell/settings.hpp"
#include "client/shell/updater.hpp"
#include "engine/app.hpp"
#include "engine/camera.hpp"
#include "engine/commands.hpp"
#include "engine/gui.hpp"
#include "engine/tilemap.hpp"
#include "engine/window_plugin.hpp"
#include "updater_core/updater_core.hpp"

namespace client {
namespace {

namespace fs = std::filesystem;

// Seconds east of UTC now; 0 when the conversion fails or gives an impossible offset.
long local_utc_offset() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == std::time_t(-1) || ::localtime_r(&now, &local) == nullptr) return 0;
  const long offset = local.tm_gmtoff;
  return offset < -93599 || offset > 93599 ? 0 : offset;
}

// The running program's path, when the system can tell it.
std::optional<fs::path> program_path() {
  std::error_code ec;
  auto path = fs::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return std::nullopt;
  return path;
}

// Carries the primary GUI context until the camera set-up makes the GUI camera that does.
void gui_carrier(engine::Commands commands) { commands.spawn(engine::gui::PrimaryGuiContext{}); }

// Ends start-up: the text on standard error and exit code 1.
int fail(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return 1;
}

// Leaves without running static destructors or waiting for the detached threads, once the log
// is on disk.
[[noreturn]] void leave(int code) {
  spdlog::shutdown();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

}  // namespace

int main(int argc, char** argv) {
  log_file::start();

  // Everything from here to the engine loop runs in this order.
  const long utc_offset = local_utc_offset();

  const auto program = program_path();
  const auto resources =
      install::resources_folder(install::candidate_folders(program, install::source_root()), install::holds_assets);
  if (!resources) return fail("can't find the client's assets folder");

  // The installation and the server.
  const auto file_text = player_file::read_text(*resources / "client.ron");
  std::optional<std::string_view> argument;
  if (argc > 1) argument = argv[1];
  auto installed = install::install(*resources, file_text, argument);
  if (!installed) return fail(installed.error());
  auto installation = std::move(*installed);
  auto address = install::resolve(installation.server);
  if (!address) return fail(address.error());

  // Overrides from the environment.
  if (const char* cert = std::getenv("TALVERI_CERT")) installation.cert = cert;
  if (const char* updates = std::getenv("TALVERI_UPDATES")) {
    auto checked = install::updates_folder(updates);
    if (!checked) return fail("TALVERI_UPDATES: " + checked.error());
    installation.updates = std::move(*checked);
  }

  // The updater thread runs only when an updates address is set.
  updater::UpdateTarget target = codec::fail(std::string(updater::unknown_program));
  if (program) target = updater::install_target(*program, *resources, updater_core::platform_key);
  auto updater = updater::Updater::start(installation.updates, std::move(target));

  // The account with the remembered login, the network thread (a remembered login goes out
  // right after the greeting), the map cache and the session.
  network::ServerAddress server{installation.cert.string(), std::nullopt, *address};
  if (auto folder = map_cache::server_folder(*address)) server.login_file = *folder / "login.txt";
  auto [account, saved_login] = account::Account::start(server.login_file);
  auto net = network::Net::start(server.addr, server.cert);
  if (saved_login) net.send(std::move(*saved_login));
  auto maps = map_cache::MapCache::for_server(*address);
  spdlog::info("server {}:{}, certificate {}, UTC offset {} s, {} cached maps", address->ip, address->port,
               server.cert, utc_offset, maps.maps.size());
  auto session = session::Session::connecting(std::move(maps), std::move(account));
  session.utc_offset = static_cast<std::int32_t>(utc_offset);
  const auto player = settings::Settings::load_or_default();

  // The saved window layout and the primary window it gives.
  auto saved_layout = layout::Layout::load(keys::settings_folder());
  const auto opening = layout::opening_window(saved_layout.window);
  engine::WindowSettings window;
  window.title = "Brymoral";
  window.width = static_cast<float>(opening.width);
  window.height = static_cast<float>(opening.height);
  window.min_width = layout::kMinWidth;
  window.min_height = layout::kMinHeight;
  if (opening.at) window.position = engine::WindowPosition{opening.at->first, opening.at->second};
  window.mode = player.fullscreen ? engine::WindowMode::BorderlessFullscreen : engine::WindowMode::Windowed;

  // The engine. One without a window is a start-up failure, never a headless run.
  auto owned_app = std::make_unique<engine::App>();
  engine::App& app = *owned_app;
  engine::DefaultPlugins defaults;
  defaults.window = window;
  defaults.asset_folder = *resources / "assets";
  app.add_plugins(std::move(defaults));
  app.add_plugins(engine::gui::GuiPlugin{}, engine::tilemap::TilemapPlugin{});
  if (auto failure = engine::window_failure(app.world())) {
    std::fprintf(stderr, "%s\n", failure->c_str());
    leave(1);
  }

  // Resources, systems and the panic record.
  engine::gui::GuiSettings gui;
  gui.auto_create_primary_context = false;
  app.insert_resource(std::move(gui));
  app.insert_resource(engine::ClearColor{engine::Color::srgb(0.08f, 0.08f, 0.10f, 1.0f)});
  app.insert_resource(std::move(net));
  app.insert_resource(std::move(server));
  app.insert_resource(std::move(session));
  app.insert_resource(keys::KeyBindings::load_or_default());
  app.insert_resource(std::move(saved_layout));
  app.insert_resource(std::move(updater));
  // The editor's state and messages, until the editor plugin adds them itself.
  app.insert_resource(sheets::Sheets{})
      .insert_resource(editor_plugin::assets::AssetServer{*resources / "assets"})
      .insert_resource(editor_plugin::view::ShownMap{})
      .insert_resource(editor_plugin::draft::Draft{})
      .insert_resource(editor_plugin::tools::Editor{})
      .add_message<editor_plugin::tools::SendEdits>()
      .add_message<editor_plugin::settings::MakeMap>()
      .add_message<editor_plugin::item_editor::SaveContent>();

  app.add_systems(engine::Startup, gui_carrier, session::log_saved_login);
  app.add_systems(engine::Update, session::receive_network);
  app.add_systems(engine::Update, session::send_edits, session::allow_editor,
                  engine::system(session::reconnect).after(session::receive_network), keys::rebind);
  app.add_systems(engine::Update, engine::system(session::show_doors).after(session::receive_network));
  app.add_systems(engine::Update, updater::receive, updater::restart);
  using KeepSystem = void (*)(engine::ResMut<layout::Layout>, engine::OptRes<engine::Time>,
                              engine::OptRes<engine::PrimaryWindow>, engine::Res<engine::gui::GuiContexts>,
                              engine::Local<layout::KeepState>);
  app.add_systems(engine::GuiPass, static_cast<KeepSystem>(layout::keep));

  log_file::record_panics();
  // The exit reason does not matter once the loop has run. Dropping the application ends the
  // channels to the detached threads; nothing waits for them.
  app.run();
  owned_app.reset();
  leave(0);
}

}  // namespace client

int main(int argc, char** argv) { return client::main(argc, argv); }
