/*
 * Draws the item editor window and turns a form's buttons into save and retire messages for the
 * session. Each frame item_editor_window first takes a waiting server answer, then lets an
 * unchanged form follow the catalogue, and only then draws the list beside the form. Clicking a
 * row or picking a new kind replaces the form in ItemEditorWindow; the field functions below edit
 * that form's `edited` record in place, and the shared button row compares it with `stored`. The
 * catalogue itself is only read here, so an accepted change shows in the list once the catalogue
 * carries it.
 */
#include "editor_plugin/item_editor.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "editor_plugin/monster_editor.hpp"
#include "editor_plugin/shop_editor.hpp"
#include "protocol/frame.hpp"

namespace editor_plugin::item_editor {

using game_core::effect::Effect;
using game_core::effect::Vital;
using game_core::item::Item;
using game_core::item::ItemKind;

namespace {

constexpr const char* kWindow = "item_editor";
// Bounds the loop over kind_name in the "New item" popup. It has to match the kinds new_item can
// make: nine named labels and the final else.
constexpr std::size_t kKinds = 10;

// Only the bytes A to Z change ('W', 87, becomes 'w', 119), so the bytes of multi-byte UTF-8
// letters pass through untouched.
std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// Searches the list in order. An id the list doesn't hold is shown in its short form, so a
// reference to a missing class or spell stays visible instead of turning blank.
template <class Id, class List>
std::string name_in(const List& list, const Id& id) {
  for (const auto& [entry_id, name] : list)
    if (entry_id == id) return name;
  return game_core::ids::short_form(id);
}

// A multi-line text edit of `rows` lines under the fixed id `id`.
int grow(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* s = static_cast<std::string*>(data->UserData);
    // Resizing can move the string's storage, so Buf must be pointed at the new data; otherwise
    // ImGui would go on writing into the old block.
    s->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = s->data();
  }
  return 0;
}

void multi_line(std::string_view id, std::string& value, int rows) {
  const std::string label = "##" + std::string(id);
  // ImGui treats the buffer as a C string and stops at the first NUL. Cutting the value there
  // keeps its size equal to the text that is shown.
  value.resize(std::strlen(value.c_str()));
  // The buffer size counts the terminating NUL, hence capacity() + 1. When typing needs more room,
  // ImGui calls grow, which reaches the string through the user data pointer.
  ImGui::InputTextMultiline(label.c_str(), value.data(), value.capacity() + 1,
                            {-FLT_MIN, ImGui::GetTextLineHeight() * static_cast<float>(rows) +
                                           ImGui::GetStyle().FramePadding.y * 2},
                            ImGuiInputTextFlags_CallbackResize, grow, &value);
  auto& r = engine::gui::recording();
  const std::size_t before = r.items.size();
  engine::gui::note_text(value, ImGui::GetColorU32(ImGuiCol_Text));
  // note_text may add nothing. Without this check the kind and name would be written over the
  // record of some earlier widget, or into an empty list.
  if (r.items.size() > before) {
    r.items.back().kind = engine::gui::Shown::Kind::Field;
    r.items.back().name = std::string(id);
  }
}

}  // namespace

// Gives the starting record for a kind label: "Spell scroll" becomes an item named "New spell
// scroll". The result is absent only for a scroll when no spell is known, since a scroll must name
// one. A label that matches no branch makes an appearance orb.
std::optional<Item> new_item(std::string_view label,
                             const std::vector<std::tuple<game_core::ids::SpellId, std::string>>& spells) {
  Item item;
  item.name = "New " + lower_ascii(label);
  if (label == "Weapon") {
    item.kind = ItemKind::Weapon{1, 1000, 0};
  } else if (label == "Armour") {
    item.kind = ItemKind::Armour{1, 0};
  } else if (label == "Helmet") {
    item.kind = ItemKind::Helmet{1, 0};
  } else if (label == "Shield") {
    item.kind = ItemKind::Shield{0, 0};
  } else if (label == "Consumable") {
    item.kind = ItemKind::Consumable{{Effect::Heals{Vital::HP, 10}}, 0};
  } else if (label == "Key") {
    item.kind = ItemKind::Key{false};
  } else if (label == "Currency") {
    item.kind = ItemKind::Currency{};
  } else if (label == "Spell scroll") {
    if (spells.empty()) return std::nullopt;
    item.kind = ItemKind::SpellScroll{std::get<0>(spells.front())};
  } else if (label == "Guild charter") {
    item.kind = ItemKind::GuildCharter{};
  } else {
    item.kind = ItemKind::AppearanceOrb{};
  }
  return item;
}

