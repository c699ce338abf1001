// Slot buttons, descriptions, and the inventory, equipment and character windows on the headless
// fixture.

#include "client/ui/items.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "client/session/session.hpp"
#include "client/ui/items_testing.hpp"

namespace client::ui {
namespace {

using engine::gui::Shown;
using game_core::item::WornSlot;
using session::Session;
using testing::item;
using testing::right_click_entry;
using testing::Screen;
using testing::sent_shown;
using testing::slots;
using testing::trade;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Names = std::vector<std::string>;

// Returns a marker text when the slot is missing, so a comparison fails with a readable message
// instead of reading past the end of the list.
std::string tip_of(Screen& screen, std::string_view window, std::size_t slot) {
  auto all = slots(screen, window);
  return slot < all.size() ? all[slot]->tip : "(no slot)";
}

// The count appears from 2 up, so both 1 and 0 give the bare name. Of the three durability numbers
// only the first two are shown: {7, 20, 100} becomes "7/20".
TEST(Slots, DescribeItems) {
  EXPECT_EQ(describe(item("Arrow", 1, 3, std::nullopt, "Sharp.")), "Arrow (3)\nSharp.");
  EXPECT_EQ(describe(item("Arrow", 1, 3)), "Arrow (3)");
  EXPECT_EQ(describe(item("Sword", 1, 1, protocol::Durability{7, 20, 100})), "Sword\nDurability 7/20");
  EXPECT_EQ(describe(item("Sword", 1, 0)), "Sword");
}

TEST(Slots, CountsFromTwoAndPicturesOutsideTheSheetKeepTheirText) {
  Screen screen;
  screen.play();
  session::Inventory inv;
  // The sheet has 7 columns and 87 rows, 609 cells numbered 0 to 608, so 609 is the first number
  // outside it. Such an item must still have its label and hover text.
  inv.items = {item("Arrow", 1, 12), item("Stone", 2, 1), item("Odd", 609, 2), std::nullopt};
  screen.session().inventory = inv;
  screen.session().inventory_open = true;
  screen.frame(2);
  const auto all = slots(screen, "inventory");
  ASSERT_EQ(all.size(), 4u);
  const Shown* twelve = screen.shown().find(Shown::Kind::Text, "12", "inventory");
  ASSERT_TRUE(twelve);
  EXPECT_EQ(twelve->colour, IM_COL32(255, 255, 255, 255));
  // The count is aligned by its bottom right corner, 3 points in from the slot's right edge and 2
  // up from its bottom, so longer numbers grow to the left.
  EXPECT_NEAR(twelve->max.x, all[0]->max.x - 3, 0.5);
  EXPECT_NEAR(twelve->max.y, all[0]->max.y - 2, 1.5);
  EXPECT_FALSE(screen.shown().has_text("1", "inventory")) << "no count for a stack of 1";
  EXPECT_EQ(all[2]->text, "Odd");
  EXPECT_EQ(all[2]->tip, "Odd (2)\nDouble-click to use. Drag to wear, drop or move.");
  EXPECT_GE(all[3]->max.x - all[3]->min.x, 40);
  EXPECT_GE(all[3]->max.y - all[3]->min.y, 40);
}

TEST(Inventory, WaitsForTheServerAndDrawsSlotsBelow65536) {
  Screen screen;
  screen.play();
  screen.session().inventory_open = true;
  screen.frame();
  EXPECT_TRUE(screen.shown().has_text("Waiting for the server…", "inventory"));
  session::Inventory inv;
  // Two entries more than a 16-bit position can name. Position 65535 is the last one drawn, and
  // the item put at 65536 must not appear.
  inv.items.resize(65538);
  inv.items[65536] = item("Far", 1);
  screen.session().inventory = inv;
  screen.frame();
  EXPECT_EQ(slots(screen, "inventory").size(), 65536u);
}

// The hint and the menu rank the open windows differently. A shop comes before the bank in both,
// but with the bank and a trade open together the hint speaks of the bank while the menu offers
// the item to the trade. With none of them open, the menu holds two entries instead of one.
TEST(Inventory, HintAndMenuFollowTheOpenWindows) {
  struct Case {
    const char* what;
    std::function<void(Session&)> open;
    std::string hint;
    Names menu;
  };
  const Case cases[] = {
      {"shop and bank",
       [](Session& s) {
         s.shop = protocol::ShopView{};
         s.bank_open = true;
       },
       "Drag to the shop to sell one.", {"Sell one Potion"}},
      {"bank and trade",
       [](Session& s) {
         s.bank_open = true;
         s.trade = trade("Ann");
       },
       "Drag to the bank to deposit.", {"Offer Potion"}},
      {"bank", [](Session& s) { s.bank_open = true; }, "Drag to the bank to deposit.", {"Deposit Potion"}},
      {"trade", [](Session& s) { s.trade = trade("Ann"); }, "Drag to the trade window to offer.", {"Offer Potion"}},
      {"none", [](Session&) {}, "Double-click to use. Drag to wear, drop or move.", {"Add to hotbar", "Drop Potion"}},
  };
  for (const Case& c : cases) {
    Screen screen({.width = 1280, .height = 800});
    screen.play();
    session::Inventory inv;
    inv.items = {item("Potion", 3)};
    screen.session().inventory = inv;
    screen.session().inventory_open = true;
    c.open(screen.session());
    screen.frame(2);
    // Moves the inventory towards the bottom right, away from the windows the case has opened, so
    // that the hover and the right-click reach its slot.
    testing::place(screen, "inventory", {900, 500});
    EXPECT_EQ(tip_of(screen, "inventory", 0), "Potion\n" + c.hint) << c.what;
    screen.right_click(slots(screen, "inventory")[0]->centre());
    Names menu;
    // Collects the complete menu in drawing order, so an extra, missing or reordered entry fails
    // the comparison.
    for (const Shown* e : screen.shown().all(Shown::Kind::Entry, "inventory")) menu.push_back(e->text);
    EXPECT_EQ(menu, c.menu) << c.what;
  }
}

// The item sits in slot 1 behind an empty slot, which shows that messages carry the slot's
// position and not the item's rank among the filled ones. It is a stack of 1, so offering,
// depositing and dropping send a count of 1 at once. In the hotbar case slot 0 is already taken by
// "Fire", so the item goes to hotbar slot 1.
TEST(Inventory, MenuEntriesAndDoubleClick) {
  struct Case {
    const char* what;
    std::function<void(Session&)> open;
    const char* entry;
    Names sent;
  };
  const Case cases[] = {
      {"sell", [](Session& s) { s.shop = protocol::ShopView{}; }, "Sell one Potion", {"SellOne(1)"}},
      {"offer", [](Session& s) { s.trade = trade("Ann"); }, "Offer Potion", {"Offer(1, 1)"}},
      {"deposit", [](Session& s) { s.bank_open = true; }, "Deposit Potion", {"Deposit(1, 1)"}},
      {"drop", [](Session&) {}, "Drop Potion", {"DropItem(1, 1)"}},
      {"add to the hotbar", [](Session& s) { s.hotbar = {protocol::HotbarView{"Fire", 1, 0}}; }, "Add to hotbar",
       {"SetHotbar(1, Item(1))"}},
  };
  for (const Case& c : cases) {
    Screen screen({.width = 1280, .height = 800});
    screen.play();
    session::Inventory inv;
    inv.items = {std::nullopt, item("Potion", 3)};
    screen.session().inventory = inv;
    screen.session().inventory_open = true;
    c.open(screen.session());
    screen.frame(2);
    testing::place(screen, "inventory", {900, 500});
    // Empties the record of messages first, so that only what the menu entry sends is compared.
    screen.sent();
    right_click_entry(screen, "inventory", 1, c.entry);
    EXPECT_EQ(sent_shown(screen), c.sent) << c.what;
  }
  Screen screen;
  screen.play();
  session::Inventory inv;
  inv.items = {std::nullopt, item("Potion", 3)};
  screen.session().inventory = inv;
  screen.session().inventory_open = true;
  screen.frame(2);
  // The point is kept for both clicks, because ImGui counts a double click only when the second
  // press follows soon after the first and close to it. The first click must send nothing; the
  // second completes the pair and uses the item.
  const ImVec2 at = slots(screen, "inventory")[1]->centre();
  screen.click(at);
  EXPECT_THAT(sent_shown(screen), IsEmpty()) << "one click uses nothing";
  screen.click(at);
  EXPECT_THAT(sent_shown(screen), ElementsAre("UseItem(1)"));
}

TEST(Equipment, HoverTextsAndTakingOff) {
  Screen screen;
  screen.play();
  screen.session().equipment_open = true;
  screen.frame();
  const auto empty = slots(screen, "equipment");
  // The four cells are there before any inventory has arrived, each saying what could be worn in
  // it.
  ASSERT_EQ(empty.size(), 4u) << "four empty cells without an inventory";
  EXPECT_EQ(empty[0]->tip, "Helmet: nothing worn. Drag an item here to wear it.");

  session::Inventory inv;
  // The sword is the first and only entry of the worn list, yet it must appear in cell 1: cells
  // are filled by the entry's worn slot and not by its place in the list.
  inv.worn = {{WornSlot::Weapon, item("Sword", 4, 1, protocol::Durability{10, 40, 100})}};
  screen.session().inventory = inv;
  screen.frame();
  const auto cells = slots(screen, "equipment");
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[1]->tip, "Weapon: Sword\nDurability 10/40\nClick, or drag to the inventory, to take off.");
  EXPECT_EQ(cells[3]->tip, "Shield: nothing worn. Drag an item here to wear it.");
  screen.click(cells[1]->centre());
  // The Shield cell is empty, so this click must add no message after TakeOff(Weapon).
  screen.click(cells[3]->centre());
  EXPECT_THAT(sent_shown(screen), ElementsAre("TakeOff(Weapon)"));
}

TEST(Character, StatsAndLines) {
  Screen screen;
  screen.play();
  screen.session().character_open = true;
  screen.frame();
  EXPECT_TRUE(screen.shown().has_text("Waiting for the server…", "character"));

  protocol::CharacterSheet sheet;
  sheet.name = "Ann";
  sheet.level = 7;
  sheet.experience = 4000;
  sheet.points = 2;
  // The first stat tests the upper limit of the total: 65000 + 1000 would be 66000, and 65535 is
  // shown. The third adds up normally, 5 + 1000 = 1005. An item bonus of 0 is shown as a dash.
  sheet.base_stats = {65000, 10, 5, 3, 1};
  sheet.item_stats = {1000, 0, 1000, 0, 0};
  sheet.hp = 30;
  sheet.max_hp = 40;
  sheet.mp = 5;
  sheet.max_mp = 10;
  screen.session().sheet = sheet;
  screen.frame();
  // Compares all texts of the window in drawing order, so moving a column or a line breaks the
  // test. As next_level has not been set yet, the experience line says "highest level".
  EXPECT_THAT(screen.shown().texts("character"),
              ElementsAre("Ann · level 7", "Stat", "Base", "Items", "Total", "Strength", "65000", "+1000", "65535",
                          "Endurance", "10", "–", "10", "Intelligence", "5", "+1000", "1005", "Agility", "3", "–", "3",
                          "Willpower", "1", "–", "1", "HP 30 / 40   MP 5 / 10", "Experience 4000 (highest level)",
                          "Points to spend: 2"));
  // A maximum of 0 MP removes the MP part from the line, and a set next_level turns the experience
  // line into "4000 / 5000".
  screen.session().sheet->max_mp = 0;
  screen.session().sheet->next_level = 5000;
  screen.frame();
  EXPECT_TRUE(screen.shown().has_text("HP 30 / 40", "character"));
  EXPECT_TRUE(screen.shown().has_text("Experience 4000 / 5000", "character"));
}

}  // namespace
}  // namespace client::ui
