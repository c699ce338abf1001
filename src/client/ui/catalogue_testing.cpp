/*
 * Builds small game records and drives the item, monster and shop editors in tests much as a user
 * would. Catalogues and server replies are put straight into the world's resources, and a frame is
 * run so that the editors react. Widgets are found by their text in the recording of what was
 * drawn, clicked at their recorded position, and followed by another frame so that the next lookup
 * sees the result. What the editors send is read back through edits().
 */
#include "client/ui/catalogue_testing.hpp"

#include "engine/input.hpp"

namespace client::ui::testing {

using engine::gui::Shown;
namespace ie = editor_plugin::item_editor;
namespace me = editor_plugin::monster_editor;
namespace se = editor_plugin::shop_editor;

game_core::item::Item item_named(std::string name, game_core::item::ItemKind kind, bool retired) {
  game_core::item::Item item;
  item.name = std::move(name);
  item.kind = std::move(kind);
  item.retired = retired;
  return item;
}

game_core::npc::Npc monster_named(std::string name, bool retired) {
  // Starts from the editor's own new monster, so the fields not set here have the values a newly
  // made record has.
  game_core::npc::Npc npc = me::new_monster();
  npc.name = std::move(name);
  npc.retired = retired;
  return npc;
}

game_core::shop::Shop shop_named(std::string name, bool retired) {
  game_core::shop::Shop shop;
  shop.name = std::move(name);
  shop.buys_at = 50;
  shop.retired = retired;
  return shop;
}

// Headless, the windows are large enough that every row is on screen and can be clicked (they
// overlap: the window opened last is on top); in a real window they keep their default places
// and sizes.
Editors::Editors() : Editors(Options{.role = protocol::Role::Admin, .height = 1400}) {}

Editors::Editors(Options options) : screen(options), roomy_(!options.window) {
  screen.harness.editor().open = true;
  screen.frame();
}

// Moves the window to the corner and enlarges it to 1350 high, which fits the default screen
// height of 1400. ImGui looks up an existing window by name, so the window must have been drawn
// once before. It identifies a title by the part from "###" on, so the visible title does not
// matter. Without a primary context the ImGui calls would have nothing to act on.
void Editors::make_room(std::string_view window) {
  if (!roomy_ || !world().resource<engine::gui::GuiContexts>().primary()) return;
  const std::string name = "###" + std::string(window);
  ImGui::SetWindowPos(name.c_str(), {0, 0});
  ImGui::SetWindowSize(name.c_str(), {1100, 1350});
  screen.frame();
}

ie::ItemEditorWindow& Editors::items() { return world().resource<ie::ItemEditorWindow>(); }
me::MonsterEditorWindow& Editors::monsters() { return world().resource<me::MonsterEditorWindow>(); }
se::ShopEditorWindow& Editors::shops() { return world().resource<se::ShopEditorWindow>(); }
ie::ContentReply& Editors::reply() { return world().resource<ie::ContentReply>(); }

void Editors::open(ie::ItemCatalogue catalogue) {
  world().insert_resource(std::move(catalogue));
  items().open = true;
  // This frame creates the window; only then can make_room find it by name.
  screen.frame();
  make_room(kItems);
}
void Editors::open(me::MonsterCatalogue catalogue) {
  world().insert_resource(std::move(catalogue));
  monsters().open = true;
  screen.frame();
  make_room(kMonsters);
}
void Editors::open(se::ShopCatalogue catalogue) {
  world().insert_resource(std::move(catalogue));
  shops().open = true;
  screen.frame();
  make_room(kShops);
}

void Editors::answer(ie::ContentReply::Saved saved) {
  // Overwrites a reply that nobody has taken yet; the frame then gives the editors their chance to
  // take this one.
  reply().value = saved;
  screen.frame();
}

void Editors::refuse(std::string reason) {
  reply().value = ie::ContentReply::Refused{std::move(reason)};
  screen.frame();
}

namespace {

const Shown* nth_of(const engine::gui::Recording& r, Shown::Kind kind, std::string_view name, std::string_view window,
                    std::size_t nth) {
  for (const Shown* s : r.all(kind, window)) {
    // Counts only entries with the right name, because the decrement is skipped when the names
    // differ. With nth 1 the first match lowers it to 0 and the second is returned; too few
    // matches give null.
    if (s->name == name && nth-- == 0) return s;
  }
  return nullptr;
}

}  // namespace

const Shown* Editors::field(std::string_view name, std::string_view window, std::size_t nth) {
  return nth_of(shown(), Shown::Kind::Field, name, window, nth);
}
const Shown* Editors::combo(std::string_view name, std::string_view window, std::size_t nth) {
  return nth_of(shown(), Shown::Kind::Combo, name, window, nth);
}
const Shown* Editors::check(std::string_view name, std::string_view window, std::size_t nth) {
  // Checkboxes are recorded as buttons, so they are looked up under that kind.
  return nth_of(shown(), Shown::Kind::Button, name, window, nth);
}
const Shown* Editors::button(std::string_view label, std::string_view window) {
  return shown().button(label, window);
}

std::vector<std::string> Editors::rows(std::string_view window) {
  std::vector<std::string> out;
  for (const Shown* s : shown().all(Shown::Kind::Entry, window)) out.push_back(s->text);
  return out;
}

// True means the label was found and clicked, not that the button did anything: a Save clicked
// while its window waits still returns true.
bool Editors::press(std::string_view label, std::string_view window) {
  if (!screen.click(label, window)) return false;
  screen.frame();
  return true;
}

bool Editors::row(std::string_view text, std::string_view window) {
  const Shown* s = shown().find(Shown::Kind::Entry, text, window);
  if (!s) return false;
  screen.click(s->centre());
  screen.frame();
  return true;
}

bool Editors::tick(std::string_view name, std::string_view window, std::size_t nth) {
  const Shown* s = check(name, window, nth);
  if (!s) return false;
  // Clicks 8 pixels in from the left edge, where the box is, rather than at the centre: an entry
  // starting at x 100 is clicked at 108.
  screen.click(ImVec2{s->min.x + 8, s->centre().y});
  screen.frame();
  return true;
}

bool Editors::choose(std::string_view name, std::string_view entry, std::string_view window, std::size_t nth) {
  const Shown* c = combo(name, window, nth);
  if (!c) return false;
  screen.click(c->centre());
  screen.frame();
  // The list's entries are drawn only once the combo is open, so they are looked up after the
  // click and its frame. If the entry is missing, the list stays open.
  const Shown* e = shown().find(Shown::Kind::Entry, entry, window);
  if (!e) return false;
  screen.click(e->centre());
  screen.frame();
  return true;
}

bool Editors::set_number(std::string_view name, std::string_view value, std::string_view window, std::size_t nth) {
  const Shown* f = field(name, window, nth);
  if (!f) return false;
  screen.type_number(f->centre(), value);
  return true;
}

bool Editors::set_text(std::string_view name, std::string_view value, std::string_view window) {
  const Shown* f = field(name, window);
  if (!f) return false;
  screen.click(f->centre());
  screen.type(value);
  screen.tap(engine::Key::Enter);
  return true;
}

std::vector<game_core::content_edit::ContentEdit> Editors::edits() {
  std::vector<game_core::content_edit::ContentEdit> out;
  // Other kinds of message are dropped. Messages are handed out once, so a second call returns
  // only what was sent since the first.
  for (const auto& m : screen.sent())
    if (const auto* c = m.get_if<protocol::ClientMsg::ContentEdit>()) out.push_back(c->edit);
  return out;
}

}  // namespace client::ui::testing
