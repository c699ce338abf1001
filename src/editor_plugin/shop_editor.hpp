#pragma once
// The shop editor's catalogue.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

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

// The window's state; the editor panel opens it.
struct ShopEditorWindow {
  bool open = false;
};

// The window in the GUI pass; it draws nothing yet.
void shop_editor_window();

}  // namespace editor_plugin::shop_editor
