#pragma once
// The settings window and its tabs, and the window mode that follows the fullscreen setting.

#include <cstdint>

#include "engine/system.hpp"

namespace engine {
struct PrimaryWindow;
}
namespace client::session {
class Session;
}
namespace client::keys {
struct KeyBindings;
}

namespace client::settings_screen {

enum class Tab : std::uint8_t { Sound, Keys, Display, Game };

// The "Settings" window while `Session.settings_open` is set; called in every frame, in and out
// of the game. `reset_layout` is set by "Reset window positions". A key capture ends in every
// frame in which the window is closed or shows another tab than Keys.
void window(session::Session& session, keys::KeyBindings& bindings, bool& reset_layout);
// The key-binding grid of the Keys tab.
void keys(keys::KeyBindings& bindings);

// Per-frame system: the primary window borderless fullscreen on its display while the
// fullscreen setting is on, else windowed; written only when the mode differs.
void apply_display(engine::Res<session::Session> session, engine::ResMut<engine::PrimaryWindow> window);
// Its run condition: a primary window exists.
bool has_primary_window(engine::OptRes<engine::PrimaryWindow> window);

}  // namespace client::settings_screen
