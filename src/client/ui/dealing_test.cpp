// Repairs, the shop, the bank and trading on the headless fixture.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "client/session/session.hpp"
#include "client/ui/items.hpp"
#include "client/ui/items_testing.hpp"

namespace client::ui {
namespace {

using engine::Key;
using engine::gui::Shown;
using game_core::item::ItemPlace;
using game_core::item::WornSlot;
using protocol::Durability;
using session::Session;
using testing::item;
using testing::Screen;
using testing::sent_shown;
using testing::slots;
using testing::trade;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Names = std::vector<std::string>;

// Makes a single piece with the given durability. Despite its name it is used for bag items too;
// only the list an item is put in makes it worn.
protocol::ItemView worn(std::string name, std::uint16_t current, std::uint16_t max, std::uint32_t price) {
  return item(std::move(name), 1, 1, Durability{current, max, price});
}

// The expected prices fit one rule: half the item's price times the share of durability lost,
// rounded up. A Sword at 10 of 40 and price 100 gives 50 * 30 / 40 = 37.5, so 38; at 39 of 40 it
// gives 1.25, so 2.
TEST(Repairs, CandidatesAndPrices) {
  struct Case {
    const char* what;
    session::Inventory inventory;
    std::vector<std::pair<std::string, std::uint32_t>> expected;  // name, price
  };
  // Each inventory is written as bag, worn, bank. A piece at full durability and an item without
  // any must yield no entry, and the last case checks that half of 4294967295 rounds up to
  // 2147483648 without wrapping.
  const Case cases[] = {
      {"10 of 40 at 100", {{}, {{WornSlot::Weapon, worn("Sword", 10, 40, 100)}}, {}}, {{"Sword", 38}}},
      {"39 of 40", {{}, {{WornSlot::Weapon, worn("Sword", 39, 40, 100)}}, {}}, {{"Sword", 2}}},
      {"40 of 40", {{}, {{WornSlot::Weapon, worn("Sword", 40, 40, 100)}}, {}}, {}},
      {"no durability", {{item("Stone", 1)}, {}, {}}, {}},
      {"worn first, then the bag in order",
       {{std::nullopt, worn("Axe", 0, 10, 10), worn("Bow", 5, 10, 10)},
        {{WornSlot::Shield, worn("Board", 1, 2, 4)}, {WornSlot::Weapon, worn("Sword", 0, 40, 100)}},
        {}},
       {{"Board", 1}, {"Sword", 50}, {"Axe", 5}, {"Bow", 3}}},
      {"fully worn at the largest price", {{}, {{WornSlot::Weapon, worn("Sword", 0, 40, 4294967295u)}}, {}},
       {{"Sword", 2147483648u}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::uint32_t>> got;
    // The entries point into c.inventory, so names and prices are copied out for the comparison.
    for (const Repair& r : repairs(c.inventory)) got.emplace_back(r.item->name, r.price);
    EXPECT_EQ(got, c.expected) << c.what;
  }
  // Four empty slots come before the Axe, so its place must name bag slot 4 and not its position 1
  // in the list.
  session::Inventory inv{{std::nullopt, std::nullopt, std::nullopt, std::nullopt, worn("Axe", 0, 10, 10)},
                         {{WornSlot::Weapon, worn("Sword", 0, 40, 100)}},
                         {}};
  const auto list = repairs(inv);
  // An assertion that stops the test, because the next lines index the list.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].place, ItemPlace{ItemPlace::Worn{WornSlot::Weapon}});
  EXPECT_EQ(list[1].place, ItemPlace{ItemPlace::Inventory{4}});
}

// A screen in play with a shop open, and with worn pieces and a bag chosen by each test. The Shop
// tests below count on the order and prices of its three entries.
struct Shop : Screen {
  explicit Shop(std::vector<std::pair<WornSlot, protocol::ItemView>> worn_items = {},
                std::vector<std::optional<protocol::ItemView>> bag = {}) {
    play();
    session::Inventory inv;
    inv.worn = std::move(worn_items);
    inv.items = std::move(bag);
    session().inventory = inv;
    protocol::ShopView shop{"Smithy", 50, "Gold", {}};
    // Prices of 0, 1 and 2 Gold bring out all three wordings, and the Arrow's count of 5 brings
    // out the number before a name.
    shop.entries = {{item("Sword", 4), item("Gold", 2, 0)},
                    {item("Axe", 5), item("Gold", 2, 1)},
                    {item("Arrow", 6, 5), item("Gold", 2, 2)}};
    session().shop = shop;
    // A window that sizes itself to its content needs a frame to measure it, so clicks must wait
    // for a later one.
    frame(2);
    // Reads off what the set-up sent, so that a test sees only messages of its own.
    sent();
  }
};

TEST(Repairs, RowsButtonsAndTotals) {
  {
    // One worn piece at 38 Gold, and in bag slot 4 an Axe whose price is 0. The Axe must still be
    // listed, as "free", and must not count towards the button for everything worn.
    Shop shop({{WornSlot::Weapon, worn("Sword", 10, 40, 100)}}, {std::nullopt, std::nullopt, std::nullopt,
                                                                 std::nullopt, worn("Axe", 0, 10, 0)});
    const auto texts = shop.shown().texts("shop");
    EXPECT_TRUE(shop.shown().has_text("Repairs", "shop"));
    EXPECT_TRUE(shop.shown().has_text("Sword (worn)  10/40", "shop"));
    EXPECT_TRUE(shop.shown().has_text("38 Gold", "shop"));
    EXPECT_TRUE(shop.shown().has_text("Axe  0/10", "shop"));
    EXPECT_TRUE(shop.shown().has_text("free", "shop"));
    EXPECT_EQ(shop.shown().button("Repair everything worn (38 Gold)", "shop"), nullptr) << "one worn candidate";
    // Both rows carry the same label, so the buttons are gathered in drawing order: the worn Sword
    // first, then the Axe.
    const auto repair = shop.shown().all(Shown::Kind::Button, "shop");
    std::vector<const Shown*> buttons;
    for (const Shown* b : repair)
      if (b->text == "Repair") buttons.push_back(b);
    ASSERT_EQ(buttons.size(), 2u);
    shop.click(buttons[0]->centre());
    shop.click(buttons[1]->centre());
    EXPECT_THAT(sent_shown(shop), ElementsAre("RepairItem(Worn(Weapon))", "RepairItem(Inventory(4))"));
  }
  {
    // The Cap costs nothing, yet it is the second worn piece and so brings up the button. The
    // total stays 38 + 0.
    Shop shop({{WornSlot::Weapon, worn("Sword", 10, 40, 100)}, {WornSlot::Helmet, worn("Cap", 1, 2, 0)}});
    ASSERT_TRUE(shop.click("Repair everything worn (38 Gold)", "shop"));
    EXPECT_THAT(sent_shown(shop), ElementsAre("RepairAllWorn"));
  }
  {
    // Each repair costs 2147483648. The sum is one more than 32 bits can hold, so the button must
    // show the cap, 4294967295, and not 0.
    Shop shop({{WornSlot::Weapon, worn("Sword", 0, 40, 4294967295u)}, {WornSlot::Helmet, worn("Cap", 0, 2, 4294967295u)}});
    EXPECT_TRUE(shop.shown().has_text("2147483648 Gold", "shop"));
    EXPECT_TRUE(shop.shown().button("Repair everything worn (4294967295 Gold)", "shop"));
  }
  {
    Shop shop;
    EXPECT_TRUE(shop.shown().has_text("Nothing you carry needs repairing.", "shop"));
  }
}

TEST(ShopWindow, EntriesPricesAndSelling) {
  Shop shop;
  EXPECT_TRUE(shop.shown().window("shop"));
  EXPECT_EQ(shop.shown().window("shop")->text, "Smithy");
  for (const char* text : {"Sword", "free", "Axe", "for Gold", "5 Arrow", "for 2 Gold"})
    EXPECT_TRUE(shop.shown().has_text(text, "shop")) << text;
  const char* selling =
      "Buys items at 50% of their price, paid in Gold. Drag an item here from your inventory to sell one.";
  EXPECT_TRUE(shop.shown().has_text(selling, "shop"));
  // The slots come back in entry order, so index 2 is the Arrow.
  EXPECT_EQ(slots(shop, "shop")[2]->tip, "Arrow (5)\nDrag to your inventory to buy.");
  std::vector<const Shown*> buys;
  for (const Shown* b : shop.shown().all(Shown::Kind::Button, "shop"))
    if (b->text == "Buy") buys.push_back(b);
  ASSERT_EQ(buys.size(), 3u);
  // The third button must send entry number 2, counted from 0.
  shop.click(buys[2]->centre());
  EXPECT_THAT(sent_shown(shop), ElementsAre("Buy(2)"));

  // With a percentage of 0 the selling line must go away in the next frame.
  shop.session().shop->buy_percent = 0;
  shop.frame();
  EXPECT_FALSE(shop.shown().has_text(selling, "shop"));
}

// The title is free text while the window's id stays "shop", so a new name must not move the
// window. The names try what ImGui could misread: an empty label, the "##" that splits a label
// from its id, and format signs.
TEST(ShopWindow, KeepsItsPlaceAndShowsAnyName) {
  for (const char* name : {"Armoury", "", "a ## b", "%s %n"}) {
    Shop shop;
    // Moved away from its first position, so that a window that lost its identity would show up
    // somewhere else.
    testing::place(shop, "shop", {300, 300});
    shop.session().shop->name = name;
    shop.frame();
    const Shown* w = shop.shown().window("shop");
    ASSERT_TRUE(w) << name;
    EXPECT_EQ(w->text, name);
    EXPECT_EQ(w->min.x, 300) << name;
    EXPECT_EQ(w->min.y, 300) << name;
  }
}

// Closes the shop and the bank in four ways each and expects exactly one message every time, with
// the state cleared.
TEST(ShopAndBank, EachCloseSendsOnce) {
  struct Case {
    const char* what;
    std::function<void(Screen&)> close;
  };
  const auto close_button = [](std::string_view window) {
    // Captures by value, since the returned function outlives this call.
    return [=](Screen& s) {
      const Shown* w = s.shown().window(window);
      ASSERT_TRUE(w);
      // The title bar's close button at its right end.
      const float bar = ImGui::GetFrameHeight();
      // Aims half a bar's height in from the right edge, and one pixel more. With a bar 20 high
      // that is 11 left of the edge and 10 below the top.
      s.click(ImVec2{w->max.x - bar / 2 - 1, w->min.y + bar / 2});
    };
  };
  for (const auto& [window, name] : {std::pair{"shop", "CloseShop"}, std::pair{"bank", "CloseBank"}}) {
    const std::string id = window;
    const Case cases[] = {
        {"Close", [&](Screen& s) { ASSERT_TRUE(s.click("Close", id)); }},
        {"the close button", close_button(window)},
        {"Escape", [](Screen& s) { s.tap(Key::Escape); }},
        {"Escape and a click on Close in one frame",
         [&](Screen& s) {
           // Click and key are fed in as raw events, because the helpers act one at a time. Both
           // presses reach the same frame and both releases the next.
           auto& events = s.world().resource<engine::InputEvents>();
           const ImVec2 at = s.shown().button("Close", id)->centre();
           events.cursor_moved({at.x, at.y});
           events.button(engine::MouseButton::Left, true);
           events.key(Key::Escape, true);
           s.frame();
           events.button(engine::MouseButton::Left, false);
           events.key(Key::Escape, false);
           s.frame();
         }},
    };
    for (const Case& c : cases) {
      Shop s;
      // The bank uses the same fixture: the shop is taken out and the bank opened in its place, so
      // only one of them is on screen.
      if (id == "bank") {
        s.session().shop.reset();
        s.session().bank_open = true;
        s.frame(2);
      }
      c.close(s);
      // One more frame, in which a second message would show up.
      s.frame();
      EXPECT_THAT(sent_shown(s), ElementsAre(name)) << id << ": " << c.what;
      EXPECT_FALSE(s.session().shop || s.session().bank_open) << id << ": " << c.what;
    }
  }
}

TEST(BankWindow, SlotsHoverAndWithdrawing) {
  Screen screen;
  screen.play();
  session::Inventory inv;
  // Only slots 1 and 2 are filled, yet all 30 must be drawn.
  inv.bank.resize(30);
  inv.bank[1] = item("Ring", 3);
  inv.bank[2] = item("Coin", 4, 30);
  screen.session().inventory = inv;
  screen.session().bank_open = true;
  screen.frame(3);
  const auto all = slots(screen, "bank");
  ASSERT_EQ(all.size(), 30u);
  // Slot 11 is the first of the second row, 2 below the bottom of slot 0.
  EXPECT_EQ(all[11]->min.y, all[0]->max.y + 2) << "11 a row";
  EXPECT_EQ(all[1]->tip, "Ring\nDrag to your inventory to withdraw.");
  // A plain click does nothing in the bank. Withdrawing needs a drag or the menu of the right
  // button.
  screen.click(all[1]->centre());
  EXPECT_THAT(sent_shown(screen), IsEmpty()) << "no click action";
  screen.right_click(all[1]->centre());
  screen.click(screen.shown().find(Shown::Kind::Entry, "Withdraw Ring", "bank")->centre());
  // Slot 1, one item: a single Ring goes out without a question.
  EXPECT_THAT(sent_shown(screen), ElementsAre("Withdraw(1, 1)"));

  // A fresh screen for the stack of 30, where the same menu entry must open the prompt and send
  // nothing yet.
  Screen again;
  again.play();
  again.session().inventory = inv;
  again.session().bank_open = true;
  again.frame(3);
  again.right_click(slots(again, "bank")[2]->centre());
  const Shown* coin = again.shown().find(Shown::Kind::Entry, "Withdraw Coin", "bank");
  ASSERT_TRUE(coin);
  again.click(coin->centre());
  // The prompt is put into the session when the outcome is applied, and is looked for after one
  // more frame.
  again.frame();
  EXPECT_TRUE(again.shown().has_text("Withdraw how many? (1 to 30)", "how-many"));
  EXPECT_THAT(sent_shown(again), IsEmpty());
}

// Either answer must send its message once and clear the request, and the window must be gone in
// the next frame.
TEST(TradeRequest, AnswersAndClears) {
  for (bool accept : {true, false}) {
    Screen screen;
    screen.play();
    screen.session().trade_request = "Ann";
    screen.frame(2);
    EXPECT_TRUE(screen.shown().has_text("Ann wants to trade with you.", "trade-request"));
    ASSERT_TRUE(screen.click(accept ? "Accept" : "Decline", "trade-request"));
    EXPECT_THAT(sent_shown(screen), ElementsAre(accept ? "AnswerTrade(true)" : "AnswerTrade(false)"));
    EXPECT_FALSE(screen.session().trade_request);
    screen.frame();
    EXPECT_FALSE(screen.shown().window("trade-request"));
  }
}

// A screen in play with a running trade: two items of our own, the second a stack of 4, against
// one of theirs.
struct Trading : Screen {
  Trading() {
    play();
    protocol::TradeView t = trade("Ann", {{0, item("A", 1)}, {1, item("B", 2, 4)}});
    t.their_offer = {item("Gem", 3)};
    t.my_worth = 120;
    t.their_worth = 80;
    session().trade = t;
    frame(2);
    sent();
  }
};

TEST(TradeWindow, ShowsBothSidesAndAcceptance) {
  Trading t;
  const Shown* w = t.shown().window("trade");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->text, "Trading with Ann");
  // The whole text in drawing order. The "4" is the count on the stack's slot, and the empty
  // strings are the acceptance lines before anyone accepts.
  EXPECT_THAT(t.shown().texts("trade"),
              ElementsAre("Your offer", "4", "Worth 120", "", "Ann's offer", "Worth 80", "",
                          "Drag an item here from your inventory to offer it. Any change clears both acceptances."));
  // Our two slots are drawn first, so index 2 is the partner's Gem.
  const auto all = slots(t, "trade");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2]->tip, "Gem");
  EXPECT_EQ(all[1]->tip, "B (4)\nClick, or drag to your inventory, to take it back.");
  t.click(all[2]->centre());
  EXPECT_THAT(sent_shown(t), IsEmpty()) << "their items only describe";

