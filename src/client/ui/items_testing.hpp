#pragma once
// Test support for the item windows, on the game UI fixture: items, the messages they send as
// short texts, slot buttons and window places.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/ui/ui_testing.hpp"
#include "protocol/character.hpp"
#include "protocol/social.hpp"

namespace client::ui::testing {

protocol::ItemView item(std::string name, std::uint16_t picture, std::uint32_t count = 1,
                        std::optional<protocol::Durability> durability = std::nullopt, std::string description = {});
// A trade with `partner` holding my offer `mine`.
protocol::TradeView trade(std::string partner, std::vector<std::pair<std::uint16_t, protocol::ItemView>> mine = {});

// "MoveItem(3, 4)", "SetHotbar(5, Item(3))", "SetHotbar(2, none)", "RepairItem(Worn(Weapon))",
// "AnswerTrade(true)", "CloseShop"; the item, trade, shop, hotbar and spell messages.
std::string show(const protocol::ClientMsg& msg);
// What was sent since the last call, as short texts.
std::vector<std::string> sent_shown(Screen& screen);

// The slot buttons (square buttons) drawn in a window in the last frame, in drawing order.
std::vector<const engine::gui::Shown*> slots(Screen& screen, std::string_view window);
// A point of a window that lies on none of its items: its bottom right corner, inside.
ImVec2 corner(Screen& screen, std::string_view window);
// Moves a window that exists to `at` and draws a frame.
void place(Screen& screen, std::string_view window, ImVec2 at);

// Opens the context menu of a window's slot and clicks its `entry`.
inline void right_click_entry(Screen& screen, std::string_view window, std::size_t slot, std::string_view entry) {
  screen.right_click(slots(screen, window).at(slot)->centre());
  const engine::gui::Shown* e = screen.shown().find(engine::gui::Shown::Kind::Entry, entry, window);
  ASSERT_TRUE(e) << entry;
  screen.click(e->centre());
}

}  // namespace client::ui::testing
