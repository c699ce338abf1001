#include "client/ui/settings_screen.hpp"

#include "client/session/session.hpp"
#include "client/ui/ui.hpp"

namespace client::settings_screen {

// The window's frame; its tabs and controls are not drawn yet.
void window(session::Session& session, keys::KeyBindings&, bool&) {
  if (!session.settings_open) return;
  bool open = true;
  { ui::Window w{"Settings", "settings", &open, ui::centre(), ImGuiWindowFlags_AlwaysAutoResize}; }
  session.settings_open = open;
}

}  // namespace client::settings_screen
