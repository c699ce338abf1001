#include "editor_plugin/item_editor.hpp"

namespace editor_plugin::item_editor {

void item_editor_window() {}

}  // namespace editor_plugin::item_editor
