#include "editor_plugin/monster_editor.hpp"

namespace editor_plugin::monster_editor {

void monster_editor_window() {}

}  // namespace editor_plugin::monster_editor
