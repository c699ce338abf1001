// The drop table, real drags between the windows, and the "How many?" window.

#include "client/ui/dragging.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>

#include "client/session/session.hpp"
#include "client/ui/items_testing.hpp"

namespace client::dragging {
namespace {

using engine::Key;
using game_core::item::WornSlot;
using session::Session;
using ui::testing::corner;
using ui::testing::item;
using ui::testing::Options;
using ui::testing::place;
using ui::testing::Screen;
using ui::testing::sent_shown;
using ui::testing::slots;
using ui::testing::trade;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Names = std::vector<std::string>;

// Flattens an outcome into one string, so the tables below can compare plain text: a message goes
// through show(), a prompt becomes verb, slot and maximum, and the empty alternative is "nothing".
// A stack of 2 from slot 3 released on the bank reads "Ask(Deposit, 3, 2)".
std::string shown(const DragOutcome& o) {
  if (const auto* s = std::get_if<DragOutcome::Send>(&o.what)) return ui::testing::show(s->msg);
  if (const auto* a = std::get_if<DragOutcome::AskAmount>(&o.what))
    return fmt::format("Ask({}, {}, {})", word(a->verb), a->slot, a->max);
  return "nothing";
}

TEST(DropTable, EverySourceOnEveryTarget) {
  using T = DropTarget;
  // The order here is the column order of the expected lists below, so a new target needs a new
  // column in each row. Inventory and bank appear three times: the bare window, slot 3, which is
  // the slot the bag and bank sources come from, and slot 5, a different one.
  const DropTarget targets[] = {{T::Inventory{}}, {T::Inventory{3}}, {T::Inventory{5}}, {T::Equipment{}},
                                {T::Bank{}},      {T::Bank{3}},      {T::Bank{5}},      {T::Shop{}},
                                {T::Trade{}},     {T::Hotbar{5}},    {T::Map{}}};
  const std::string n = "nothing";
  // The loop at the end reads expected[t] without a bounds check, so a row must hold exactly one
  // text per target.
  struct Row {
    Carried carried;
    std::vector<std::string> expected;  // per target above
  };
  // Counts 0 and 1 must give the same row: the amount is 1 and no question is asked. The bare
  // inventory window and the item's own slot do nothing, while another slot means a move.
  const auto single = [&](std::uint32_t count) -> Row {
    return {{Carried::Inventory{3, count}, 9},
            {n, n, "MoveItem(3, 5)", "Wear(3)", "Deposit(3, 1)", "Deposit(3, 1)", "Deposit(3, 1)", "SellOne(3)",
             "Offer(3, 1)", "SetHotbar(5, Item(3))", "DropItem(3, 1)"}};
  };
  // The mirror of the bag row. A withdrawal does not carry the bag slot it was released on, so the
  // window, slot 3 and slot 5 give the same message. Within the bank, a different slot is the one
  // target that moves the item.
  const auto bank_single = [&](std::uint32_t count) -> Row {
    return {{Carried::Bank{3, count}, 9},
            {"Withdraw(3, 1)", "Withdraw(3, 1)", "Withdraw(3, 1)", n, n, n, "MoveInBank(3, 5)", n, n, n, n}};
  };
  // From a count of 2 upwards the bag's deposit, offer and drop, and the bank's withdrawal, turn
  // into questions bounded by the count. Moving, wearing, selling one and setting the hotbar stay
  // plain messages for a stack. Worn, shop and offer sources act on the inventory alone, and a
  // spell on the hotbar alone.
  const Row rows[] = {
      single(0),
      single(1),
      {{Carried::Inventory{3, 2}, 9},
       {n, n, "MoveItem(3, 5)", "Wear(3)", "Ask(Deposit, 3, 2)", "Ask(Deposit, 3, 2)", "Ask(Deposit, 3, 2)",
        "SellOne(3)", "Ask(Offer, 3, 2)", "SetHotbar(5, Item(3))", "Ask(Drop, 3, 2)"}},
      bank_single(0),
      bank_single(1),
      {{Carried::Bank{3, 2}, 9},
       {"Ask(Withdraw, 3, 2)", "Ask(Withdraw, 3, 2)", "Ask(Withdraw, 3, 2)", n, n, n, "MoveInBank(3, 5)", n, n, n,
        n}},
      {{Carried::Worn{WornSlot::Helmet}, 9},
       {"TakeOff(Helmet)", "TakeOff(Helmet)", "TakeOff(Helmet)", n, n, n, n, n, n, n, n}},
      {{Carried::Shop{4}, 9}, {"Buy(4)", "Buy(4)", "Buy(4)", n, n, n, n, n, n, n, n}},
      {{Carried::Offer{2}, 9}, {"TakeBack(2)", "TakeBack(2)", "TakeBack(2)", n, n, n, n, n, n, n, n}},
      {{Carried::Spell{2}, 9}, {n, n, n, n, n, n, n, n, n, "SetHotbar(5, Spell(2))", n}},
  };
  // Ten rows by eleven targets make 110 checks. EXPECT rather than ASSERT lets the run go on after
  // a wrong cell, and the two indices name the cell.
  for (std::size_t r = 0; r < std::size(rows); ++r)
    for (std::size_t t = 0; t < std::size(targets); ++t)
      EXPECT_EQ(shown(outcome(rows[r].carried, targets[t])), rows[r].expected[t]) << "row " << r << " target " << t;
}

TEST(DropTable, ReadsTypedAmounts) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> value;
  };
  // The upper edge is tested from both sides: 4294967295 is the largest 32-bit value, and one more
  // must be refused, not wrapped to 0. Zero reads as a valid number here; it is the "How many?"
  // window that declines to send it.
  const Case cases[] = {{"12", 12},      {" +7 ", 7},         {"0", 0},        {"", std::nullopt},
                        {"abc", std::nullopt}, {"-1", std::nullopt}, {"+", std::nullopt},
                        {"4294967295", 4294967295u}, {"4294967296", std::nullopt}, {"1 2", std::nullopt},
                        {"++1", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(read_amount(c.text), c.value) << '"' << c.text << '"';
}

// The game screen, 1280 by 800, in the game, with the windows placed apart: the map view is
// (0, 0) to (512, 384).
struct Desk {
  // The lambda sets the size before the Screen is constructed, because a default member
  // initializer has room for just one expression.
  Screen screen{[] {
    Options o;
    o.width = 1280;
    o.height = 800;
    return o;
  }()};
  Session& s() { return screen.session(); }

  // Indices matter here: the tests expect messages that name these slots, such as DropItem(3, 1)
  // for the Potion. Arrow and Coin are the stacks that lead to a question, and the other items
  // count as single.
  Desk() {
    screen.play();
    session::Inventory inv;
    // Eight slots with three filled leaves free ones to drop on, such as slot 6 for MoveItem(3, 6)
    // and slot 5 for Withdraw(0, 1).
    inv.items.resize(8);
    inv.items[1] = item("Sword", 4);
    inv.items[3] = item("Potion", 5);
    inv.items[4] = item("Arrow", 6, 5);
    inv.worn.emplace_back(WornSlot::Helmet, item("Cap", 7));
    inv.bank.resize(4);
    inv.bank[0] = item("Ring", 8);
    inv.bank[2] = item("Coin", 11, 30);
    s().inventory = inv;
    s().spells.resize(3);
    // Placed at index 2 behind two default spells, so that SetHotbar(0, Spell(2)) shows the book
    // slot being sent.
    s().spells[2] = protocol::SpellView{"Spark", "", 12, 5, 1, 0, 0, 3, 0, true};
  }

  // Opens the windows and places them apart.
  void open(std::function<void(Session&)> setup) {
    // The setup has to run before the frames, since the loop below can find and move just the
    // windows that were drawn.
    setup(s());
    screen.frame(2);
    // Each position lies right of x = 512 or below y = 384, which keeps the map view free for a
    // release at (100, 100). Shop and spell-book share a place, so a test that opens both needs
    // another position for one of them.
    const std::pair<const char*, ImVec2> places[] = {
        {"inventory", {560, 420}}, {"equipment", {1100, 420}}, {"bank", {540, 10}}, {"hotbar", {1120, 10}},
        {"trade", {540, 200}},     {"shop", {20, 420}},        {"spell-book", {20, 420}}};
    for (auto [id, at] : places)
      if (screen.shown().window(id)) place(screen, id, at);
    screen.frame();
    screen.sent();
  }

  // Looks the slot up in what is shown now, so it stays right after a window was moved. A bad
  // index records a failure and yields a point off the screen, which avoids reading past the list.
  // ASSERT_LT would not compile here, because it returns without a value.
  ImVec2 slot(std::string_view window, std::size_t i) {
    auto all = slots(screen, window);
    EXPECT_LT(i, all.size()) << window;
    return i < all.size() ? all[i]->centre() : ImVec2{-50, -50};
  }
};

TEST(Dragging, ReleasesBetweenTheWindows) {
  const auto inventory = [](Session& s) { s.inventory_open = true; };
  struct Case {
    const char* what;
    std::function<void(Session&)> open;
    // Functions instead of points, because a slot has no position until this case's own Desk has
    // opened and placed its windows.
    std::function<ImVec2(Desk&)> from, to;
    Names sent;  // and "asks {verb}" for a prompt
  };
  // These helpers return lambdas that outlive the call, so they capture by copy; capturing by
  // reference would leave them with dangling parameters.
  const auto at = [](const char* window, std::size_t i) { return [=](Desk& d) { return d.slot(window, i); }; };
  const auto in = [](const char* window) { return [=](Desk& d) { return corner(d.screen, window); }; };
  const auto point = [](ImVec2 p) { return [=](Desk&) { return p; }; };
  // An empty list means that neither a message nor a question may follow. The Sword is released on
  // equipment cells 0 and 3 and gives Wear(1) both times, so the cell that was hit does not
  // matter.
  const Case cases[] = {
      {"bag slot 3 onto hotbar slot 5", inventory, at("inventory", 3), at("hotbar", 5), {"SetHotbar(5, Item(3))"}},
      {"spell 2 onto hotbar slot 0", [](Session& s) { s.spell_book_open = true; }, at("spell-book", 2),
       at("hotbar", 0), {"SetHotbar(0, Spell(2))"}},
      {"spell 2 onto the inventory", [](Session& s) { s.spell_book_open = s.inventory_open = true; },
       at("spell-book", 2), at("inventory", 3), {}},
      {"a bag item onto its own slot", inventory, at("inventory", 3), at("inventory", 3), {}},
      {"a bag item onto another slot", inventory, at("inventory", 3), at("inventory", 6), {"MoveItem(3, 6)"}},
      {"a bag item onto empty inventory space", inventory, at("inventory", 3), in("inventory"), {}},
      {"a bag item onto the helmet cell", [](Session& s) { s.inventory_open = s.equipment_open = true; },
       at("inventory", 1), at("equipment", 0), {"Wear(1)"}},
      {"a bag item onto an empty equipment cell", [](Session& s) { s.inventory_open = s.equipment_open = true; },
       at("inventory", 1), at("equipment", 3), {"Wear(1)"}},
      {"a bank item onto the equipment", [](Session& s) { s.bank_open = s.equipment_open = true; }, at("bank", 0),
       at("equipment", 2), {}},
      {"a bank item onto the trade window", [](Session& s) { s.bank_open = true, s.trade = trade("Ann"); },
       at("bank", 0), in("trade"), {}},
      {"a bank item onto a bag slot", [](Session& s) { s.bank_open = s.inventory_open = true; }, at("bank", 0),
       at("inventory", 5), {"Withdraw(0, 1)"}},
      {"a bank item onto empty inventory space", [](Session& s) { s.bank_open = s.inventory_open = true; },
       at("bank", 0), in("inventory"), {"Withdraw(0, 1)"}},
      {"a bank stack onto the inventory", [](Session& s) { s.bank_open = s.inventory_open = true; }, at("bank", 2),
       at("inventory", 0), {"asks Withdraw"}},
      {"a bank item onto another bank slot", [](Session& s) { s.bank_open = true; }, at("bank", 0), at("bank", 3),
       {"MoveInBank(0, 3)"}},
      {"a worn item onto the inventory", [](Session& s) { s.inventory_open = s.equipment_open = true; },
       at("equipment", 0), at("inventory", 2), {"TakeOff(Helmet)"}},
      {"a shop entry onto the inventory",
       [](Session& s) {
         s.inventory_open = true;
         s.shop = protocol::ShopView{"Smithy", 50, "Gold", {{item("Axe", 3), item("Gold", 1, 2)}}};
       },
       at("shop", 0), in("inventory"), {"Buy(0)"}},
      {"my third offer onto the inventory",
       [](Session& s) {
         s.inventory_open = true;
         // Three offers, with the last one dragged, so that the expected TakeBack(2) can't come
         // from an index that is stuck at 0. My side comes first among the slots of the trade
         // window, which is why index 2 finds it.
         s.trade = trade("Ann", {{0, item("A", 1)}, {1, item("B", 2)}, {2, item("C", 3)}});
       },
       at("trade", 2), in("inventory"), {"TakeBack(2)"}},
      {"a single item onto the map", inventory, at("inventory", 3), point({100, 100}), {"DropItem(3, 1)"}},
      {"a stack onto the map", inventory, at("inventory", 4), point({100, 100}), {"asks Drop"}},
      {"a stack onto the bank window", [](Session& s) { s.bank_open = s.inventory_open = true; },
       at("inventory", 4), in("bank"), {"asks Deposit"}},
      {"elsewhere", inventory, at("inventory", 3), point({1270, 790}), {}},
  };
  for (const Case& c : cases) {
    Desk desk;
    desk.open(c.open);
    // Both points are read before the drag starts, from the layout that open() left behind.
    const ImVec2 from = c.from(desk), to = c.to(desk);
    desk.screen.drag(from, to);
    desk.screen.frame();
    Names got = sent_shown(desk.screen);
    // A prompt lives in the session and is not a message, so it joins the list as text. One
    // comparison then covers both, and a release that sent something and also asked would fail.
    if (const auto& prompt = desk.s().amount_prompt) got.push_back(fmt::format("asks {}", word(prompt->verb)));
    EXPECT_EQ(got, c.sent) << c.what;
    EXPECT_FALSE(dragged()) << c.what << ": the payload ends with the release";
  }
}

TEST(Dragging, AWindowAboveTheMapViewTakesTheRelease) {
  Desk desk;
  desk.open([](Session& s) { s.inventory_open = true; });
  // Moves the inventory from its usual place into the map view. The same release would mean
  // DropItem(3, 1) on the map but nothing on the inventory, so an empty list tells which of the
  // two took it.
  place(desk.screen, "inventory", {100, 100});
  desk.screen.drag(desk.slot("inventory", 3), corner(desk.screen, "inventory"));
  EXPECT_THAT(sent_shown(desk.screen), IsEmpty()) << "dropped on the inventory, not on the map under it";
}

TEST(Dragging, MyOfferClickedIsTakenBack) {
  Desk desk;
  desk.open([](Session& s) {
    s.trade = trade("Ann", {{0, item("A", 1)}, {1, item("B", 2)}, {2, item("C", 3)}});
  });
  // A plain click on the slot, with no drag and no inventory window open, must give the same
  // message as dragging the offer to the inventory.
  desk.screen.click(desk.slot("trade", 2));
  EXPECT_THAT(sent_shown(desk.screen), ElementsAre("TakeBack(2)"));
}

TEST(Dragging, AReleaseFromASourceANewViewChangedDoesNothing) {
  struct Case {
    const char* what;
    std::function<void(Session&)> change;
    Names sent;
  };
  const Case cases[] = {
      {"unchanged", [](Session&) {}, {"DropItem(3, 1)"}},
      {"the slot emptied", [](Session& s) { s.inventory->items[3].reset(); }, {}},
      {"another item there", [](Session& s) { s.inventory->items[3] = item("Sword", 4); }, {}},
      {"the inventory gone", [](Session& s) { s.inventory.reset(); }, {}},
  };
  for (const Case& c : cases) {
    Desk desk;
    desk.open([](Session& s) { s.inventory_open = true; });
    // The drag is fed in by hand, because the change to the session has to fall between the press
    // and the release, and Screen::drag would run through both.
    auto& events = desk.screen.world().resource<engine::InputEvents>();
    const ImVec2 from = desk.slot("inventory", 3);
    events.cursor_moved({from.x, from.y});
    events.button(engine::MouseButton::Left, true);
    desk.screen.frame();
    // Twelve pixels each way is beyond Dear ImGui's default drag threshold of 6, so the drag
    // begins near the slot before the pointer goes to the map.
    desk.screen.move({from.x + 12, from.y + 12});
    desk.screen.move({100, 100});
    c.change(desk.s());  // a view arrives while the drag is held
    // The pointer stays where it was, so the changed session is the one difference from the step
    // before.
    desk.screen.move({100, 100});
    events.button(engine::MouseButton::Left, false);
    desk.screen.frame();
    EXPECT_EQ(sent_shown(desk.screen), c.sent) << c.what;
  }
}

// A stack of 5 arrows in bag slot 4 dropped on the bank window: the prompt is open.
struct Prompted : Desk {
  // The release is on the bank's corner and not on one of its slots, and the count of 5 makes it a
  // question instead of a message.
  Prompted() {
    open([](Session& s) { s.bank_open = s.inventory_open = true; });
    screen.drag(slot("inventory", 4), corner(screen, "bank"));
    screen.frame(2);
  }
  // Reads the text as drawn, not the session's copy. When the field is missing, "(none)" makes the
  // comparison fail with a readable message instead of dereferencing null.
  std::string field() {
    const auto* f = screen.shown().field("amount");
    return f ? f->text : "(none)";
  }
};

TEST(AmountWindow, AsksWithTheVerbAndTheBoundAndSelectsTheText) {
  Prompted p;
  ASSERT_TRUE(p.s().amount_prompt);
  EXPECT_TRUE(p.screen.shown().window("how-many"));
  EXPECT_TRUE(p.screen.shown().has_text("Deposit how many? (1 to 5)", "how-many"));
  // The field starts out filled with the maximum, so confirming at once means the whole stack.
  EXPECT_EQ(p.field(), "5");
  EXPECT_TRUE(p.screen.shown().field("amount")->focused);
  p.screen.type("12");
  EXPECT_EQ(p.field(), "12") << "the typed text replaced the selected 5";
  ASSERT_TRUE(p.screen.click("OK", "how-many"));
  // 12 is above the bound of 5 and is lowered to it, not refused.
  EXPECT_THAT(sent_shown(p.screen), ElementsAre("Deposit(4, 5)"));
  EXPECT_FALSE(p.s().amount_prompt);
}

TEST(AmountWindow, WhatIsNotANumberSendsNothingAndKeepsTheText) {
  for (const char* text : {"", "0", "abc", "-1", "+", "4294967296"}) {
    // A new prompt for each text, starting from the selected 5. An empty text can't be typed, so
    // Backspace deletes the selection instead.
    Prompted p;
    // Typed over the selected "5".
    if (*text) p.screen.type(text);
    else p.screen.tap(Key::Backspace);
    ASSERT_TRUE(p.screen.click("OK", "how-many")) << text;
    EXPECT_THAT(sent_shown(p.screen), IsEmpty()) << text;
    ASSERT_TRUE(p.s().amount_prompt) << text;
    // The refused text must survive unchanged, including "0" and "4294967296", so that the player
    // can correct it.
    EXPECT_EQ(p.s().amount_prompt->text, text);
  }
  Prompted p;
  p.screen.type(" +7 ");
  ASSERT_TRUE(p.screen.click("OK", "how-many"));
  EXPECT_THAT(sent_shown(p.screen), ElementsAre("Deposit(4, 5)")) << "7 lowered to the stack";
}

TEST(AmountWindow, EnterIsOkAndEscapeCancelsAlone) {
  {
    Prompted p;
    // 3 lies within 1 to 5, so it is sent as typed, without the lowering seen elsewhere.
    p.screen.type("3");
    p.screen.tap(Key::Enter);
    EXPECT_THAT(sent_shown(p.screen), ElementsAre("Deposit(4, 3)"));
    EXPECT_FALSE(p.s().amount_prompt);
  }
  {
    Prompted p;
    // Adds a trade next to the open bank, which gives Escape three things it could close; the
    // prompt alone may go.
    p.s().trade = trade("Ann");
    p.screen.tap(Key::Escape);
    EXPECT_THAT(sent_shown(p.screen), IsEmpty());
    EXPECT_FALSE(p.s().amount_prompt);
    EXPECT_TRUE(p.s().bank_open && p.s().trade) << "Escape closed only the prompt";
  }
}

TEST(AmountWindow, OffersDropsAndALaterAskReplaces) {
  Desk desk;
  // Fills two slots the fixture leaves empty. The different counts, 20 and 12, show which item a
  // prompt is asking about.
  desk.s().inventory->items[5] = item("Bolt", 9, 20);
  desk.s().inventory->items[6] = item("Stone", 10, 12);
  desk.open([](Session& s) {
    s.inventory_open = true;
    s.trade = trade("Ann");
  });
  desk.screen.drag(desk.slot("inventory", 5), corner(desk.screen, "trade"));
  desk.screen.frame();
  EXPECT_TRUE(desk.screen.shown().has_text("Offer how many? (1 to 20)", "how-many"));

  // The trade's menu offers; without one, "Drop {}" asks.
  desk.s().trade.reset();
  // Draws once without the trade, so that the menu opened next is built for a session that has
  // none.
  desk.screen.frame();
  desk.screen.right_click(desk.slot("inventory", 6));
  const auto* drop = desk.screen.shown().find(engine::gui::Shown::Kind::Entry, "Drop Stone", "inventory");
  ASSERT_TRUE(drop);
  desk.screen.click(drop->centre());
  desk.screen.frame();
  ASSERT_TRUE(desk.s().amount_prompt);
  // Verb and maximum both have to be the new ones: Drop with 12, where the earlier question was
  // Offer with 20.
  EXPECT_EQ(desk.s().amount_prompt->verb, AmountVerb::Drop);
  EXPECT_EQ(desk.s().amount_prompt->max, 12u);
  EXPECT_TRUE(desk.screen.shown().has_text("Drop how many? (1 to 12)", "how-many"));
  // Asking sends nothing by itself, and neither question was confirmed.
  EXPECT_THAT(sent_shown(desk.screen), IsEmpty());
}

TEST(AmountWindow, ActsOnlyOnTheItemItAskedAbout) {
  struct Case {
    const char* what;
    std::optional<protocol::ItemView> now;  // in bag slot 4 when OK is clicked
    Names sent;
    // Whether the prompt outlives the next frame. It closes by itself once the slot is empty or
    // holds another item, but a smaller stack of the same item keeps it open.
    bool open_after_view;
  };
  const Case cases[] = {
      {"unchanged", item("Arrow", 6, 5), {"Deposit(4, 5)"}, true},
      {"3 of the 5 left", item("Arrow", 6, 3), {"Deposit(4, 3)"}, true},
      {"a sword now", item("Sword", 4), {}, false},
      {"emptied", std::nullopt, {}, false},
  };
  for (const Case& c : cases) {
    Prompted p;
    // Changes the slot behind the open prompt. With 3 arrows left, the amount of 5 it started with
    // must go out as Deposit(4, 3), so the bound follows the current stack.
    p.s().inventory->items[4] = c.now;
    p.screen.frame();
    EXPECT_EQ(p.s().amount_prompt.has_value(), c.open_after_view) << c.what;
    // A closed prompt has no OK button to click; for those cases the check below still demands
    // that nothing was sent.
    if (p.s().amount_prompt) {
      ASSERT_TRUE(p.screen.click("OK", "how-many")) << c.what;
    }
    EXPECT_EQ(sent_shown(p.screen), c.sent) << c.what;
  }
}

}  // namespace
}  // namespace client::dragging
