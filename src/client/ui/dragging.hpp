#pragma once
// Drag and drop between the item windows: what is carried, where it was released, the one table
// that decides what a release means (a message, a "How many?" question or nothing), the drop
// zone over the map view, the "How many?" window and the icon under the pointer.
//
// A window keeps one pending outcome per frame: a slot takes a release before its window (the
// GUI gives a release to the smallest target under the pointer), and the outcome is applied
// after the window was drawn. A release whose source no longer shows the carried picture (a
// view arrived meanwhile) does nothing.

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "client/ui/ui.hpp"
#include "game_core/item.hpp"
#include "protocol/client_msg.hpp"

namespace client::dragging {

namespace carried {
struct Inventory {
  std::uint16_t slot = 0;
  std::uint32_t count = 0;
};
struct Bank {
  std::uint16_t slot = 0;
  std::uint32_t count = 0;
};
struct Worn {
  game_core::item::WornSlot slot = game_core::item::WornSlot::Weapon;
};
struct Shop {
  std::uint16_t entry = 0;
};
struct Offer {
  std::uint16_t entry = 0;  // in my side of the trade
};
struct Spell {
  std::uint16_t spell = 0;  // spell-book slot
};
}  // namespace carried

// What is being dragged: the GUI's one drag payload.
struct Carried {
  using Inventory = carried::Inventory;
  using Bank = carried::Bank;
  using Worn = carried::Worn;
  using Shop = carried::Shop;
  using Offer = carried::Offer;
  using Spell = carried::Spell;
  std::variant<Inventory, Bank, Worn, Shop, Offer, Spell> source;
  std::uint16_t picture = 0;  // item-sheet cell drawn under the pointer
};

// The payload type the GUI knows the carried value by.
inline constexpr const char* kCarried = "carried";

namespace drop_target {
struct Inventory {
  std::optional<std::uint16_t> slot;  // absent: the window, not a slot
};
struct Equipment {};
struct Bank {
  std::optional<std::uint16_t> slot;
};
struct Shop {};
struct Trade {};
struct Hotbar {
  std::uint8_t slot = 0;
};
struct Map {};
}  // namespace drop_target

// Where a payload was released.
struct DropTarget {
  using Inventory = drop_target::Inventory;
  using Equipment = drop_target::Equipment;
  using Bank = drop_target::Bank;
  using Shop = drop_target::Shop;
  using Trade = drop_target::Trade;
  using Hotbar = drop_target::Hotbar;
  using Map = drop_target::Map;
  std::variant<Inventory, Equipment, Bank, Shop, Trade, Hotbar, Map> where;
};

namespace drag_outcome {
struct Nothing {};
struct Send {
  protocol::ClientMsg msg;
};
struct AskAmount {
  AmountVerb verb = AmountVerb::Drop;
  std::uint16_t slot = 0;
  std::uint32_t max = 0;
};
}  // namespace drag_outcome

struct DragOutcome {
  using Nothing = drag_outcome::Nothing;
  using Send = drag_outcome::Send;
  using AskAmount = drag_outcome::AskAmount;
  std::variant<Nothing, Send, AskAmount> what;
};

// "Drop", "Deposit", "Withdraw", "Offer".
std::string_view word(AmountVerb verb);

// What releasing `carried` on `target` means.
DragOutcome outcome(const Carried& carried, const DropTarget& target);
// Sends the message, or opens the "How many?" window (replacing an open one), or nothing.
void apply(DragOutcome outcome, session::Session& session, const network::Net& net);

// Whether the source of `carried` still shows its picture.
bool still_shown(const session::Session& session, const Carried& carried);
// The outcome of a release on `target`: nothing without a release or for a stale source.
DragOutcome released(const session::Session& session, const std::optional<Carried>& carried,
                     const DropTarget& target);

// Offers `carried` when a drag starts on the last drawn item.
void offer(const Carried& carried);
// The payload released on the last drawn item in this frame.
std::optional<Carried> dropped_on_item();
// The payload released over the current window (where no smaller target took it).
std::optional<Carried> dropped_on_window();
// The payload being dragged, if any.
std::optional<Carried> dragged();

// The payload released over the map view in this frame, where no window above it took it; an
// area behind every window over (0, 0) to (512, 384), drawn only while something is dragged.
std::optional<Carried> map_drop_zone();
// The "How many?" window, while the session holds a prompt.
void amount_window(session::Session& session, const network::Net& net);
// The dragged picture, 32 by 32, centred on the pointer, over everything and taking no input.
void draw_carried(ImTextureID items);

// Reads a typed amount: blanks trimmed, digits with an optional leading plus, within 32 bits.
std::optional<std::uint32_t> read_amount(std::string_view text);

}  // namespace client::dragging
