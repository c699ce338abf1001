#pragma once
// The monster editor's catalogue.

#include <imgui.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game_core/ids.hpp"
#include "game_core/npc.hpp"

namespace editor_plugin::monster_editor {

struct MonsterCatalogue {
  std::map<game_core::ids::NpcId, std::pair<game_core::npc::Npc, std::uint32_t>> npcs;
  std::vector<std::tuple<game_core::ids::ItemId, std::string, bool>> items;  // bool: retired
  std::vector<std::pair<game_core::ids::ShopId, std::string>> shops;
  bool may_edit = false;
};

// The window's state; the editor panel opens it.
struct MonsterEditorWindow {
  bool open = false;
};

// The window in the GUI pass; it draws nothing yet.
void monster_editor_window();

// The GUI textures of the figure sheet and of the large-figure sheet; inserted by the game's GUI
// pass on its first run.
struct MonsterIcons {
  ImTextureID figures = nullptr;
  ImTextureID large = nullptr;
};

}  // namespace editor_plugin::monster_editor