std::optional<engine::gui::UvRect> picture_cell(const ItemIcons& icons, std::uint16_t picture) {
  // A sheet with zero columns or rows is treated as having one, so atlas_cell never gets a zero
  // dimension.
  return engine::gui::atlas_cell(std::max(icons.columns, 1u), std::max(icons.rows, 1u), picture);
}

// Edits the stats in place through the reference that get returns. The widget ids are just the
// lower-cased stat names, so a caller that draws this twice in one window must push a different
// ImGui id around each call.
void stat_fields(game_core::stats::Stats& stats) {
  if (!content::begin_grid("stats")) return;
  for (auto stat : game_core::stats::kStats) {
    const std::string_view name = game_core::stats::name(stat);
    content::grid_label(name);
    content::number(lower_ascii(name), game_core::stats::get(stats, stat));
  }
  content::end_grid();
}

void defence_row(std::uint16_t& defence) {
  content::grid_label("Defence", "Points taken off every melee hit the wearer takes, down to 0.");
  content::number("defence", defence, 0, 1000);
}

// `unit` serves both the hover text and the suffix after the number, so it has to be a plural noun
// such as "swings" or "hits".
void durability_row(std::uint16_t& durability, std::string_view unit) {
  content::grid_label("Durability", fmt::format("{} it lasts before it breaks for good; 0 never wears", unit));
  content::number("durability", durability, 0, 65535, " " + std::string(unit));
}

// Shown only for weapons, armour and helmets whose durability isn't 0; other kinds leave the local
// at 0 and return early. A repair price already set is kept while the row is hidden. The
// durability field is drawn later in the frame, so a change there shows or hides this row on the
// next frame.
void repair_price_row(Item& item) {
  std::uint16_t durability = 0;
  if (const auto* w = item.kind.get_if<ItemKind::Weapon>()) {
    durability = w->durability;
  } else if (const auto* a = item.kind.get_if<ItemKind::Armour>()) {
    durability = a->durability;
  } else if (const auto* h = item.kind.get_if<ItemKind::Helmet>()) {
    durability = h->durability;
  }
  if (durability == 0) return;
  content::grid_label("Repair price",
                      "What repairs cost from: half of it × the share worn. Unticked, the price is used. Set it to "
                      "price a drop-only upgrade at 0 (no shop buys it) and still charge for repairs, or to 0 to "
                      "repair free on purpose.");
  bool own = item.repair_price.has_value();
  if (content::check("own", "own", own)) {
    // Ticking starts from the current price, after which the two are independent: with a price of
    // 50, ticking stores 50, and lowering the price to 0 afterwards still leaves repairs based on
    // 50.
    if (own)
      item.repair_price = item.price;
    else
      item.repair_price.reset();
  }
  if (item.repair_price) {
    ImGui::SameLine();
    content::number("repair price", *item.repair_price);
  }
}

void class_choice(std::optional<game_core::ids::ClassId>& class_id, const ItemCatalogue& catalogue) {
  content::grid_label("Needs class");
  const std::string shown = class_id ? name_in(catalogue.classes, *class_id) : std::string("Any");
  // "Any" takes position 0, so every class sits one place later than in the catalogue: choosing
  // position 3 picks classes[2].
  std::vector<std::string> names{"Any"};
  for (const auto& [id, name] : catalogue.classes) names.push_back(name);
  if (auto chosen = content::choice("needs class", shown, names)) {
    if (*chosen == 0)
      class_id.reset();
    else
      class_id = std::get<0>(catalogue.classes[*chosen - 1]);
  }
}

