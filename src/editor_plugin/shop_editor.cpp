#include "editor_plugin/shop_editor.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "editor_plugin/monster_editor.hpp"
#include "protocol/frame.hpp"

namespace editor_plugin::shop_editor {

using game_core::ids::ItemId;
using game_core::shop::Shop;
using game_core::shop::ShopEntry;

namespace {

constexpr const char* kWindow = "shop_editor";

// When this is true, both `default_currency` and `default_sale_item` return an item, which is what
// lets `entry_rows` dereference them unchecked.
bool any_offered(const std::vector<ShopItem>& items) {
  return std::any_of(items.begin(), items.end(), [](const ShopItem& i) { return !i.retired; });
}

}  // namespace

// Two passes, so that list order decides only between items of the same sort. With Sword (does not
// stack) before Coin (stacks) the result is Coin; with Sword alone it is Sword.
std::optional<ItemId> default_currency(const std::vector<ShopItem>& items) {
  for (const ShopItem& i : items)
    if (!i.retired && i.stacks) return i.id;
  for (const ShopItem& i : items)
    if (!i.retired) return i.id;
  return std::nullopt;
}

std::optional<ItemId> default_sale_item(const std::vector<ShopItem>& items) {
  for (const ShopItem& i : items)
    if (!i.retired && !i.stacks) return i.id;
  // With nothing but stacking items on offer, goods and currency come out as the same item.
  return default_currency(items);
}

std::optional<Shop> new_shop(const std::vector<ShopItem>& items) {
  auto currency = default_currency(items);
  // A shop must name the item it pays in, so without one to offer there is no record to start
  // from.
  if (!currency) return std::nullopt;
  Shop shop;
  shop.name = "New shop";
  shop.buys_at = 50;
  shop.pays_in = *currency;
  return shop;
}

void item_choice(std::string_view id, ItemId& chosen, const std::vector<ShopItem>& items) {
  // The search for the name covers retired items too, so a shop that already uses one shows its
  // name rather than a bare ID. The short form remains only for an ID that is not in the list.
  std::string shown = game_core::ids::short_form(chosen);
  for (const ShopItem& i : items) {
    if (i.id == chosen) {
      shown = i.name;
      break;
    }
  }
  // `names` and `offered` grow together and leave out retired items, so the chosen index belongs
  // to `offered` and not to `items`. With A, a retired B and C, index 1 means C.
  std::vector<std::string> names;
  std::vector<ItemId> offered;
  for (const ShopItem& i : items) {
    if (i.retired) continue;
    names.push_back(i.name);
    offered.push_back(i.id);
  }
  if (auto c = content::choice(id, shown, names, 150)) chosen = offered[*c];
}

void shop_fields(Shop& shop, const std::vector<ShopItem>& items) {
  // `end_grid` is skipped when the grid did not begin.
  if (!content::begin_grid("shop")) return;
  content::grid_label("Name");
  engine::gui::text_edit("name", shop.name, content::edit_look(-1, 2 * protocol::kFrameLimit));
  content::grid_label("Buys at");
  // A percentage from 0 to 100, where 0 means the shop buys nothing, as the note beside it then
  // says.
  content::number("buys at", shop.buys_at, 0, 100, " %", 80);
  ImGui::SameLine();
  content::weak(shop.buys_at != 0 ? "of an item's price" : "buys nothing");
  content::grid_label("Pays in");
  item_choice("pays in", shop.pays_in, items);
  content::end_grid();
}

// Edits the entries in place. Clicks are only noted during the loop, because moving or erasing
// entries there would shift the rows still to be drawn and invalidate the `entry` reference.
void entry_rows(std::vector<ShopEntry>& entries, const std::vector<ShopItem>& items) {
  std::optional<std::size_t> up, down, removed;
  const std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The rows repeat the same widget names, so each needs an ID scope of its own.
    engine::gui::SlotId slot{static_cast<int>(i)};
    ShopEntry& entry = entries[i];
    content::number("count", entry.count, 1, most, {}, 60);
    ImGui::SameLine();
    item_choice("sells", entry.item, items);
    ImGui::SameLine();
    engine::gui::text("for");
    ImGui::SameLine();
    content::number("price", entry.price, 1, most, {}, 60);
    ImGui::SameLine();
    item_choice("costs", entry.currency, items);
    ImGui::SameLine();
    if (engine::gui::button("Up", content::enabled(i > 0))) up = i;
    ImGui::SameLine();
    if (engine::gui::button("Down", content::enabled(i + 1 < entries.size()))) down = i;
    ImGui::SameLine();
    if (engine::gui::button("Remove", content::small())) removed = i;
  }
  // No range check is needed here: Up is enabled only from the second row on, and Down only before
  // the last. Down on row 1 of three swaps rows 1 and 2.
  if (up) std::swap(entries[*up - 1], entries[*up]);
  if (down) std::swap(entries[*down], entries[*down + 1]);
  if (removed) entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(*removed));
  // Tested after the removal, so taking one out of 30 brings the button back in the same pass. The
  // button is drawn only if the earlier conditions hold, which also guards the two dereferences
  // below it.
  if (entries.size() < kMaxEntries && any_offered(items) && engine::gui::button("Add an entry", content::small()))
    entries.push_back({*default_sale_item(items), 1, *default_currency(items), 1});
}

