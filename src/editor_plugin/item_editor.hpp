#pragma once
// The item editor: its catalogue, its window and form, the server's answer to a content save
// and the save request (both in content_frame.hpp, shared by the three catalogue editors), and
// the five-stat grid the monster editor uses too.

#include <imgui.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "editor_plugin/content_frame.hpp"
#include "editor_plugin/tools.hpp"
#include "engine/gui.hpp"
#include "engine/system.hpp"
#include "game_core/content_edit.hpp"
#include "game_core/ids.hpp"
#include "game_core/item.hpp"
#include "game_core/npc.hpp"
#include "game_core/shop.hpp"

namespace editor_plugin::monster_editor {
struct MonsterCatalogue;
struct MonsterEditorWindow;
}  // namespace editor_plugin::monster_editor
namespace editor_plugin::shop_editor {
struct ShopCatalogue;
struct ShopEditorWindow;
}  // namespace editor_plugin::shop_editor

namespace editor_plugin::item_editor {

struct ItemCatalogue {
  std::map<game_core::ids::ItemId, std::pair<game_core::item::Item, std::uint32_t>> items;
  std::vector<std::tuple<game_core::ids::ClassId, std::string>> classes;
  std::vector<std::tuple<game_core::ids::SpellId, std::string>> spells;
  bool may_edit = false;
};

// The GUI texture of the item sheet, a grid of 7 columns and 87 rows; inserted by the game's
// GUI pass on its first run.
struct ItemIcons {
  ImTextureID texture = nullptr;
  std::uint32_t columns = 7;
  std::uint32_t rows = 87;
};

using Form = content::Form<game_core::item::Item, game_core::ids::ItemId>;

// The window's state; the editor panel opens it.
struct ItemEditorWindow : content::WindowState<game_core::item::Item, game_core::ids::ItemId> {};

// The default item of a kind label ("Weapon" … "Appearance orb"); none for "Spell scroll"
// without spells.
std::optional<game_core::item::Item> new_item(std::string_view label,
                                              const std::vector<std::tuple<game_core::ids::SpellId, std::string>>& spells);

// The item sheet's cell of a picture; none beyond the sheet.
std::optional<engine::gui::UvRect> picture_cell(const ItemIcons& icons, std::uint16_t picture);

// The rows of the form (each changes its value in place).
void item_fields(game_core::item::Item& item, const ItemCatalogue& catalogue, const ItemIcons* icons);
void kind_fields(game_core::item::ItemKind& kind, const ItemCatalogue& catalogue);
void repair_price_row(game_core::item::Item& item);
void defence_row(std::uint16_t& defence);
void durability_row(std::uint16_t& durability, std::string_view unit);
void class_choice(std::optional<game_core::ids::ClassId>& class_id, const ItemCatalogue& catalogue);
void effect_rows(std::vector<game_core::effect::Effect>& effects);
// Five grid rows, one per stat, inside a grid the caller began.
void stat_fields(game_core::stats::Stats& stats);

void item_list(ItemEditorWindow& window, const ItemCatalogue& catalogue);
void form_panel(ItemEditorWindow& window, const ItemCatalogue& catalogue, const ItemIcons* icons, bool busy,
                engine::MessageWriter<SaveContent>& saves);

// The window in the GUI pass: takes answers, follows the catalogue and draws while open.
engine::Outcome item_editor_window(engine::OptRes<engine::gui::GuiContexts> contexts,
                                   engine::OptRes<ItemCatalogue> catalogue, engine::OptRes<ItemIcons> icons,
                                   engine::Res<tools::Editor> editor, engine::ResMut<ItemEditorWindow> window,
                                   engine::ResMut<ContentReply> reply, engine::MessageWriter<SaveContent> saves,
                                   engine::OptRes<monster_editor::MonsterEditorWindow> monster_window,
                                   engine::OptRes<shop_editor::ShopEditorWindow> shop_window);

}  // namespace editor_plugin::item_editor