// Each row copies its effect into locals, lets the widgets change them and rebuilds the effect,
// because healing and harming are separate alternatives. Switching the kind thus keeps the rest:
// Heals HP 10 becomes Harms HP 10.
void effect_rows(std::vector<Effect>& effects) {
  static const std::vector<std::string> kinds{"Heals", "Harms"};
  static const std::vector<std::string> vitals{std::string(game_core::effect::name(Vital::HP)),
                                               std::string(game_core::effect::name(Vital::MP))};
  std::optional<std::size_t> removed;
  for (std::size_t i = 0; i < effects.size(); ++i) {
    // All rows use the same widget ids; the slot, numbered by the row's index, tells them apart.
    engine::gui::SlotId slot{static_cast<int>(i)};
    Effect& effect = effects[i];
    Vital vital = effect.vital();
    std::uint32_t amount = effect.amount();
    bool heals = effect.is<Effect::Heals>();
    if (auto k = content::choice("effect kind", effect.label(), kinds, 70)) heals = *k == 0;
    ImGui::SameLine();
    if (auto v = content::choice("effect vital", game_core::effect::name(vital), vitals, 50))
      vital = *v == 0 ? Vital::HP : Vital::MP;
    ImGui::SameLine();
    content::number("amount", amount, 0, std::numeric_limits<std::uint32_t>::max(), {}, 80);
    ImGui::SameLine();
    if (engine::gui::button("Remove")) removed = i;
    if (heals)
      effect = Effect::Heals{vital, amount};
    else
      effect = Effect::Harms{vital, amount};
  }
  // Erasing waits until the loop is done. Inside it, the erase would shift the later rows and
  // invalidate the `effect` reference that is still assigned after the button.
  if (removed) effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(*removed));
  if (engine::gui::button("Add an effect")) effects.push_back(Effect::Heals{Vital::HP, 10});
}

// Edits the fields of whichever alternative the item holds and never switches to another, so an
// item's kind is fixed when it is made. Currency and guild charters have no branch and add no
// rows.
void kind_fields(ItemKind& kind, const ItemCatalogue& catalogue) {
  if (auto* w = kind.get_if<ItemKind::Weapon>()) {
    content::grid_label("Damage");
    content::number("damage", w->damage);
    content::grid_label("Swing every");
    content::number("swing every", w->swing_ms, 100, 10000, " ms");
    durability_row(w->durability, "swings");
  } else if (auto* a = kind.get_if<ItemKind::Armour>()) {
    defence_row(a->defence);
    durability_row(a->durability, "hits");
  } else if (auto* h = kind.get_if<ItemKind::Helmet>()) {
    defence_row(h->defence);
    durability_row(h->durability, "hits");
  } else if (auto* s = kind.get_if<ItemKind::Shield>()) {
    defence_row(s->defence);
    content::grid_label("Block chance",
                        "Chance of blocking a melee hit outright, up to the cap in combat.ron (ADR 0025). Shields "
                        "never wear.");
    content::number("block chance", s->block_chance, 0, 100, "%");
  } else if (auto* c = kind.get_if<ItemKind::Consumable>()) {
    content::grid_label("Effects");
    effect_rows(c->effects);
    content::grid_label("Experience");
    content::number("experience", c->experience);
  } else if (auto* k = kind.get_if<ItemKind::Key>()) {
    content::grid_label("Used up in the lock");
    content::check("used up", "", k->used_up);
  } else if (auto* scroll = kind.get_if<ItemKind::SpellScroll>()) {
    content::grid_label("Teaches");
    // The names are in catalogue order, so the chosen position indexes catalogue.spells directly.
    std::vector<std::string> names;
    for (const auto& [id, name] : catalogue.spells) names.push_back(name);
    if (auto chosen = content::choice("teaches", name_in(catalogue.spells, scroll->spell), names))
      scroll->spell = std::get<0>(catalogue.spells[*chosen]);
  } else if (auto* orb = kind.get_if<ItemKind::AppearanceOrb>()) {
    content::grid_label("Looks offered");
    std::optional<std::size_t> removed;
    for (std::size_t i = 0; i < orb->looks.size(); ++i) {
      engine::gui::SlotId slot{static_cast<int>(i)};
      content::number("look", orb->looks[i], 0, 65535, {}, 80);
      ImGui::SameLine();
      if (engine::gui::button("Remove")) removed = i;
    }
    // Removed after the loop, as in effect_rows, so that the indices stay valid while the rows are
    // drawn.
    if (removed) orb->looks.erase(orb->looks.begin() + static_cast<std::ptrdiff_t>(*removed));
    if (engine::gui::button("Add a look")) orb->looks.push_back(0);
  }
}

