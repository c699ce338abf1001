// Slot buttons, item and spell descriptions, and the windows of what the player carries, wears,
// is and casts: inventory, equipment, character stats, hotbar and spell book.

#include "client/ui/items.hpp"

#include <imgui_internal.h>

#include <fmt/format.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>

#include "client/session/network.hpp"
#include "client/session/session.hpp"
#include "client/shell/keys.hpp"
#include "client/ui/ui.hpp"
#include "engine/gui.hpp"
#include "game_core/stats.hpp"

namespace client::ui {

namespace gui = engine::gui;
using dragging::Carried;
using dragging::DragOutcome;
using dragging::DropTarget;
using protocol::ClientMsg;

namespace {

constexpr ImU32 kWhite = IM_COL32(255, 255, 255, 255);

// Paints `s` in `font` at `size` with its top left at `at`, and records it.
void paint(ImDrawList* list, ImFont* font, float size, ImVec2 at, const std::string& s, ImU32 colour) {
  // Measured for the record alone. Text added to a draw list moves no cursor and takes no space in
  // the layout, so the caller has to supply the position.
  const ImVec2 ext = font->CalcTextSizeA(size, FLT_MAX, 0, s.c_str());
  list->AddText(font, size, at, colour, s.c_str());
  gui::note(gui::Shown::Kind::Text, s, colour, at, {at.x + ext.x, at.y + ext.y});
}

// The size of the text without wrapping: FLT_MAX sets no width limit and 0 turns wrapping off.
ImVec2 text_size(ImFont* font, float size, const std::string& s) { return font->CalcTextSizeA(size, FLT_MAX, 0, s.c_str()); }

// A right-click menu of entries; gives the index of the chosen one.
std::optional<std::size_t> menu(bool open, std::initializer_list<std::string_view> entries) {
  // The flag is true just in the frame of the right click; after that ImGui keeps the popup open.
  // Callers must therefore call this in each frame, with the same id scope around it, or the menu
  // disappears. Slots share this popup name and are told apart by that scope.
  if (open) ImGui::OpenPopup("slot-menu");
  std::optional<std::size_t> chosen;
  if (ImGui::BeginPopup("slot-menu")) {
    gui::shadow();
    std::size_t i = 0;
    for (std::string_view e : entries) {
      // Set in the one frame in which an entry is clicked, so a caller acts once for a choice.
      if (gui::selectable(int(i), e, false)) chosen = i;
      ++i;
    }
    // EndPopup belongs to a BeginPopup that returned true, so it stays inside the branch.
    ImGui::EndPopup();
  }
  return chosen;
}

}  // namespace

// Lays out slots row by row and calls draw once for each index, inside that slot's id scope and
// with the tight spacing in force. A return inside draw ends that slot, not the grid. per_row must
// not be 0, as it is used as a divisor.
void slot_grid(std::size_t count, std::size_t per_row, const std::function<void(std::size_t)>& draw) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {2, 2});
  // Slots from kMaxSlots on are not drawn, however long the list is.
  for (std::size_t i = 0; i < std::min(count, kMaxSlots); ++i) {
    // With 7 in a row, indices 0, 7 and 14 skip SameLine and so start a new line.
    if (i % per_row != 0) ImGui::SameLine();
    // Lives until the end of the pass, so the popup and the widgets made by draw get ids of their
    // own for each slot.
    gui::SlotId id{int(i)};
    draw(i);
  }
  ImGui::PopStyleVar();
}

