// The windows of dealing with others: the bank, the shop with its repairs, trade requests and
// the trade window.

#include <imgui_internal.h>

#include <fmt/format.h>

#include <algorithm>
#include <cfloat>
#include <limits>

#include "client/session/network.hpp"
#include "client/session/session.hpp"
#include "client/ui/items.hpp"
#include "client/ui/ui.hpp"
#include "engine/gui.hpp"

namespace client::ui {

namespace gui = engine::gui;
using dragging::Carried;
using dragging::DragOutcome;
using dragging::DropTarget;
using protocol::ClientMsg;

namespace {

// Each window takes its size from its content every frame, so the player can move it but not
// resize or collapse it.
constexpr ImGuiWindowFlags kFixed =
    ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse;
constexpr float kSlot = 40;  // the side of a slot button

// A zero price drops the currency: 0 reads "free", while 38 with "Gold" reads "38 Gold".
std::string amount(std::uint64_t value, std::string_view currency) {
  return value == 0 ? std::string("free") : fmt::format("{} {}", value, currency);
}

}  // namespace

// Lists worn pieces first, then the bag in slot order. Each Repair points at an item inside the
// inventory given, so the list must not outlive that inventory or be kept across a change to it.
std::vector<Repair> repairs(const session::Inventory& inventory) {
  std::vector<Repair> out;
  const auto consider = [&](game_core::item::ItemPlace place, const protocol::ItemView& item) {
    if (!item.durability) return;
    // This asks whether there is a price, not whether it is above zero: a piece that costs 0 to
    // repair is still listed, and its row says "free".
    if (auto price = item.durability->repair_cost()) out.push_back({place, &item, *price});
  };
  for (const auto& [slot, item] : inventory.worn) consider(game_core::item::ItemPlace::Worn{slot}, item);
  // The place holds a 16-bit slot number, so the scan stops at kMaxSlots however long the bag is.
  for (std::size_t i = 0; i < std::min(inventory.items.size(), kMaxSlots); ++i)
    if (inventory.items[i]) consider(game_core::item::ItemPlace::Inventory{std::uint16_t(i)}, *inventory.items[i]);
  return out;
}

// Slots, their menu and the window itself all write to one pending outcome, which is applied once
// after the window is done. Closing clears bank_open and tells the server in the same step.
void bank_panel(session::Session& s, const network::Net& net, ImTextureID items) {
  bool open = true;
  bool close = false;
  DragOutcome pending;
  if (Window w{"Bank", "bank", &open, first_at(106, 48), kFixed}) {
    // Stands in for the bank while there is no inventory. It is static so that the reference below
    // stays valid and no list is copied.
    static const std::vector<std::optional<protocol::ItemView>> none;
    const auto& slots = s.inventory ? s.inventory->bank : none;
    const std::size_t shown = std::min(slots.size(), kMaxSlots);
    // Rounds up to whole rows: 30 slots give (30 + 10) / 11 = 3. With no rows the height becomes 1
    // and not 0, because ImGui reads a child size of 0 as "fill the space that is left".
    const std::size_t rows = (shown + 10) / 11;
    const ImGuiStyle& style = ImGui::GetStyle();
    // As high as its rows, at most 360; as wide as 11 slots and the scroll bar.
    const float height = std::min(360.0f, rows == 0 ? 1.0f : float(rows) * (kSlot + 2) - 2);
    // Eleven slots of 40 with 2 between them: 11 * 42 - 2 = 460, plus the scroll bar, so the bar
    // never covers the last column.
    const float width = 11 * (kSlot + 2) - 2 + style.ScrollbarSize;
    if (ImGui::BeginChild("bank-slots", {width, height}, false)) {
      slot_grid(shown, 11, [&](std::size_t i) {
        const auto slot = std::uint16_t(i);
        const protocol::ItemView* item = slots[i] ? &*slots[i] : nullptr;
        SlotLook look;
        // Set before the item is looked at, so an empty slot takes a drop as well.
        look.target = true;
        std::string hover;
        // look.offers keeps a pointer to this, so it is declared outside the branch to live until
        // slot_button has run.
        Carried carried;
        if (item) {
          hover = describe(*item) + "\nDrag to your inventory to withdraw.";
          carried = {Carried::Bank{slot, item->count}, item->picture};
          look.hover = hover;
          look.offers = &carried;
        }
        const SlotResponse r = slot_button(int(i), items, item, look);
        // Only a real drop may write to pending. Without the test, each later slot in the loop
        // would replace the outcome with an empty one.
        if (r.dropped) pending = dragging::released(s, r.dropped, {DropTarget::Bank{slot}});
        if (item && r.right_clicked) ImGui::OpenPopup("slot-menu");
        if (item && ImGui::BeginPopup("slot-menu")) {
          gui::shadow();
          // The menu entry takes the same path as a drag to the bag: a single item is withdrawn at
          // once, a stack of 30 opens the amount prompt.
          if (gui::selectable(0, fmt::format("Withdraw {}", item->name), false))
            pending = dragging::outcome(carried, {DropTarget::Inventory{}});
          ImGui::EndPopup();
        }
      });
    }
    // ImGui wants EndChild whatever BeginChild returned, so it stands outside the branch.
    ImGui::EndChild();
    close = gui::button("Close");
    // Asked after the slots, which have first claim on a drop. What lands between them has no slot
    // number: a bag item is still deposited, a bank item stays where it is.
    if (auto c = dragging::dropped_on_window()) pending = dragging::released(s, c, {DropTarget::Bank{}});
  }
  dragging::apply(std::move(pending), s, net);
  // If bank_open was already cleared earlier in the frame, no second CloseBank goes out.
  if ((!open || close) && s.bank_open) {
    s.bank_open = false;
    send(net, ClientMsg::CloseBank{});
  }
}

// Lists what can be repaired, one row each with its own button, and adds a button for everything
// worn when there are at least two such pieces.
void repair_section(const session::Session& s, const network::Net& net, ImTextureID items) {
  if (!s.inventory) return;
  const std::vector<Repair> list = repairs(*s.inventory);
  // A view into the session's shop. It holds for the whole call, since the session is const here
  // and sending a message does not change it.
  const std::string_view currency = s.shop ? std::string_view(s.shop->currency) : std::string_view();
  if (list.empty()) {
    weak("Nothing you carry needs repairing.");
    return;
  }
  gui::text("Repairs");
  // A grid id of its own: the slots take their ids from their row numbers, as the entries do.
  gui::SlotId grid_id(1);
  // Summed in 64 bits because two prices of 2147483648 already pass the 32-bit limit. Bag items
  // are left out, as the button below repairs only what is worn.
  std::uint64_t total = 0;
  int worn = 0;
  if (Grid grid{"repairs", 4, {8, 4}, false}) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Repair& r = list[i];
      const bool is_worn = r.place.is<game_core::item::ItemPlace::Worn>();
      if (is_worn) {
        ++worn;
        total += r.price;
      }
      grid.row();
      grid.cell();
      const std::string hover = describe(*r.item);
      SlotLook look;
      look.hover = hover;
      slot_button(int(i), items, r.item, look);
      grid.cell();
      // The durability is read without a test because repairs lists only items that have one.
      gui::text(fmt::format("{}{}  {}/{}", r.item->name, is_worn ? " (worn)" : "", r.item->durability->current,
                            r.item->durability->max));
      grid.cell();
      gui::text(amount(r.price, currency));
      grid.cell();
      // The message carries the item's place, not its row number, so it does not depend on how the
      // list is ordered.
      if (gui::button(int(i), "Repair")) send(net, ClientMsg::RepairItem{r.place});
    }
  }
  // For a single worn piece the button in its own row does the same job. Pieces are counted, not
  // costs, so one that is free to repair counts too.
  if (worn > 1) {
    // The sum is capped at the largest 32-bit value: 2 * 2147483648 = 4294967296 is shown as
    // 4294967295.
    total = std::min<std::uint64_t>(total, std::numeric_limits<std::uint32_t>::max());
    if (gui::button(fmt::format("Repair everything worn ({})", amount(total, currency))))
      send(net, ClientMsg::RepairAllWorn{});
  }
}