void item_fields(Item& item, const ItemCatalogue& catalogue, const ItemIcons* icons) {
  if (content::begin_grid("item")) {
    content::grid_label("Name");
    // The field accepts more than one frame can carry. A record that is too large is turned down
    // at Save by too_large, with a status line, and the typed text stays.
    engine::gui::text_edit("name", item.name, content::edit_look(-1, 2 * protocol::kFrameLimit));
    content::grid_label("Description");
    multi_line("description", item.description, 2);
    content::grid_label("Picture");
    content::number("picture", item.picture, 0, 65535, {}, 80);
    if (icons) {
      if (auto cell = picture_cell(*icons, item.picture)) {
        ImGui::SameLine();
        engine::gui::image(icons->texture, {32, 32}, *cell);
        content::note_image("picture preview");
      }
    }
    content::grid_label("Price");
    content::number("price", item.price);
    repair_price_row(item);
    kind_fields(item.kind, catalogue);
    content::grid_label("Needs level");
    content::number("needs level", item.needs.level);
    class_choice(item.needs.class_id, catalogue);
    content::grid_label("Staff only");
    content::check("staff only", "", item.needs.staff_only);
    content::end_grid();
  }
  ImGui::Dummy({0, 4});
  if (ImGui::BeginTable("##stat columns", 2, ImGuiTableFlags_SizingStretchSame)) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    content::strong("Needs stats");
    // Both columns call stat_fields with identical widget ids. The pushed ids "needs" and "adds"
    // keep a drag in one column from acting on the other.
    ImGui::PushID("needs");
    stat_fields(item.needs.stats);
    ImGui::PopID();
    ImGui::TableSetColumnIndex(1);
    content::strong("Adds while worn");
    ImGui::PushID("adds");
    stat_fields(item.adds);
    ImGui::PopID();
    ImGui::EndTable();
  }
}

void item_list(ItemEditorWindow& window, const ItemCatalogue& catalogue) {
  content::list_head(window.filter, window.show_retired);
  if (catalogue.may_edit) {
    if (engine::gui::button("New item ▾")) ImGui::OpenPopup("new item");
    if (ImGui::BeginPopup("new item")) {
      engine::gui::shadow();
      for (std::size_t k = 0; k < kKinds; ++k) {
        const std::string_view label = game_core::item::kind_name(k);
        auto item = new_item(label, catalogue.spells);
        // Leaves "Spell scroll" out of the menu while the catalogue has no spells.
        if (!item) continue;
        if (engine::gui::button(label)) {
          // Replaces whatever form was open, unsaved edits included. The new form gets its own
          // serial, so a late answer to the earlier form's request can't alter it.
          window.open_form(std::move(*item), std::nullopt, 0);
          ImGui::CloseCurrentPopup();
        }
      }
      ImGui::EndPopup();
    }
  }
  std::vector<content::Row> rows;
  // listed filters and sorts the rows, so a row's place on screen says nothing about its item.
  // Each row carries its position in `ids` instead: the third item keeps index 2 even when sorted
  // to the top. ids.size() is read before the push, which makes it the index of the pointer added
  // next.
  std::vector<const game_core::ids::ItemId*> ids;
  rows.reserve(catalogue.items.size());
  ids.reserve(catalogue.items.size());
  for (const auto& [id, entry] : catalogue.items) {
    const Item& item = entry.first;
    rows.push_back({item.name, item.retired, window.form && window.form->id == id, std::string(item.kind.name()),
                    ids.size()});
    ids.push_back(&id);
  }
  if (auto clicked = content::list_rows(content::listed(std::move(rows), window.filter, window.show_retired))) {
    const auto& id = *ids[*clicked];
    const auto& [item, revision] = catalogue.items.at(id);
    // The catalogue's revision becomes the form's base revision, which a later save or retirement
    // sends along.
    window.open_form(item, id, revision);
  }
}