// Draws one slot and reports what the mouse did to it. Nothing is sent or changed here; the caller
// reads the response and decides. The slot number serves as the widget id and must be unique
// within the surrounding id scope.
SlotResponse picture_slot(int slot, ImTextureID items, std::optional<std::uint16_t> picture, std::string_view label,
                          std::uint32_t count, const SlotLook& look) {
  SlotResponse r;
  std::optional<gui::UvRect> uv;
  if (picture) uv = gui::atlas_cell(7, 87, *picture);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {look.padding, look.padding});
  if (uv) {
    r.clicked = gui::image_button(slot, items, {32, 32}, *uv);
  } else {
    // Empty, or a picture outside the sheet: a plain frame at least 40 by 40.
    const float side = std::max(40.0f, 32 + 2 * look.padding);
    gui::SlotId id(slot);
    r.clicked = ImGui::Button("##slot", {side, side});
  }
  ImGui::PopStyleVar();
  // From here to the drop check the calls ask about the last item, which is the button. Another
  // widget placed between would take the answers for itself.
  r.min = ImGui::GetItemRectMin();
  r.max = ImGui::GetItemRectMax();
  // The double-click test covers the whole window system, so the hover test ties it to this slot.
  r.double_clicked = ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
  r.right_clicked = ImGui::IsItemClicked(ImGuiMouseButton_Right);
  if (look.offers) dragging::offer(*look.offers);
  // Without the target flag the response's drop stays empty, so callers can test it in either
  // case.
  if (look.target) r.dropped = dragging::dropped_on_item();
  gui::note(gui::Shown::Kind::Button, label, ImGui::GetColorU32(ImGuiCol_Text), r.min, r.max);
  if (!look.hover.empty()) gui::tip(look.hover);
  // A count of 0 or 1 is not written, which lets callers without a count pass 0.
  if (count >= 2) {
    const std::string n = std::to_string(count);
    ImFont* font = gui::fonts().count;
    const ImVec2 ext = text_size(font, 11, n);
    // Right-aligned, 3 points from the right edge and 2 from the bottom, so longer numbers grow to
    // the left. Painted after the button in order to lie on top of it.
    paint(ImGui::GetWindowDrawList(), font, 11, {r.max.x - 3 - ext.x, r.max.y - 2 - ext.y}, n, kWhite);
  }
  return r;
}

// Maps an item to a picture slot. A null item gives the plain frame with an empty label and no
// count.
SlotResponse slot_button(int slot, ImTextureID items, const protocol::ItemView* item, const SlotLook& look) {
  if (!item) return picture_slot(slot, items, std::nullopt, {}, 0, look);
  return picture_slot(slot, items, item->picture, item->name, item->count, look);
}

std::string describe(const protocol::ItemView& item) {
  // The count is added from 2 up: three of "Potion" read "Potion (3)". Durability and description
  // each follow on a line of their own when present.
  std::string out = item.count >= 2 ? fmt::format("{} ({})", item.name, item.count) : item.name;
  if (item.durability) out += fmt::format("\nDurability {}/{}", item.durability->current, item.durability->max);
  if (!item.description.empty()) {
    out += '\n';
    out += item.description;
  }
  return out;
}

std::string describe_spell(const protocol::SpellView& spell) {
  // Cost and level are always listed, and other values of 0 are left out or reworded. A spell of 5
  // MP and level 2 with a cast time of 1500 ms and range 0 reads "5 MP · level 2 · cast 1.5 s · on
  // yourself".
  std::vector<std::string> details{fmt::format("{} MP", spell.mp_cost), fmt::format("level {}", spell.level)};
  // Dividing by 1000.0 and not by 1000 keeps the fraction, so 1500 ms gives 1.5.
  if (spell.cast_ms != 0) details.push_back(fmt::format("cast {:.1f} s", spell.cast_ms / 1000.0));
  if (spell.cooldown_ms != 0) details.push_back(fmt::format("cooldown {:.1f} s", spell.cooldown_ms / 1000.0));
  // A range of 0 is how a spell cast on oneself is told apart.
  details.push_back(spell.range != 0 ? fmt::format("range {}", spell.range) : std::string("on yourself"));
  if (spell.area != 0) details.push_back(fmt::format("area {}", spell.area));
  if (spell.hostile) details.emplace_back("hostile");
  std::string out = spell.name + "\n" + fmt::format("{}", fmt::join(details, " · "));
  if (!spell.description.empty()) out += "\n" + spell.description;
  return out;
}

