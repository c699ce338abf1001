// Slot buttons, descriptions, and the inventory, equipment, character, hotbar and spell-book
// windows on the headless fixture.

#include "client/ui/items.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "client/session/session.hpp"
#include "client/shell/keys.hpp"
#include "client/ui/items_testing.hpp"

namespace client::ui {
namespace {

using namespace std::chrono_literals;
using engine::gui::Shown;
using game_core::item::WornSlot;
using session::Session;
using testing::item;
using testing::Screen;
using testing::sent_shown;
using testing::slots;
using testing::trade;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Names = std::vector<std::string>;

std::string tip_of(Screen& screen, std::string_view window, std::size_t slot) {
  auto all = slots(screen, window);
  return slot < all.size() ? all[slot]->tip : "(no slot)";
}

void right_click_entry(Screen& screen, std::string_view window, std::size_t slot, std::string_view entry) {
  screen.right_click(slots(screen, window).at(slot)->centre());
  const Shown* e = screen.shown().find(Shown::Kind::Entry, entry, window);
  ASSERT_TRUE(e) << entry;
  screen.click(e->centre());
}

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
  inv.items = {item("Arrow", 1, 12), item("Stone", 2, 1), item("Odd", 609, 2), std::nullopt};
  screen.session().inventory = inv;
  screen.session().inventory_open = true;
  screen.frame(2);
  const auto all = slots(screen, "inventory");
  ASSERT_EQ(all.size(), 4u);
  const Shown* twelve = screen.shown().find(Shown::Kind::Text, "12", "inventory");
  ASSERT_TRUE(twelve);
  EXPECT_EQ(twelve->colour, IM_COL32(255, 255, 255, 255));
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
  inv.items.resize(65538);
  inv.items[65536] = item("Far", 1);
  screen.session().inventory = inv;
  screen.frame();
  EXPECT_EQ(slots(screen, "inventory").size(), 65536u);
}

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
    testing::place(screen, "inventory", {900, 500});
    EXPECT_EQ(tip_of(screen, "inventory", 0), "Potion\n" + c.hint) << c.what;
    screen.right_click(slots(screen, "inventory")[0]->centre());
    Names menu;
    for (const Shown* e : screen.shown().all(Shown::Kind::Entry, "inventory")) menu.push_back(e->text);
    EXPECT_EQ(menu, c.menu) << c.what;
  }
}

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
  ASSERT_EQ(empty.size(), 4u) << "four empty cells without an inventory";
  EXPECT_EQ(empty[0]->tip, "Helmet: nothing worn. Drag an item here to wear it.");

  session::Inventory inv;
  inv.worn = {{WornSlot::Weapon, item("Sword", 4, 1, protocol::Durability{10, 40, 100})}};
  screen.session().inventory = inv;
  screen.frame();
  const auto cells = slots(screen, "equipment");
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[1]->tip, "Weapon: Sword\nDurability 10/40\nClick, or drag to the inventory, to take off.");
  EXPECT_EQ(cells[3]->tip, "Shield: nothing worn. Drag an item here to wear it.");
  screen.click(cells[1]->centre());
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
  sheet.base_stats = {65000, 10, 5, 3, 1};
  sheet.item_stats = {1000, 0, 1000, 0, 0};
  sheet.hp = 30;
  sheet.max_hp = 40;
  sheet.mp = 5;
  sheet.max_mp = 10;
  screen.session().sheet = sheet;
  screen.frame();
  EXPECT_THAT(screen.shown().texts("character"),
              ElementsAre("Ann · level 7", "Stat", "Base", "Items", "Total", "Strength", "65000", "+1000", "65535",
                          "Endurance", "10", "–", "10", "Intelligence", "5", "+1000", "1005", "Agility", "3", "–", "3",
                          "Willpower", "1", "–", "1", "HP 30 / 40   MP 5 / 10", "Experience 4000 (highest level)",
                          "Points to spend: 2"));
  screen.session().sheet->max_mp = 0;
  screen.session().sheet->next_level = 5000;
  screen.frame();
  EXPECT_TRUE(screen.shown().has_text("HP 30 / 40", "character"));
  EXPECT_TRUE(screen.shown().has_text("Experience 4000 / 5000", "character"));
}

struct Bar : Screen {
  Bar() {
    play();
    for (int i = 0; i < 3; ++i) session().hotbar.emplace_back();
    session().hotbar[1] = protocol::HotbarView{"Fire", 4, 7};
    session().hotbar[2] = protocol::HotbarView{"Potion", 5, std::nullopt};
    frame();
    sent();
  }
};

TEST(Hotbar, LabelsClicksHoverAndClear) {
  Bar bar;
  auto& bindings = bar.world().resource<keys::KeyBindings>();
  bindings.keys[keys::Action::Hotbar(0).position()] = *keys::key_named("q");
  bar.frame();
  const auto all = slots(bar, "hotbar");
  ASSERT_EQ(all.size(), 12u);
  const Shown* q = bar.shown().find(Shown::Kind::Text, "Q", "hotbar");
  ASSERT_TRUE(q);
  EXPECT_NEAR(q->min.x, all[0]->min.x + 3, 0.5);
  EXPECT_NEAR(q->min.y, all[0]->min.y + 2, 0.5);
  EXPECT_EQ(q->colour, IM_COL32(220, 220, 220, 255));
  EXPECT_TRUE(bar.shown().has_text("2", "hotbar")) << "slot 1 keeps its default key";

  EXPECT_EQ(all[0]->tip, "Drag a spell or an item here.");
  EXPECT_EQ(all[1]->tip, "Fire\nRight-click to clear.");
  bar.click(all[0]->centre());
  bar.click(all[1]->centre());
  EXPECT_THAT(sent_shown(bar), ElementsAre("UseHotbar(1)"));
  right_click_entry(bar, "hotbar", 2, "Clear");
  EXPECT_THAT(sent_shown(bar), ElementsAre("SetHotbar(2, none)"));
}

