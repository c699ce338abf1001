#pragma once
// The item windows: slot buttons and item descriptions, the inventory, equipment and character
// windows, the hotbar and the spell book, the bank, the shop with its repairs, and trading.

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/ui/dragging.hpp"
#include "game_core/item.hpp"
#include "protocol/character.hpp"

namespace client::network {
class Net;
}
namespace client::session {
class Session;
struct Inventory;
}  // namespace client::session
namespace client::keys {
struct KeyBindings;
}

namespace client::ui {

// How a slot takes part in dragging, and its hover text.
struct SlotLook {
  std::string_view hover;
  const dragging::Carried* offers = nullptr;  // offered when a drag starts on it
  bool target = false;                       // takes releases
  float padding = 4;                         // between the frame and the picture
};

// What a slot button sensed in this frame, and where it lies.
struct SlotResponse {
  bool clicked = false;
  bool double_clicked = false;
  bool right_clicked = false;
  std::optional<dragging::Carried> dropped;
  ImVec2 min, max;
};

// Slots from this position on are not drawn: their positions do not fit the messages.
inline constexpr std::size_t kMaxSlots = 65536;

// A grid of the first `count` slots below kMaxSlots, `per_row` a row, 2 points apart; `draw(i)`
// draws slot i under an id of its position.
void slot_grid(std::size_t count, std::size_t per_row, const std::function<void(std::size_t)>& draw);

// A slot showing item-sheet cell `picture` at 32 by 32 (a cell outside the sheet draws no
// picture but keeps its size), or an empty button at least 40 by 40; its id comes from `slot`.
// `count` from 2 up is painted at its bottom right. Recorded as a button showing `label`.
SlotResponse picture_slot(int slot, ImTextureID items, std::optional<std::uint16_t> picture, std::string_view label,
                          std::uint32_t count, const SlotLook& look);
// The same for an item (labelled with its name), or an empty slot without one.
SlotResponse slot_button(int slot, ImTextureID items, const protocol::ItemView* item, const SlotLook& look);

// The name (with the count from 2 up), the durability and the description, one a line.
std::string describe(const protocol::ItemView& item);
// The name, the details joined with " · ", and the description.
std::string describe_spell(const protocol::SpellView& spell);

// A repair candidate: where it is, the item and its price.
struct Repair {
  game_core::item::ItemPlace place;
  const protocol::ItemView* item = nullptr;
  std::uint32_t price = 0;
};
// Worn items first in their order, then bag slots; those whose durability is below its max.
std::vector<Repair> repairs(const session::Inventory& inventory);

// Puts a spell (or an item) into the first free hotbar slot; nothing when all 12 are filled.
void add_to_hotbar(const std::vector<std::optional<protocol::HotbarView>>& hotbar, const network::Net& net,
                   bool spell, std::uint16_t index);

void inventory_panel(session::Session& session, const network::Net& net, ImTextureID items);
void hotbar_panel(session::Session& session, const network::Net& net, const keys::KeyBindings& bindings,
                  ImTextureID items);
void spell_book(session::Session& session, const network::Net& net, ImTextureID items);
void bank_panel(session::Session& session, const network::Net& net, ImTextureID items);
void shop_panel(session::Session& session, const network::Net& net, ImTextureID items);
void repair_section(const session::Session& session, const network::Net& net, ImTextureID items);
void trade_request_panel(session::Session& session, const network::Net& net);
void trade_panel(session::Session& session, const network::Net& net, ImTextureID items);

}  // namespace client::ui

namespace client::hud {

void equipment_window(session::Session& session, const network::Net& net, ImTextureID items);
void character_window(session::Session& session);

}  // namespace client::hud