void shop_list(ShopEditorWindow& window, const ShopCatalogue& catalogue) {
  content::list_head(window.filter, window.show_retired);
  if (catalogue.may_edit) {
    // The button appears only when a record can be made. The new form has no ID and revision 0,
    // which marks it as not yet stored.
    if (auto shop = new_shop(catalogue.items); shop && engine::gui::button("New shop"))
      window.open_form(std::move(*shop), std::nullopt, 0);
  }
  std::vector<content::Row> rows;
  // Each row carries its position in `ids`, so a click still finds its shop after `listed` has
  // filtered the rows. The pointers refer to keys of the catalogue's map, which is not changed
  // here.
  std::vector<const game_core::ids::ShopId*> ids;
  rows.reserve(catalogue.shops.size());
  for (const auto& [id, entry] : catalogue.shops) {
    const Shop& shop = entry.first;
    rows.push_back({shop.name, shop.retired, window.form && window.form->id == id,
                    fmt::format("{} for sale", shop.entries.size()), ids.size()});
    ids.push_back(&id);
  }
  if (auto clicked = content::list_rows(content::listed(std::move(rows), window.filter, window.show_retired))) {
    const auto& id = *ids[*clicked];
    const auto& [shop, revision] = catalogue.shops.at(id);
    window.open_form(shop, id, revision);
  }
}

void form_panel(ShopEditorWindow& window, const ShopCatalogue& catalogue, bool busy,
                engine::MessageWriter<item_editor::SaveContent>& saves) {
  using item_editor::SaveContent;
  if (!window.form) {
    engine::gui::text("Choose a shop, or make a new one.");
    return;
  }
  Form& form = *window.form;
  content::weak(form.id ? fmt::format("{} · revision {}", game_core::ids::short_form(*form.id), form.base_revision)
                        : std::string("new, not saved yet"));
  // Looks at the stored record, not the edited copy, so the notice tells the shop's saved state.
  if (form.stored.retired) engine::gui::text("Retired: closed to players.", {content::kRetiredColour});
  content::begin_fields();
  shop_fields(form.edited, catalogue.items);
  ImGui::Dummy({0, 4});
  content::strong(fmt::format("For sale ({} of at most {})", form.edited.entries.size(), kMaxEntries));
  entry_rows(form.edited.entries, catalogue.items);
  content::end_fields();
  // The first callback builds the save from the form: the ID is empty for a new shop, and the base
  // revision tells which version the edits were made on. The second one writes it out.
  content::form_buttons<Shop, game_core::ids::ShopId>(
      window, content::ContentKind::Shop, catalogue.may_edit, busy,
      "A retired shop closes at once and stays closed. Save or revert first.", false,
      [](const Form& f) { return SaveContent{SaveContent::Shop{f.id, f.base_revision, f.edited}}; },
      [&](SaveContent save) { saves.write(std::move(save)); });
}

engine::Outcome shop_editor_window(engine::OptRes<engine::gui::GuiContexts> contexts,
                                   engine::OptRes<ShopCatalogue> catalogue, engine::Res<tools::Editor> editor,
                                   engine::ResMut<ShopEditorWindow> window,
                                   engine::ResMut<item_editor::ContentReply> reply,
                                   engine::MessageWriter<item_editor::SaveContent> saves,
                                   engine::OptRes<item_editor::ItemEditorWindow> item_window,
                                   engine::OptRes<monster_editor::MonsterEditorWindow> monster_window) {
  using item_editor::ContentReply;
  if (!catalogue) return engine::ok();  // its state, a wait included, stays as it is
  if (!std::holds_alternative<ContentReply::Nothing>(reply->value))
    content::take_answer(window.get(), content::ContentKind::Shop, reply.get());
  content::follow(window.get(), catalogue->shops);
  if (!contexts || !contexts->primary()) return engine::fail("no primary GUI context");
  if (!editor->open || !window->open) return engine::ok();
  const bool busy = window->waiting || content::waits(item_window.get()) ||
                    content::waits(monster_window.get());
  ImGui::SetNextWindowSize({600, 480}, ImGuiCond_FirstUseEver);
  bool open = window->open;
  if (engine::gui::begin_window("Shop Editor", kWindow, &open)) {
    content::columns(
        kWindow, 170, [&] { shop_list(window.get(), *catalogue); },
        [&] { form_panel(window.get(), *catalogue, busy, saves); });
  }
  ImGui::End();
  if (!open) window->open = false;
  return engine::ok();
}

}  // namespace editor_plugin::shop_editor