void form_panel(ItemEditorWindow& window, const ItemCatalogue& catalogue, const ItemIcons* icons, bool busy,
                engine::MessageWriter<SaveContent>& saves) {
  if (!window.form) {
    engine::gui::text("Choose an item, or make a new one.");
    return;
  }
  Form& form = *window.form;
  const std::string_view kind = form.edited.kind.name();
  content::weak(form.id ? fmt::format("{} · {} · revision {}", kind, game_core::ids::short_form(*form.id),
                                      form.base_revision)
                        : fmt::format("{} · new, not saved yet", kind));
  // Reads `stored`, so the notice reflects the last loaded or accepted state.
  if (form.stored.retired) engine::gui::text("Retired: not sold or dropped.", {content::kRetiredColour});
  content::begin_fields();
  item_fields(form.edited, catalogue, icons);
  content::end_fields();
  // Runs after the fields, so the buttons already see this frame's typing when they compare
  // `edited` with `stored`. For a new item the save carries no id and base revision 0.
  content::form_buttons<Item, game_core::ids::ItemId>(
      window, content::ContentKind::Item, catalogue.may_edit, busy,
      "Retired items stay in players' bags but aren't sold or dropped. Save or revert first.", true,
      [](const Form& f) { return SaveContent{SaveContent::Item{f.id, f.base_revision, f.edited}}; },
      [&](SaveContent save) { saves.write(std::move(save)); });
}

engine::Outcome item_editor_window(engine::OptRes<engine::gui::GuiContexts> contexts,
                                   engine::OptRes<ItemCatalogue> catalogue, engine::OptRes<ItemIcons> icons,
                                   engine::Res<tools::Editor> editor, engine::ResMut<ItemEditorWindow> window,
                                   engine::ResMut<ContentReply> reply, engine::MessageWriter<SaveContent> saves,
                                   engine::OptRes<monster_editor::MonsterEditorWindow> monster_window,
                                   engine::OptRes<shop_editor::ShopEditorWindow> shop_window) {
  if (!catalogue) return engine::ok();  // its state, a wait included, stays as it is
  // A Saved answer for another kind is left in place for the editor of that kind.
  if (!std::holds_alternative<ContentReply::Nothing>(reply->value))
    content::take_answer(window.get(), content::ContentKind::Item, reply.get());
  // Runs before the checks for a GUI context and an open window, so a closed window still ends its
  // wait and stays current. If a save based on revision 4 is accepted as 5, a catalogue still at 4
  // is ignored as superseded; a later 6 reloads the form if it is unchanged.
  content::follow(window.get(), catalogue->items);
  if (!contexts || !contexts->primary()) return engine::fail("no primary GUI context");
  if (!editor->open || !window->open) return engine::ok();
  // take_answer gives a refusal to the first waiting window that sees it. With two requests out,
  // one editor could take the other's refusal, so a wait in any of the three blocks sending here.
  const bool busy = window->waiting || content::waits(monster_window.get()) ||
                    content::waits(shop_window.get());
  ImGui::SetNextWindowSize({560, 540}, ImGuiCond_FirstUseEver);
  // The window's close control clears this copy, and the state is written back only when it was
  // closed.
  bool open = window->open;
  if (engine::gui::begin_window("Item Editor", kWindow, &open)) {
    content::columns(
        kWindow, 180, [&] { item_list(window.get(), *catalogue); },
        [&] { form_panel(window.get(), *catalogue, icons.get(), busy, saves); });
  }
  // ImGui needs End after every Begin, even when the window is collapsed and its contents are
  // skipped, so this stays outside the if.
  ImGui::End();
  if (!open) window->open = false;
  return engine::ok();
}

}  // namespace editor_plugin::item_editor
