#pragma once
// The settings window and its tabs.

#include <cstdint>

namespace client::session {
class Session;
}
namespace client::keys {
struct KeyBindings;
}

namespace client::settings_screen {

enum class Tab : std::uint8_t { General, Keys };

// The "Settings" window while `Session.settings_open` is set; called in every frame, in and out
// of the game. `reset_layout` is set by "Reset window positions".
void window(session::Session& session, keys::KeyBindings& bindings, bool& reset_layout);

}  // namespace client::settings_screen