// The caller must make sure that a shop is open: s.shop is read here without a test.
void shop_panel(session::Session& s, const network::Net& net, ImTextureID items) {
  bool open = true;
  DragOutcome pending;
  // A copy, because Close takes the shop out of the session while the window is still being built.
  const std::string title = s.shop->name;
  if (Window w{title, "shop", &open, first_at(106, 48), kFixed}) {
    {
      gui::SlotId grid_id(0);
      if (Grid grid{"shop-entries", 4, {8, 4}, false}) {
        const auto& entries = s.shop->entries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
          const protocol::ShopEntryView& e = entries[i];
          // Entries past kMaxSlots are still drawn, but they can be neither dragged nor bought.
          const bool numbered = i < kMaxSlots;
          grid.row();
          grid.cell();
          const std::string hover = describe(e.item) + "\nDrag to your inventory to buy.";
          const Carried carried{Carried::Shop{std::uint16_t(i)}, e.item.picture};
          SlotLook look;
          look.hover = hover;
          if (numbered) look.offers = &carried;
          slot_button(int(i), items, &e.item, look);
          grid.cell();
          gui::text(e.item.count >= 2 ? fmt::format("{} {}", e.item.count, e.item.name) : e.item.name);
          grid.cell();
          // Three wordings by count: 0 gives "free", 1 gives "for Gold", 2 gives "for 2 Gold".
          gui::text(e.price.count == 0   ? std::string("free")
                    : e.price.count == 1 ? fmt::format("for {}", e.price.name)
                                         : fmt::format("for {} {}", e.price.count, e.price.name));
          grid.cell();
          // The button comes first in the condition so that it is drawn even for an entry that
          // cannot be bought.
          if (gui::button(int(i), "Buy") && numbered) send(net, ClientMsg::Buy{std::uint16_t(i)});
        }
      }
    }
    ImGui::Separator();
    if (s.inventory) repair_section(s, net, items);
    ImGui::Separator();
    if (s.shop->buy_percent != 0)
      gui::text(fmt::format("Buys items at {}% of their price, paid in {}. Drag an item here from your inventory "
                            "to sell one.",
                            s.shop->buy_percent, s.shop->currency));
    // Taken out of the session at once: nothing below reads the shop.
    if (gui::button("Close")) close_shop(s, net);
    // This may run after the shop has gone. A dragged shop entry is then refused by released, and
    // a bag item does not need the shop to be checked.
    if (auto c = dragging::dropped_on_window()) pending = dragging::released(s, c, {DropTarget::Shop{}});
  }
  dragging::apply(std::move(pending), s, net);
  if (!open) close_shop(s, net);
}