  ASSERT_TRUE(t.click("Accept", "trade"));
  EXPECT_THAT(sent_shown(t), ElementsAre("AcceptTrade"));
  // The click on Accept only sends a message, so the test sets both flags by hand, as an arriving
  // view would.
  t.session().trade->i_accept = true;
  t.session().trade->they_accept = true;
  t.frame();
  EXPECT_TRUE(t.shown().has_text("You accept.", "trade"));
  EXPECT_TRUE(t.shown().has_text("They accept.", "trade"));
  EXPECT_FALSE(t.shown().button("Accept", "trade")->enabled);
  // The click finds the button and lands on it, but a disabled button must send nothing.
  ASSERT_TRUE(t.click("Accept", "trade"));
  EXPECT_THAT(sent_shown(t), IsEmpty());
  // Once the acceptance is withdrawn, the button must work again.
  t.session().trade->i_accept = false;
  t.frame();
  EXPECT_TRUE(t.shown().button("Accept", "trade")->enabled);
}

// The Cancel button, the title bar's close button and Escape must each end the trade with a single
// message and take the window away.
TEST(TradeWindow, EachCancelSendsOnce) {
  const std::function<void(Screen&)> ways[] = {
      [](Screen& s) { ASSERT_TRUE(s.click("Cancel", "trade")); },
      [](Screen& s) {
        const Shown* w = s.shown().window("trade");
        const float bar = ImGui::GetFrameHeight();
        s.click(ImVec2{w->max.x - bar / 2 - 1, w->min.y + bar / 2});
      },
      [](Screen& s) { s.tap(Key::Escape); },
  };
  for (const auto& way : ways) {
    Trading t;
    way(t);
    t.frame();
    EXPECT_THAT(sent_shown(t), ElementsAre("CancelTrade"));
    EXPECT_FALSE(t.session().trade);
    EXPECT_FALSE(t.shown().window("trade"));
  }
}

}  // namespace
}  // namespace client::ui
