#include "editor_plugin/shop_editor.hpp"

namespace editor_plugin::shop_editor {

void shop_editor_window() {}

}  // namespace editor_plugin::shop_editor
