#pragma once
// The item editor's catalogue, the server's answer to a content save and the save request.

#include <imgui.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "game_core/content_edit.hpp"
#include "game_core/ids.hpp"
#include "game_core/item.hpp"
#include "game_core/npc.hpp"
#include "game_core/shop.hpp"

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

// The server's last answer to a content save; the editor of that kind takes it.
struct ContentReply {
  struct Nothing {
    bool operator==(const Nothing&) const = default;
  };
  struct Saved {
    game_core::content_edit::ContentKind kind{};
    game_core::content_edit::ContentId id;
    std::uint32_t revision = 0;
    bool operator==(const Saved&) const = default;
  };
  struct Refused {
    std::string reason;
    bool operator==(const Refused&) const = default;
  };
  std::variant<Nothing, Saved, Refused> value;
  bool operator==(const ContentReply&) const = default;
};

// A save or retirement the content editors ask the session to send.
struct SaveContent {
  using Item = game_core::content_edit::ContentEdit::Item;
  using Npc = game_core::content_edit::ContentEdit::Npc;
  using Shop = game_core::content_edit::ContentEdit::Shop;
  using Retire = game_core::content_edit::ContentEdit::Retire;
  std::variant<Item, Npc, Shop, Retire> value;
};

// The window's state; the editor panel opens it.
struct ItemEditorWindow {
  bool open = false;
};

// The window in the GUI pass; it draws nothing yet.
void item_editor_window();

}  // namespace editor_plugin::item_editor