// Needs a pending request. The window gets no open flag, so it has no close button and the player
// leaves it by Accept or Decline.
void trade_request_panel(session::Session& s, const network::Net& net) {
  std::optional<bool> answer;
  if (Window w{"Trade request", "trade-request", nullptr, first_at(156, 32), kFixed}) {
    gui::text(fmt::format("{} wants to trade with you.", *s.trade_request));
    if (gui::button("Accept")) answer = true;
    ImGui::SameLine();
    if (gui::button("Decline")) answer = false;
  }
  if (answer) {
    // Cleared only now, since the text above reads the name from it. With the request gone, it
    // cannot be answered twice.
    s.trade_request.reset();
    send(net, ClientMsg::AnswerTrade{*answer});
  }
}

// Needs a running trade. Nothing here changes the offers: clicks and drops only send messages, and
// the lists are drawn as the session holds them.
void trade_panel(session::Session& s, const network::Net& net, ImTextureID items) {
  bool open = true;
  bool cancel = false;
  bool accept = false;
  DragOutcome pending;
  const protocol::TradeView& t = *s.trade;
  if (Window w{fmt::format("Trading with {}", t.partner), "trade", &open, first_at(106, 48), kFixed}) {
    // Unlike a child window, a table must be ended only if BeginTable returned true.
    if (ImGui::BeginTable("trade-sides", 2, ImGuiTableFlags_SizingFixedSame)) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      {
        gui::text("Your offer");
        // Both sides number their slots from 0, so each grid gets an id of its own to keep the
        // slots apart.
        gui::SlotId grid_id(0);
        slot_grid(t.my_offer.size(), 5, [&](std::size_t i) {
          const protocol::ItemView& item = t.my_offer[i].second;
          const std::string hover = describe(item) + "\nClick, or drag to your inventory, to take it back.";
          const Carried carried{Carried::Offer{std::uint16_t(i)}, item.picture};
          SlotLook look;
          look.hover = hover;
          look.offers = &carried;
          // TakeBack names the position within the offer, the same number a drag carries.
          if (slot_button(int(i), items, &item, look).clicked) send(net, ClientMsg::TakeBack{std::uint16_t(i)});
        });
        gui::text(fmt::format("Worth {}", t.my_worth));
        // The line is written even when it is empty, so there is an entry for it in either state.
        gui::text(t.i_accept ? "You accept." : "");
      }
      ImGui::TableNextColumn();
      {
        gui::text(fmt::format("{}'s offer", t.partner));
        gui::SlotId grid_id(1);
        slot_grid(t.their_offer.size(), 5, [&](std::size_t i) {
          const std::string hover = describe(t.their_offer[i]);
          SlotLook look;
          look.hover = hover;
          slot_button(int(i), items, &t.their_offer[i], look);
        });
        gui::text(fmt::format("Worth {}", t.their_worth));
        gui::text(t.they_accept ? "They accept." : "");
      }
      ImGui::EndTable();
    }
    ImGui::Separator();
    weak("Drag an item here from your inventory to offer it. Any change clears both acceptances.");
    gui::ButtonLook look;
    // Accept stays disabled until i_accept is false again.
    look.enabled = !t.i_accept;
    accept = gui::button("Accept", look);
    ImGui::SameLine();
    cancel = gui::button("Cancel");
    if (auto c = dragging::dropped_on_window()) pending = dragging::released(s, c, {DropTarget::Trade{}});
  }
  // Sent ahead of any drop's message, so an item offered in the same frame comes after the
  // acceptance and is not covered by it.
  if (accept) send(net, ClientMsg::AcceptTrade{});
  dragging::apply(std::move(pending), s, net);
  if ((cancel || !open) && s.trade) {
    // The reference t is dead from here on, so nothing may read it below. The reset also keeps
    // CancelTrade from being sent again in the next frame.
    s.trade.reset();
    send(net, ClientMsg::CancelTrade{});
  }
}

}  // namespace client::ui