// Asks the server to put an entry into the first free of twelve hotbar slots. The index counts in
// the spell list or in the inventory, depending on the flag. When the twelve are taken, nothing is
// sent.
void add_to_hotbar(const std::vector<std::optional<protocol::HotbarView>>& hotbar, const network::Net& net, bool spell,
                   std::uint16_t index) {
  for (std::uint8_t i = 0; i < 12; ++i) {
    // The list may be shorter than twelve, and a position past its end counts as free. The size
    // test must come first to keep the index in range.
    if (i < hotbar.size() && hotbar[i]) continue;
    protocol::HotbarSource source = spell ? protocol::HotbarSource{protocol::HotbarSource::Spell{index}}
                                          : protocol::HotbarSource{protocol::HotbarSource::Item{index}};
    // The hotbar passed in is not changed here; the caller sees the new entry once the session's
    // list has it.
    send(net, ClientMsg::SetHotbar{i, std::move(source)});
    return;
  }
}

void inventory_panel(session::Session& s, const network::Net& net, ImTextureID items) {
  // The window's close button writes to this copy, which goes back into the session after the
  // window is done.
  bool open = s.inventory_open;
  // Collects the result of a drop or a menu choice while the slots are drawn. It is applied at the
  // very end because that step may change the session, and the slots hold pointers into its
  // inventory.
  DragOutcome pending;
  if (Window w{"Inventory", "inventory", &open, first_at(232, 120), ImGuiWindowFlags_AlwaysAutoResize}) {
    if (!s.inventory) {
      gui::text("Waiting for the server…");
    } else {
      // The hint and the menu look for the open windows in different orders.
      const std::string_view hint = s.shop        ? "Drag to the shop to sell one."
                                    : s.bank_open ? "Drag to the bank to deposit."
                                    : s.trade     ? "Drag to the trade window to offer."
                                                  : "Double-click to use. Drag to wear, drop or move.";
      const auto& slots = s.inventory->items;
      slot_grid(slots.size(), 7, [&](std::size_t i) {
        const auto slot = std::uint16_t(i);
        const protocol::ItemView* item = slots[i] ? &*slots[i] : nullptr;
        SlotLook look;
        look.target = true;
        std::string hover;
        // Declared outside the branch below because the look keeps a pointer to it, which must
        // still be valid when the slot is drawn.
        Carried carried;
        if (item) {
          hover = describe(*item) + "\n" + std::string(hint);
          carried = {Carried::Inventory{slot, item->count}, item->picture};
          look.hover = hover;
          look.offers = &carried;
        }
        const SlotResponse r = slot_button(int(i), items, item, look);
        // A drop on a slot names that slot, while a drop elsewhere on the window, handled after
        // the grid, names none.
        if (r.dropped) pending = dragging::released(s, r.dropped, {DropTarget::Inventory{slot}});
        // An empty slot can take a drop, which is why this comes after the drop check, but it has
        // nothing to use and no menu.
        if (!item) return;
        if (r.double_clicked) send(net, ClientMsg::UseItem{slot});
        // A menu choice goes through the same path as a drag: it is turned into an outcome as if
        // the item had been dropped on that target.
        const auto act = [&](DropTarget target) { pending = dragging::outcome(carried, target); };
        // One menu applies at a time, and the first open partner in the order shop, trade, bank
        // decides which. The hotbar and drop entries appear when none of them is open.
        if (s.shop) {
          if (menu(r.right_clicked, {fmt::format("Sell one {}", item->name)})) act({DropTarget::Shop{}});
        } else if (s.trade) {
          if (menu(r.right_clicked, {fmt::format("Offer {}", item->name)})) act({DropTarget::Trade{}});
        } else if (s.bank_open) {
          if (menu(r.right_clicked, {fmt::format("Deposit {}", item->name)})) act({DropTarget::Bank{}});
        } else if (auto chosen = menu(r.right_clicked, {"Add to hotbar", fmt::format("Drop {}", item->name)})) {
          // Entry 0 goes to the hotbar directly, as it is a message of its own; the other entry
          // drops the item on the map.
          if (*chosen == 0) add_to_hotbar(s.hotbar, net, false, slot);
          else act({DropTarget::Map{}});
        }
      });
    }
    if (auto c = dragging::dropped_on_window()) pending = dragging::released(s, c, {DropTarget::Inventory{}});
  }
  s.inventory_open = open;
  // Runs even when the window was not drawn; the outcome is then the default one.
  dragging::apply(std::move(pending), s, net);
}

