#pragma once
// The map editor's state, the lists it chooses from and the messages it writes.

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "editor_plugin/assets.hpp"
#include "editor_plugin/draft.hpp"
#include "editor_plugin/view.hpp"
#include "engine/commands.hpp"
#include "game_core/ids.hpp"
#include "game_core/map_edit.hpp"
#include "game_core/tile_group.hpp"

namespace editor_plugin::tools {

struct Editor {
  bool allowed = false;     // the session allows map editing
  bool open = false;        // the editor is shown
  bool auto_open = false;   // opens by itself as soon as editing is allowed
  bool standalone = false;  // runs without a session, which then never gates it
  std::optional<std::string> lock_reason;

  // Replaces the lock reason unless it is the same.
  void lock(std::optional<std::string> reason);
};

struct MapChoices {
  std::vector<std::pair<game_core::ids::MapId, std::string>> maps;
};
struct PaletteGroups {
  std::vector<std::pair<std::string, std::vector<game_core::tile_group::TileGroup>>> groups;
};
struct NpcChoices {
  std::vector<std::tuple<game_core::ids::NpcId, std::string>> npcs;
};
struct ItemChoices {
  std::vector<std::tuple<game_core::ids::ItemId, std::string, bool>> items;  // bool: stacks
};
struct ShopChoices {
  std::vector<std::tuple<game_core::ids::ShopId, std::string>> shops;
};

// The whole draft, sent at once.
struct SendEdits {
  std::vector<game_core::map_edit::MapEdit> edits;
};

// Rebuilds the shown map from the draft's base with every pending edit, and redraws it.
void redraw_draft(engine::Commands& commands, const assets::AssetServer& assets,
                  view::ShownMap& shown, const draft::Draft& draft);
// Shows one edit the server applied on the shown map.
void show_edit(engine::Commands& commands, view::ShownMap& shown,
               const game_core::map_edit::MapEdit& edit);

}  // namespace editor_plugin::tools
