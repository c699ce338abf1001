#include "editor_plugin/tools.hpp"

namespace editor_plugin::tools {

void Editor::lock(std::optional<std::string> reason) {
  if (lock_reason != reason) lock_reason = std::move(reason);
}

void redraw_draft(engine::Commands& commands, const assets::AssetServer& assets,
                  view::ShownMap& shown, const draft::Draft& draft) {
  if (!draft.base || !shown.sheet) return;
  game_core::map::Map map = *draft.base;
  for (const auto& edit : draft.edits) edit.apply(map);
  auto doors = shown.open_doors;
  shown.show(commands, assets, std::move(map), *shown.sheet);
  shown.show_open_doors(commands, doors);
}

void show_edit(engine::Commands& commands, view::ShownMap& shown,
               const game_core::map_edit::MapEdit& edit) {
  (void)commands;
  if (!shown.map) return;
  if (edit.apply(*shown.map) && edit.get_if<game_core::map_edit::MapEdit::Resize>()) ++shown.draws;
}

}  // namespace editor_plugin::tools