void hotbar_panel(session::Session& s, const network::Net& net, const keys::KeyBindings& bindings,
                  ImTextureID items) {
  DragOutcome pending;
  // The null pointer leaves the window without a close button, so no flag has to be written back.
  if (Window w{"Hotbar", "hotbar", nullptr, first_at(824, 96),
               ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse}) {
    const auto now = s.now();
    // Twelve slots in rows of three make four rows, whatever the length of the session's list.
    slot_grid(12, 3, [&](std::size_t at) {
      const auto i = std::uint8_t(at);
      // A position past the end of the list is treated like an empty slot.
      const protocol::HotbarView* v = i < s.hotbar.size() && s.hotbar[i] ? &*s.hotbar[i] : nullptr;
      const std::string hover = v ? v->name + "\nRight-click to clear." : "Drag a spell or an item here.";
      SlotLook look;
      look.hover = hover;
      look.target = true;
      look.padding = 2;
      // The count is passed as 0, so no number is painted.
      const SlotResponse r = picture_slot(i, items, v ? std::optional(v->picture) : std::nullopt,
                                          v ? std::string_view(v->name) : std::string_view(), 0, look);
      if (r.dropped) pending = dragging::released(s, r.dropped, {DropTarget::Hotbar{i}});
      ImDrawList* list = ImGui::GetWindowDrawList();
      // The key is looked up in the current bindings in each frame, so a changed binding shows at
      // once.
      const std::string key(bindings.key(keys::Action::Hotbar(i)).name);
      paint(list, gui::fonts().key, 10, {r.min.x + 3, r.min.y + 2}, key, IM_COL32(220, 220, 220, 255));
      // An empty slot has its key painted and its drop handled by now; what follows needs an
      // entry.
      if (!v) return;
      // Just spells have cooldowns here. The stored pair holds the end time first and the full
      // length second, and an entry whose end has passed is ignored.
      if (v->spell)
        if (auto it = s.cooldowns.find(*v->spell); it != s.cooldowns.end() && it->second.first > now) {
          using Seconds = std::chrono::duration<double>;
          const double remaining = Seconds(it->second.first - now).count();
          const double length = Seconds(it->second.second).count();
          // With 3 s left of 12 the fraction is 0.25. The floor of 0.001 avoids dividing by zero,
          // and the cap of 1 keeps the shade inside the slot when more time is left than the
          // stored length.
          const float fraction = float(std::min(remaining / std::max(length, 0.001), 1.0));
          // The y axis points down, so the shade covers the lower part and sinks as time runs out.
          // On a slot 36 high, a fraction of 0.25 shades the bottom 9 points.
          const float top = r.max.y - (r.max.y - r.min.y) * fraction;
          constexpr ImU32 amber = IM_COL32(255, 170, 40, 255);
          list->AddRectFilled({r.min.x, top}, r.max, IM_COL32(0, 0, 0, 190), 2);
          gui::note(gui::Shown::Kind::Rect, "cooldown", IM_COL32(0, 0, 0, 190), {r.min.x, top}, r.max);
          list->AddRect(r.min, r.max, amber, 2, 0, 2);
          // Rounded up, so 2.3 s count as 3 and the number stays at 1 until the cooldown ends.
          const std::string n = fmt::format("{}", std::ceil(remaining));
          ImFont* font = gui::fonts().cooldown;
          const ImVec2 ext = text_size(font, 20, n);
          const ImVec2 at{(r.min.x + r.max.x - ext.x) / 2, (r.min.y + r.max.y - ext.y) / 2};
          // Four black copies, each shifted by one point, form an outline. They use AddText
          // directly, so just the amber number painted on top of them is recorded.
          for (ImVec2 d : {ImVec2{-1, 0}, ImVec2{1, 0}, ImVec2{0, -1}, ImVec2{0, 1}})
            list->AddText(font, 20, {at.x + d.x, at.y + d.y}, IM_COL32(0, 0, 0, 255), n.c_str());
          paint(list, font, 20, at, n, amber);
        }
      // Sent during a cooldown too, since the shade does not block the click.
      if (r.clicked) send(net, ClientMsg::UseHotbar{i});
      // A SetHotbar message without a source clears the slot.
      if (menu(r.right_clicked, {"Clear"})) send(net, ClientMsg::SetHotbar{i, std::nullopt});
    });
  }
  dragging::apply(std::move(pending), s, net);
}

