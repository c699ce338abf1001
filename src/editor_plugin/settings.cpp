#include "editor_plugin/settings.hpp"

namespace editor_plugin::settings {

void settings_window() {}

}  // namespace editor_plugin::settings
