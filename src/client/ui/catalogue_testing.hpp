#pragma once
// Test support for the catalogue editors on the game UI fixture: the map editor open, records
// and catalogues made in a line, and the fields, check boxes, combos and rows of an editor
// window driven through the recording.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/ui/ui_testing.hpp"
#include "editor_plugin/item_editor.hpp"
#include "editor_plugin/monster_editor.hpp"
#include "editor_plugin/shop_editor.hpp"

namespace client::ui::testing {

inline constexpr const char* kItems = "item_editor";
inline constexpr const char* kMonsters = "monster_editor";
inline constexpr const char* kShops = "shop_editor";

template <class Id>
Id numbered(std::uint8_t n) {
  Id id;
  id.bytes[0] = n;
  id.bytes[15] = n;
  return id;
}

game_core::item::Item item_named(std::string name, game_core::item::ItemKind kind = game_core::item::ItemKind::Currency{},
                                 bool retired = false);
game_core::npc::Npc monster_named(std::string name, bool retired = false);
game_core::shop::Shop shop_named(std::string name, bool retired = false);

// Screen as an admin, the map editor open; nothing entered, so the catalogues stay.
class Editors {
 public:
  Editors();
  explicit Editors(Options options);

  Screen screen;
  engine::World& world() { return screen.world(); }
  const engine::gui::Recording& shown() { return screen.shown(); }

  editor_plugin::item_editor::ItemEditorWindow& items();
  editor_plugin::monster_editor::MonsterEditorWindow& monsters();
  editor_plugin::shop_editor::ShopEditorWindow& shops();
  editor_plugin::item_editor::ContentReply& reply();

  // Inserts the catalogue and opens its window (one frame).
  void open(editor_plugin::item_editor::ItemCatalogue catalogue);
  void open(editor_plugin::monster_editor::MonsterCatalogue catalogue);
  void open(editor_plugin::shop_editor::ShopCatalogue catalogue);

  // The answer the session would write, then one frame.
  void answer(editor_plugin::item_editor::ContentReply::Saved saved);
  void refuse(std::string reason);

  // Each of these clicks, then gives one more frame, so that the click's effects are drawn and
  // its messages sent.
  // Clicks the button with this label.
  [[nodiscard]] bool press(std::string_view label, std::string_view window);
  // Clicks the list row showing `text`.
  bool row(std::string_view text, std::string_view window);
  // Clicks the `nth` check box or button recorded under `name` (a check box's id).
  bool tick(std::string_view name, std::string_view window, std::size_t nth = 0);
  // Opens the `nth` combo with this id and chooses the entry showing `entry`.
  bool choose(std::string_view combo, std::string_view entry, std::string_view window, std::size_t nth = 0);
  // Types `value` into the `nth` number field with this id (Ctrl+click, type, Enter).
  bool set_number(std::string_view field, std::string_view value, std::string_view window, std::size_t nth = 0);
  // Types into a text edit with this id.
  bool set_text(std::string_view field, std::string_view value, std::string_view window);

  const engine::gui::Shown* field(std::string_view name, std::string_view window, std::size_t nth = 0);
  const engine::gui::Shown* combo(std::string_view name, std::string_view window, std::size_t nth = 0);
  const engine::gui::Shown* check(std::string_view name, std::string_view window, std::size_t nth = 0);
  const engine::gui::Shown* button(std::string_view label, std::string_view window);
  std::vector<std::string> rows(std::string_view window);

  // The content edits sent since the last call.
  std::vector<game_core::content_edit::ContentEdit> edits();

 private:
  // Headless, a window is made large enough that every row is on screen and can be clicked
  // (the one opened last is on top); in a real window it keeps its default place and size.
  void make_room(std::string_view window);
  bool roomy_ = true;
};

}  // namespace client::ui::testing