TEST(Hotbar, Cooldowns) {
  struct Case {
    const char* what;
    std::chrono::milliseconds length, since;
    std::uint16_t spell;
    std::optional<float> shade;  // the shaded share of the slot's height
    const char* number;
  };
  const Case cases[] = {
      {"10 s, 2.5 s in", 10s, 2500ms, 7, 0.75f, "8"},
      {"a stored length of 0", 0ms, -3000ms, 7, 1.0f, "3"},
      {"ended", 10s, 11s, 7, std::nullopt, nullptr},
      {"an item slot, with an entry for its picture's number", 10s, 2500ms, 5, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    Bar bar;
    const auto start = bar.session().now() - c.since;
    const auto end = c.length == 0ms ? bar.session().now() + 3s : start + c.length;
    bar.session().cooldowns[c.spell] = {end, c.length};
    bar.frame();
    const auto all = slots(bar, "hotbar");
    const Shown* shade = bar.shown().find(Shown::Kind::Rect, "cooldown", "hotbar");
    ASSERT_EQ(shade != nullptr, c.shade.has_value()) << c.what;
    if (shade) {
      const float h = all[1]->max.y - all[1]->min.y;
      EXPECT_NEAR(shade->max.y, all[1]->max.y, 0.01) << c.what;
      EXPECT_NEAR((shade->max.y - shade->min.y) / h, *c.shade, 0.01) << c.what;
      EXPECT_TRUE(bar.shown().has_text(c.number, "hotbar")) << c.what;
      EXPECT_EQ(bar.shown().find(Shown::Kind::Text, c.number, "hotbar")->colour, IM_COL32(255, 170, 40, 255));
    }
  }
}

TEST(Hotbar, AddToHotbarAndShortOrLongLists) {
  struct Case {
    std::vector<std::optional<protocol::HotbarView>> list;
    Names sent;
  };
  const protocol::HotbarView v{"X", 1, std::nullopt};
  const Case cases[] = {
      {{v, std::nullopt, v}, {"SetHotbar(1, Spell(4))"}},
      {{v, v, v}, {"SetHotbar(3, Spell(4))"}},
      {std::vector<std::optional<protocol::HotbarView>>(12, v), {}},
      {{}, {"SetHotbar(0, Spell(4))"}},
  };
  for (const Case& c : cases) {
    session::testing::Harness h;
    add_to_hotbar(c.list, h.net, true, 4);
    Names got;
    for (const auto& m : h.net.take_sent()) got.push_back(testing::show(m));
    EXPECT_EQ(got, c.sent) << c.list.size();
  }
  for (std::size_t n : {5u, 14u}) {
    Bar bar;
    bar.session().hotbar.assign(n, v);
    bar.frame();
    const auto all = slots(bar, "hotbar");
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const Shown* s) { return s->text.empty(); }),
              std::ptrdiff_t(n >= 12 ? 0 : 12 - n))
        << n;
  }
}

TEST(SpellBook, EmptyClicksMenuAndDescription) {
  Screen screen;
  screen.play();
  screen.session().spell_book_open = true;
  screen.frame();
  EXPECT_TRUE(screen.shown().has_text("You know no spells yet. Use a spell scroll to learn one.", "spell-book"));

  const protocol::SpellView spark{"Spark", "A small fire.", 12, 5, 3, 1500, 0, 0, 2, true};
  EXPECT_EQ(describe_spell(spark), "Spark\n5 MP · level 3 · cast 1.5 s · on yourself · area 2 · hostile\nA small fire.");
  protocol::SpellView bolt{"Bolt", "", 13, 8, 1, 0, 2500, 4, 0, false};
  EXPECT_EQ(describe_spell(bolt), "Bolt\n8 MP · level 1 · cooldown 2.5 s · range 4");

  screen.session().spells = {std::nullopt, spark};
  screen.frame();
  EXPECT_FALSE(screen.shown().has_text("You know no spells yet. Use a spell scroll to learn one.", "spell-book"));
  const auto all = slots(screen, "spell-book");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1]->tip, describe_spell(spark) + "\nClick to cast. Drag to the hotbar. Right-click for more.");
  screen.click(all[0]->centre());
  screen.click(all[1]->centre());
  EXPECT_THAT(sent_shown(screen), ElementsAre("CastSpell(1)"));
  right_click_entry(screen, "spell-book", 1, "Forget Spark");
  EXPECT_THAT(sent_shown(screen), ElementsAre("ForgetSpell(1)"));
  right_click_entry(screen, "spell-book", 1, "Add to hotbar");
  EXPECT_THAT(sent_shown(screen), ElementsAre("SetHotbar(0, Spell(1))"));
}

}  // namespace
}  // namespace client::ui
