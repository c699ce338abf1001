#pragma once
// The map settings window's choices and the new-map request it writes.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game_core/ids.hpp"

namespace editor_plugin::settings {

struct SettingsChoices {
  std::vector<std::pair<game_core::ids::MapId, std::string>> maps;  // the maps I may edit
  std::uint16_t max_width = 0;
  std::uint16_t max_height = 0;
  std::uint16_t max_players = 0;
  bool may_make_maps = false;
};

struct MakeMap {
  std::string name;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// The window's state; the editor panel opens it.
struct SettingsWindow {
  bool open = false;
};

// The window in the GUI pass; it draws nothing yet.
void settings_window();

}  // namespace editor_plugin::settings
