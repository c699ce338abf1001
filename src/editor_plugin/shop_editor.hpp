#pragma once
// The shop editor: the shop catalogue, its window and form, and the shop fields.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "editor_plugin/item_editor.hpp"
#include "game_core/ids.hpp"
#include "game_core/shop.hpp"

namespace editor_plugin::shop_editor {

struct ShopItem {
  std::string name;
  game_core::ids::ItemId id;
  bool retired = false;
  bool stacks = false;
  bool operator==(const ShopItem&) const = default;
};

struct ShopCatalogue {
  std::map<game_core::ids::ShopId, std::pair<game_core::shop::Shop, std::uint32_t>> shops;
  std::vector<ShopItem> items;
  bool may_edit = false;
};

using Form = content::Form<game_core::shop::Shop, game_core::ids::ShopId>;

// The window's state; the editor panel opens it.
struct ShopEditorWindow : content::WindowState<game_core::shop::Shop, game_core::ids::ShopId> {};

inline constexpr std::size_t kMaxEntries = 30;

// The first item not retired that stacks, else the first not retired.
std::optional<game_core::ids::ItemId> default_currency(const std::vector<ShopItem>& items);
// The first item not retired that does not stack, else the default currency.
std::optional<game_core::ids::ItemId> default_sale_item(const std::vector<ShopItem>& items);
// The record "New shop" opens; none without an item that is not retired.
std::optional<game_core::shop::Shop> new_shop(const std::vector<ShopItem>& items);

void shop_fields(game_core::shop::Shop& shop, const std::vector<ShopItem>& items);
void entry_rows(std::vector<game_core::shop::ShopEntry>& entries, const std::vector<ShopItem>& items);
// A combo, 150 points wide, choosing among the items not retired.
void item_choice(std::string_view id, game_core::ids::ItemId& chosen, const std::vector<ShopItem>& items);

void shop_list(ShopEditorWindow& window, const ShopCatalogue& catalogue);
void form_panel(ShopEditorWindow& window, const ShopCatalogue& catalogue, bool busy,
                engine::MessageWriter<item_editor::SaveContent>& saves);

// The window in the GUI pass: takes answers, follows the catalogue and draws while open.
engine::Outcome shop_editor_window(engine::OptRes<engine::gui::GuiContexts> contexts,
                                   engine::OptRes<ShopCatalogue> catalogue, engine::Res<tools::Editor> editor,
                                   engine::ResMut<ShopEditorWindow> window,
                                   engine::ResMut<item_editor::ContentReply> reply,
                                   engine::MessageWriter<item_editor::SaveContent> saves,
                                   engine::OptRes<item_editor::ItemEditorWindow> item_window,
                                   engine::OptRes<monster_editor::MonsterEditorWindow> monster_window);

}  // namespace editor_plugin::shop_editor
