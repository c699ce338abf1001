// The session's, the shell's and the updater's systems and their schedule (a unit apart from the
// assembly: each registered system is a template instantiation of its own).
#include "client/assembly.hpp"
#include "client/session/reconnect.hpp"
#include "client/session/session.hpp"
#include "client/shell/keys.hpp"
#include "client/shell/updater.hpp"
#include "client/ui/settings_screen.hpp"
#include "client/world/camera.hpp"
#include "client/world/sheets.hpp"
#include "engine/app.hpp"

namespace client::assembly {

void add_session_systems(engine::App& app) {
  app.add_systems(engine::Startup, sheets::setup, camera::setup, session::log_saved_login);
  app.add_systems(engine::Update, session::send_edits, session::allow_editor,
                  engine::system(session::reconnect).after(session::receive_network), keys::rebind);
  app.add_systems(engine::Update, engine::system(session::show_doors).after(session::receive_network));
  app.add_systems(engine::Update, updater::receive, updater::restart);
  app.add_systems(engine::Update, engine::system(settings_screen::apply_display)
                                      .run_if(engine::condition(settings_screen::has_primary_window)));
}

}  // namespace client::assembly
