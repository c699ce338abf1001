// The brush pickers: the rows under the brush line that set the current brush's parameters.

#include <imgui.h>
#include <imgui_stdlib.h>

#include <fmt/format.h>

#include "editor_plugin/tools.hpp"
#include "editor_plugin/tools_gui.hpp"
#include "engine/gui.hpp"
#include "game_core/attribute.hpp"

namespace editor_plugin::tools {

namespace gui = engine::gui;
using gui_rows::weak;

namespace {

// The button that adds a slot and the hint below it both read this limit: with 29 slots the button
// still works, with 30 it is disabled.
constexpr std::size_t kMaxSlots = 30;
constexpr std::string_view kOnceHelp = "Each step on the tile applies it once (ADR 0011).";

// A combo over a choice list for an optional id: its name, else its short form, else the
// placeholder.
template <class List, class Id>
void choose(const char* id, std::optional<Id>& field, const List* list, std::string_view placeholder) {
  // These are views into the names held by the list, so the loop must bind each entry by
  // reference; a copied entry would leave its view dangling before the combo is drawn.
  std::vector<std::string_view> names;
  std::optional<std::size_t> selected;
  std::string shown(placeholder);
  // Stays on show when the list is null or does not hold the id, so a set field never looks like
  // an unset one.
  if (field) shown = field->short_form();
  if (list)
    for (const auto& entry : *list) {
      // The first match wins if an id occurs twice.
      if (field && !selected && std::get<0>(entry) == *field) {
        // Read before this entry's name is appended, so it is the entry's own index: for the third
        // entry, names holds two and selected becomes 2.
        selected = names.size();
        shown = std::get<1>(entry);
      }
      names.emplace_back(std::get<1>(entry));
    }
  // The index into names is also the index into the list, since each entry adds exactly one name.
  // A null list leaves names empty, with nothing to pick, and without a pick the field keeps its
  // value.
  if (auto chosen = gui::combo(id, shown, names, selected, 160)) field = std::get<0>((*list)[*chosen]);
}

}  // namespace

// Edits map and arrival in place. With maps null the combo has no entries, but the arrival can
// still be set.
void warp_target(std::optional<game_core::ids::MapId>& map, TilePos& arrival, const MapChoices* maps) {
  gui::text("Warp to");
  ImGui::SameLine();
  choose("warp-map", map, maps ? &maps->maps : nullptr, "(choose a map)");
  // The arrival's x and y stay together, after the map when they fit, else on the next line.
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // Measures both labelled fields and the gap between them as one block, so x is not left at the
  // end of a line with y wrapped below it.
  gui_rows::same_line_if_fits(gui_rows::labelled_drag_width("x") + spacing + gui_rows::labelled_drag_width("y"));
  gui::text("x");
  ImGui::SameLine();
  // Takes the whole 16-bit range; the size of the chosen map is not consulted here.
  gui_rows::drag<std::uint16_t>("##warp-x", arrival.x, 0, 65535);
  ImGui::SameLine();
  gui::text("y");
  ImGui::SameLine();
  gui_rows::drag<std::uint16_t>("##warp-y", arrival.y, 0, 65535);
  weak("Save checks that the arrival tile is on that map and open.");
}

// Heal edits vital and amount; any other brush gets the trap row and edits damage. The values of
// the row not shown are left alone, so they survive a change of brush.
void tile_effect(Brush brush, game_core::effect::Vital& vital, std::uint32_t& amount, std::uint32_t& damage) {
  using game_core::effect::Vital;
  if (brush == Brush::Heal) {
    gui::text("Gives");
    ImGui::SameLine();
    if (gui_rows::choice("HP", vital == Vital::HP)) vital = Vital::HP;
    ImGui::SameLine();
    if (gui_rows::choice("MP", vital == Vital::MP)) vital = Vital::MP;
    ImGui::SameLine();
    gui_rows::drag<std::uint32_t>("##heal-amount", amount, 1, UINT32_MAX);
  } else {
    gui::text("Takes HP");
    ImGui::SameLine();
    gui_rows::drag<std::uint32_t>("##trap-damage", damage, 1, UINT32_MAX);
  }
  weak(kOnceHelp);
}

void item_picker(std::optional<game_core::ids::ItemId>& item, std::uint32_t& count, const ItemChoices* items) {
  gui::text("Place");
  ImGui::SameLine();
  choose("item", item, items ? &items->items : nullptr, "(choose an item)");
  // Remains false with no item, no list or an id the list lacks, and count then falls back to 1.
  // The lookup comes after the combo, so an item picked in this frame is judged at once.
  bool stacks = false;
  if (item && items)
    for (const auto& [id, name, stacking] : items->items)
      if (id == *item) {
        stacks = stacking;
        break;
      }
  if (stacks) {
    ImGui::SameLine();
    gui_rows::drag<std::uint32_t>("##item-count", count, 1, UINT32_MAX);
  } else {
    // The earlier count is lost: going from a stack of 20 to a non-stacking item and back starts
    // again at 1.
    count = 1;  // a non-stacking item is always placed as one
  }
  weak("Taken items come back once the map has been empty for 5 minutes (ADR 0012).");
}

// Offers the same list as the item picker, without narrowing it to keys.
void key_picker(std::optional<game_core::ids::ItemId>& item, const ItemChoices* items) {
  gui::text("Opened by");
  ImGui::SameLine();
  choose("key", item, items ? &items->items : nullptr, "(choose a key)");
  weak("The door lets only the player who unlocked it through, for 5 seconds.");
}

void shop_picker(std::optional<game_core::ids::ShopId>& shop, const ShopChoices* shops) {
  gui::text("Opens");
  ImGui::SameLine();
  choose("shop", shop, shops ? &shops->shops : nullptr, "(choose a shop)");
  weak("Stepping on the tile opens the shop. Shops are edited as files in content/shops/ for now.");
}

void sign_rows(std::string& text) {
  gui::text("The sign says:");
  // A width of -FLT_MIN makes ImGui stretch the box to the right edge.
  ImGui::InputTextMultiline("##sign-text", &text, {-FLT_MIN, ImGui::GetTextLineHeight() * 3 + 8});
  // The rectangle calls refer to the last item drawn, so this must directly follow the text box.
  // The note may be null, hence the test before naming it.
  if (auto* s = gui_rows::note(gui::Shown::Kind::Field, text, ImGui::GetColorU32(ImGuiCol_Text),
                               ImGui::GetItemRectMin(), ImGui::GetItemRectMax()))
    s->name = "sign-text";
  // A problem takes the place of the character count; the text itself is neither cut nor reset.
  if (const auto problem = game_core::attribute::sign_text_problem(text))
    gui::text(*problem, {.colour = IM_COL32(230, 120, 90, 255), .wrap = true});
  else
    weak(fmt::format("{} of {} characters. Put it on the signpost's post.", gui::count_chars(text),
                     game_core::attribute::kMaxSignChars));
}

// The map is only read here. Each click writes an EditorEdit message, so the rows drawn in this
// frame still show the slots as they were.
void monster_list(std::optional<game_core::ids::NpcId>& kind, std::uint32_t& stroke, const NpcChoices* npcs,
                  const game_core::map::Map& map, engine::MessageWriter<EditorEdit>& edits) {
  using game_core::map_edit::MapEdit;
  const auto* list = npcs ? &npcs->npcs : nullptr;
  gui::text("Place");
  ImGui::SameLine();
  choose("monster-kind", kind, list, "(choose a kind)");
  if (kind) {
    gui_rows::same_line_if_fits(gui_rows::button_width("Add one anywhere"));
    if (gui::button("Add one anywhere", {.enabled = map.monster_slots.size() < kMaxSlots, .tip = {}})) {
      // Raised before the edit is written, so one click does not share its stroke number with the
      // click before it.
      ++stroke;
      // The empty tile means the monster has no fixed spawn tile; the rows below show such a slot
      // as "anywhere".
      edits.write(EditorEdit{EditorEdit::Map{MapEdit::AddMonsterSlot{*kind, std::nullopt}}});
    }
  }
  weak(fmt::format("Click a tile to make it a monster's spawn tile. {} of {} monsters on this map.",
                   map.monster_slots.size(), kMaxSlots));
  for (std::size_t i = 0; i < map.monster_slots.size(); ++i) {
    const auto& slot = map.monster_slots[i];
    // Fallback for a kind that is not in the list, or when there is no list.
    std::string name = slot.npc.short_form();
    if (list)
      for (const auto& [id, n] : *list)
        if (id == slot.npc) {
          name = n;
          break;
        }
    const std::string where = slot.tile ? fmt::format("at ({}, {})", slot.tile->x, slot.tile->y) : "anywhere";
    gui::text(name + " " + where, {.wrap = true});
    gui_rows::same_line_if_fits(gui_rows::button_width("Remove"));
    // Every row has the same label, so the slot index tells the buttons apart.
    if (gui::button(int(i), "Remove", {.small = true, .tip = {}})) {
      ++stroke;
      // Names the slot by its position, which picks out one even when several slots hold the same
      // kind.
      edits.write(EditorEdit{EditorEdit::Map{MapEdit::RemoveMonsterSlot{i}}});
    }
  }
}

}  // namespace editor_plugin::tools