void spell_book(session::Session& s, const network::Net& net, ImTextureID items) {
  bool open = s.spell_book_open;
  if (Window w{"Spell book", "spell-book", &open, first_at(60, 60), ImGuiWindowFlags_AlwaysAutoResize}) {
    // Also true for an empty list, so the hint shows both before there are slots and while they
    // are all free.
    if (std::none_of(s.spells.begin(), s.spells.end(), [](const auto& v) { return v.has_value(); })) {
      gui::text("You know no spells yet. Use a spell scroll to learn one.");
      ImGui::Separator();
    }
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {2, 2});
    // Walks the whole list itself, since slot_grid would stop at kMaxSlots and hide the spells
    // after that.
    for (std::size_t i = 0; i < s.spells.size(); ++i) {
      if (i % 7 != 0) ImGui::SameLine();
      gui::SlotId id{int(i)};
      if (!s.spells[i]) {
        picture_slot(int(i), items, std::nullopt, {}, 0, {});
        // The id scope ends with the pass, and the spacing is restored after the loop, so skipping
        // ahead leaves nothing unbalanced.
        continue;
      }
      const protocol::SpellView& spell = *s.spells[i];
      const std::string hover = describe_spell(spell) + "\nClick to cast. Drag to the hotbar. Right-click for more.";
      // Spells from kMaxSlots on are still shown with their description, but cannot be cast,
      // dragged or opened as a menu.
      const bool numbered = i < kMaxSlots;
      const Carried carried{Carried::Spell{std::uint16_t(i)}, spell.picture};
      SlotLook look;
      look.hover = hover;
      if (numbered) look.offers = &carried;
      const SlotResponse r = picture_slot(int(i), items, spell.picture, spell.name, 0, look);
      if (!numbered) continue;
      const auto slot = std::uint16_t(i);
      if (r.clicked) send(net, ClientMsg::CastSpell{slot});
      // Called in each frame for a numbered spell so that an open menu stays up. The first entry
      // looks for a free hotbar slot and the second asks the server to forget the spell.
      if (auto chosen = menu(r.right_clicked, {"Add to hotbar", fmt::format("Forget {}", spell.name)})) {
        if (*chosen == 0) add_to_hotbar(s.hotbar, net, true, slot);
        else send(net, ClientMsg::ForgetSpell{slot});
      }
    }
    ImGui::PopStyleVar();
  }
  s.spell_book_open = open;
}

}  // namespace client::ui

