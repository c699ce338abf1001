#pragma once
// The monster editor: the NPC catalogue, its window and form, and the monster fields.

#include <imgui.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "editor_plugin/item_editor.hpp"
#include "game_core/ids.hpp"
#include "game_core/npc.hpp"

namespace editor_plugin::monster_editor {

struct MonsterCatalogue {
  std::map<game_core::ids::NpcId, std::pair<game_core::npc::Npc, std::uint32_t>> npcs;
  std::vector<std::tuple<game_core::ids::ItemId, std::string, bool>> items;  // bool: retired
  std::vector<std::pair<game_core::ids::ShopId, std::string>> shops;
  bool may_edit = false;
};

using Form = content::Form<game_core::npc::Npc, game_core::ids::NpcId>;

// The window's state; the editor panel opens it.
struct MonsterEditorWindow : content::WindowState<game_core::npc::Npc, game_core::ids::NpcId> {};

// The GUI textures of the figure sheet and of the large-figure sheet; inserted by the game's GUI
// pass on its first run.
struct MonsterIcons {
  ImTextureID figures = nullptr;
  ImTextureID large = nullptr;
};

// The record "New monster" opens.
game_core::npc::Npc new_monster();
// The standing cell facing down of a picture: on the 36 × 208 figure grid, or the 12 × 22
// large grid; none beyond the grid.
std::optional<engine::gui::UvRect> picture_cell(std::uint16_t picture, bool large);

void monster_fields(game_core::npc::Npc& npc, const MonsterCatalogue& catalogue, const MonsterIcons* icons);
void leash_field(std::optional<std::uint16_t>& gives_up_beyond);
void shop_choice(std::optional<game_core::ids::ShopId>& keeps_shop,
                 const std::vector<std::pair<game_core::ids::ShopId, std::string>>& shops);
void drop_rows(std::vector<game_core::npc::Drop>& drops, const MonsterCatalogue& catalogue);

void monster_list(MonsterEditorWindow& window, const MonsterCatalogue& catalogue);
void form_panel(MonsterEditorWindow& window, const MonsterCatalogue& catalogue, const MonsterIcons* icons, bool busy,
                engine::MessageWriter<item_editor::SaveContent>& saves);

// The window in the GUI pass: takes answers, follows the catalogue and draws while open.
engine::Outcome monster_editor_window(engine::OptRes<engine::gui::GuiContexts> contexts,
                                      engine::OptRes<MonsterCatalogue> catalogue, engine::OptRes<MonsterIcons> icons,
                                      engine::Res<tools::Editor> editor, engine::ResMut<MonsterEditorWindow> window,
                                      engine::ResMut<item_editor::ContentReply> reply,
                                      engine::MessageWriter<item_editor::SaveContent> saves,
                                      engine::OptRes<item_editor::ItemEditorWindow> item_window,
                                      engine::OptRes<shop_editor::ShopEditorWindow> shop_window);

}  // namespace editor_plugin::monster_editor
