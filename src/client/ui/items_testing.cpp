/*
 * Builds sample items and trades, turns outgoing messages into short texts, and finds slot buttons
 * and windows in what the last frame recorded. A test usually looks up a slot with slots, clicks
 * its centre, and compares sent_shown with the expected texts. sent_shown empties the screen's
 * message record, so a test can also call it just to discard earlier messages. The lookups read
 * the last drawn frame, so a change to the session needs a new frame before they can see it.
 */
#include "client/ui/items_testing.hpp"

#include <fmt/format.h>

#include <cmath>

#include "game_core/item.hpp"

namespace client::ui::testing {

using protocol::ClientMsg;

protocol::ItemView item(std::string name, std::uint16_t picture, std::uint32_t count,
                        std::optional<protocol::Durability> durability, std::string description) {
  protocol::ItemView v;
  v.name = std::move(name);
  v.picture = picture;
  v.count = count;
  v.durability = durability;
  v.description = std::move(description);
  return v;
}

protocol::TradeView trade(std::string partner, std::vector<std::pair<std::uint16_t, protocol::ItemView>> mine) {
  protocol::TradeView t;
  t.partner = std::move(partner);
  t.my_offer = std::move(mine);
  return t;
}

// Tries the message kinds one by one; a message holds a single kind, so at most one branch
// matches. A kind without a branch comes out as "#" and its index, so an unexpected message still
// shows up in a comparison instead of vanishing.
std::string show(const ClientMsg& m) {
  using M = ClientMsg;
  if (const auto* x = m.get_if<M::MoveItem>()) return fmt::format("MoveItem({}, {})", x->from, x->to);
  if (const auto* x = m.get_if<M::Wear>()) return fmt::format("Wear({})", x->slot);
  if (const auto* x = m.get_if<M::DropItem>()) return fmt::format("DropItem({}, {})", x->slot, x->count);
  if (const auto* x = m.get_if<M::Buy>()) return fmt::format("Buy({})", x->entry);
  if (const auto* x = m.get_if<M::SellOne>()) return fmt::format("SellOne({})", x->slot);
  if (const auto* x = m.get_if<M::Deposit>()) return fmt::format("Deposit({}, {})", x->slot, x->count);
  if (const auto* x = m.get_if<M::Withdraw>()) return fmt::format("Withdraw({}, {})", x->slot, x->count);
  if (const auto* x = m.get_if<M::MoveInBank>()) return fmt::format("MoveInBank({}, {})", x->from, x->to);
  if (const auto* x = m.get_if<M::Offer>()) return fmt::format("Offer({}, {})", x->slot, x->count);
  if (const auto* x = m.get_if<M::TakeBack>()) return fmt::format("TakeBack({})", x->entry);
  if (const auto* x = m.get_if<M::TakeOff>()) return fmt::format("TakeOff({})", game_core::item::name(x->slot));
  if (const auto* x = m.get_if<M::UseItem>()) return fmt::format("UseItem({})", x->slot);
  if (const auto* x = m.get_if<M::UseHotbar>()) return fmt::format("UseHotbar({})", x->slot);
  if (const auto* x = m.get_if<M::CastSpell>()) return fmt::format("CastSpell({})", x->slot);
  if (const auto* x = m.get_if<M::ForgetSpell>()) return fmt::format("ForgetSpell({})", x->slot);
  if (const auto* x = m.get_if<M::AnswerTrade>()) return fmt::format("AnswerTrade({})", x->accept);
  if (const auto* x = m.get_if<M::SetHotbar>()) {
    // Stays "none" when the message has no source, which is how clearing a hotbar slot is sent.
    std::string source = "none";
    if (x->source) {
      if (const auto* s = x->source->get_if<protocol::HotbarSource::Spell>()) source = fmt::format("Spell({})", s->slot);
      if (const auto* i = x->source->get_if<protocol::HotbarSource::Item>()) source = fmt::format("Item({})", i->slot);
    }
    return fmt::format("SetHotbar({}, {})", x->slot, source);
  }
  if (const auto* x = m.get_if<M::RepairItem>()) {
    if (const auto* w = x->place.get_if<game_core::item::ItemPlace::Worn>())
      return fmt::format("RepairItem(Worn({}))", game_core::item::name(w->slot));
    return fmt::format("RepairItem(Inventory({}))", x->place.get_if<game_core::item::ItemPlace::Inventory>()->slot);
  }
  if (m.is<M::RepairAllWorn>()) return "RepairAllWorn";
  if (m.is<M::AcceptTrade>()) return "AcceptTrade";
  if (m.is<M::CancelTrade>()) return "CancelTrade";
  if (m.is<M::CloseShop>()) return "CloseShop";
  if (m.is<M::CloseBank>()) return "CloseBank";
  return fmt::format("#{}", m.index());
}

std::vector<std::string> sent_shown(Screen& screen) {
  std::vector<std::string> out;
  for (const ClientMsg& m : screen.sent()) out.push_back(show(m));
  return out;
}

std::vector<const engine::gui::Shown*> slots(Screen& screen, std::string_view window) {
  std::vector<const engine::gui::Shown*> out;
  for (const engine::gui::Shown* s : screen.shown().all(engine::gui::Shown::Kind::Button, window)) {
    const float w = s->max.x - s->min.x, h = s->max.y - s->min.y;
    // Slots are told from other buttons by shape alone: square to within half a point and 35 to 45
    // wide. A 32-point picture with the default padding of 4 on both sides is 40 wide. A change of
    // slot size or padding beyond that range would leave the tests without slots.
    if (std::abs(w - h) < 0.5f && w >= 35 && w <= 45) out.push_back(s);
  }
  return out;
}

ImVec2 corner(Screen& screen, std::string_view window) {
  const engine::gui::Shown* w = screen.shown().window(window);
  // A window that was not drawn gives a point off the screen, where a click or a release meets no
  // window.
  if (!w) return {-100, -100};
  return {w->max.x - 3, w->max.y - 3};
}

void place(Screen& screen, std::string_view window, ImVec2 at) {
  screen.world().resource<engine::gui::GuiContexts>().primary();
  // ImGui derives a window's id only from "###" onwards, so this finds the window whatever title
  // stands before it.
  const std::string name = "###" + std::string(window);
  ImGui::SetWindowPos(name.c_str(), at, ImGuiCond_Always);
  screen.frame();
}

}  // namespace client::ui::testing