namespace client::hud {

namespace gui = engine::gui;
using game_core::item::WornSlot;
using dragging::Carried;

void equipment_window(session::Session& s, const network::Net& net, ImTextureID items) {
  bool open = s.equipment_open;
  dragging::DragOutcome pending;
  // Names no particular slot. It is used for a drop on a cell and on the window alike, so the cell
  // that was hit makes no difference to the target.
  const dragging::DropTarget target{dragging::DropTarget::Equipment{}};
  // Applies to the next window begun and so must stand before it. The width is capped at 150 and
  // the height is left open.
  ImGui::SetNextWindowSizeConstraints({0, 0}, {150, FLT_MAX});
  if (ui::Window w{"Equipment", "equipment", &open, ui::first_at(332, 40),
                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse}) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {4, 4});
    // The empty corners place the helmet above the armour, between the weapon on the left and the
    // shield on the right.
    const std::optional<WornSlot> layout[2][3] = {{std::nullopt, WornSlot::Helmet, std::nullopt},
                                                  {WornSlot::Weapon, WornSlot::Armour, WornSlot::Shield}};
    for (const auto& row : layout) {
      bool first = true;
      for (const auto& cell : row) {
        if (!first) ImGui::SameLine();
        first = false;
        if (!cell) {
          // As large as the frame of an empty slot, so the columns line up.
          ImGui::Dummy({40, 40});
          continue;
        }
        // Worn items come as pairs of slot and item, so the cell's item is searched for and the
        // first match is taken. Without an inventory the pointer stays null and the cell looks
        // empty.
        const protocol::ItemView* item = nullptr;
        if (s.inventory)
          for (const auto& [slot, worn] : s.inventory->worn)
            if (slot == *cell) {
              item = &worn;
              break;
            }
        const std::string_view name = game_core::item::name(*cell);
        ui::SlotLook look;
        look.target = true;
        std::string hover;
        // Must outlive the branch below, as the look points to it while the slot is drawn.
        Carried carried;
        if (item) {
          hover = fmt::format("{}: {}\nClick, or drag to the inventory, to take off.", name, ui::describe(*item));
          carried = {Carried::Worn{*cell}, item->picture};
          look.offers = &carried;
        } else {
          hover = fmt::format("{}: nothing worn. Drag an item here to wear it.", name);
        }
        look.hover = hover;
        // The numeric value of the worn slot serves as the widget id, which differs between the
        // four cells.
        const ui::SlotResponse r = ui::slot_button(int(*cell), items, item, look);
        if (r.dropped) pending = dragging::released(s, r.dropped, target);
        // A click on an empty cell does nothing, because there is no item to take off.
        if (item && r.clicked) ui::send(net, protocol::ClientMsg::TakeOff{*cell});
      }
    }
    ImGui::PopStyleVar();
    if (auto c = dragging::dropped_on_window()) pending = dragging::released(s, c, target);
  }
  s.equipment_open = open;
  // Applied after the cells are drawn, as it may change the inventory that they point into.
  dragging::apply(std::move(pending), s, net);
}

// Displays the character sheet without sending anything; points are spent in the stats panel. The
// session is changed in one place, the flag written back at the end.
void character_window(session::Session& s) {
  bool open = s.character_open;
  ImGui::SetNextWindowSizeConstraints({0, 0}, {280, FLT_MAX});
  if (ui::Window w{"Character stats", "character", &open, ui::first_at(12, 40),
                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse}) {
    if (!s.sheet) {
      gui::text("Waiting for the server…");
    } else {
      const protocol::CharacterSheet& c = *s.sheet;
      ui::heading(fmt::format("{} · level {}", c.name, c.level));
      if (ui::Grid grid{"character-stats", 4, {16, 4}}) {
        grid.row();
        for (std::string_view head : {"Stat", "Base", "Items", "Total"}) {
          grid.cell();
          ui::strong(head);
        }
        for (game_core::stats::Stat stat : game_core::stats::kStats) {
          // Widened to unsigned so that the sum below cannot wrap at 16 bits before it is capped.
          const unsigned base = game_core::stats::get(c.base_stats, stat);
          const unsigned bonus = game_core::stats::get(c.item_stats, stat);
          grid.row();
          grid.cell();
          gui::text(game_core::stats::name(stat));
          grid.cell();
          gui::text(std::to_string(base));
          grid.cell();
          // A bonus of 0 shows as a dash. A base of 10 with a bonus of 3 gives the row 10, +3, 13.
          gui::text(bonus == 0 ? std::string("–") : fmt::format("+{}", bonus));
          grid.cell();
          // The same cap as in the stats panel, so both show the same total.
          gui::text(std::to_string(std::min(base + bonus, 65535u)));
        }
      }
      ImGui::Separator();
      // Mana is left out at a maximum of 0, following the same rule as the panel's bars.
      gui::text(c.max_mp != 0 ? fmt::format("HP {} / {}   MP {} / {}", c.hp, c.max_hp, c.mp, c.max_mp)
                              : fmt::format("HP {} / {}", c.hp, c.max_hp));
      // Without a next level there is no threshold to print, and the optional must not be read.
      gui::text(c.next_level ? fmt::format("Experience {} / {}", c.experience, *c.next_level)
                             : fmt::format("Experience {} (highest level)", c.experience));
      gui::text(fmt::format("Points to spend: {}", c.points));
    }
  }
  s.character_open = open;
}

}  // namespace client::hud
