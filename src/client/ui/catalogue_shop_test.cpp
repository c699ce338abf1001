// The shop editor's defaults, fields and sale entries.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/ui/catalogue_testing.hpp"

namespace client::ui::testing {
namespace {

using engine::gui::Shown;
using game_core::ids::ItemId;
using game_core::shop::ShopEntry;
using ::testing::ElementsAre;
namespace se = editor_plugin::shop_editor;

// Mind the order of the flags: the parameters are stacks, then retired, while the struct takes
// retired first. Both are bool, so the compiler wouldn't notice a swap.
se::ShopItem item(std::uint8_t n, std::string name, bool stacks, bool retired = false) {
  return {std::move(name), numbered<ItemId>(n), retired, stacks};
}

// Both defaults skip retired items. The currency is the first item that stacks and the sale item
// the first that doesn't; if there is none of that sort, the first unretired item is taken. So a
// lone pair of swords and bows is priced in item 1 and sells item 1, and with nothing unretired
// both are empty.
TEST(ShopEditor, DefaultsByCatalogue) {
  struct Case {
    std::string what;
    std::vector<se::ShopItem> items;
    std::optional<std::uint8_t> currency, sale;
  };
  const Case cases[] = {
      {"mixed", {item(1, "Sword", false), item(2, "Gold", true), item(3, "Gem", true)}, 2, 1},
      {"only stacking", {item(2, "Gold", true), item(3, "Gem", true)}, 2, 2},
      {"only non-stacking", {item(1, "Sword", false), item(4, "Bow", false)}, 1, 1},
      {"retired first", {item(5, "Old gold", true, true), item(6, "Old sword", false, true), item(1, "Sword", false),
                         item(2, "Gold", true)}, 2, 1},
      {"nothing not retired", {item(5, "Old gold", true, true)}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // An empty number stays an empty id, so the cases without a default can be compared in the
    // same way.
    auto id = [](std::optional<std::uint8_t> n) { return n ? std::optional(numbered<ItemId>(*n)) : std::nullopt; };
    EXPECT_EQ(se::default_currency(c.items), id(c.currency)) << c.what;
    EXPECT_EQ(se::default_sale_item(c.items), id(c.sale)) << c.what;

    Editors e;
    se::ShopCatalogue catalogue;
    catalogue.may_edit = true;
    catalogue.items = c.items;
    catalogue.shops[numbered<game_core::ids::ShopId>(1)] = {shop_named("Smith"), 1};
    e.open(catalogue);
    EXPECT_EQ(e.button("New shop", kShops) != nullptr, c.currency.has_value()) << c.what;
    ASSERT_TRUE(e.row("Smith", kShops));
    ASSERT_EQ(e.button("Add an entry", kShops) != nullptr, c.currency.has_value()) << c.what;
    // Without a currency neither button exists, and the ids read below would be empty.
    if (!c.currency) continue;
    ASSERT_TRUE(e.press("Add an entry", kShops));
    EXPECT_THAT(e.shops().form->edited.entries,
                ElementsAre(ShopEntry{*id(c.sale), 1, *id(c.currency), 1})) << c.what;
    // The new shop replaces the form, so the entry just added to "Smith" doesn't turn up in it. It
    // starts by buying at 50, pays in the default currency and has nothing for sale.
    ASSERT_TRUE(e.press("New shop", kShops));
    const auto& shop = e.shops().form->edited;
    EXPECT_EQ(shop, (game_core::shop::Shop{"New shop", 50, *id(c.currency), {}, false})) << c.what;
  }
}

TEST(ShopEditor, EntriesUpToThirtyMovesAndRemoval) {
  Editors e;
  se::ShopCatalogue catalogue;
  catalogue.may_edit = true;
  catalogue.items = {item(1, "Sword", false), item(2, "Gold", true)};
  auto shop = shop_named("Smith");
  // The counts 1 to 30 serve as marks: the items are the same in each entry, so only the count
  // shows which entry has moved.
  for (std::uint32_t i = 0; i < 30; ++i) shop.entries.push_back({numbered<ItemId>(1), i + 1, numbered<ItemId>(2), 1});
  catalogue.shops[numbered<game_core::ids::ShopId>(1)] = {shop, 1};
  e.open(catalogue);
  ASSERT_TRUE(e.row("Smith", kShops));
  EXPECT_TRUE(e.shown().has_text("For sale (30 of at most 30)", kShops));
  EXPECT_FALSE(e.button("Add an entry", kShops));
  // This holds all the buttons of the window, not just the "Down" ones, so they are sorted out by
  // their text.
  auto downs = e.shown().all(Shown::Kind::Button, kShops);
  std::vector<bool> up_enabled, down_enabled;
  for (const Shown* b : downs) {
    if (b->text == "Up") up_enabled.push_back(b->enabled);
    if (b->text == "Down") down_enabled.push_back(b->enabled);
  }
  // The first entry has nothing above it and the last nothing below, so those two buttons are
  // disabled but still drawn, which keeps the number at 30.
  ASSERT_EQ(up_enabled.size(), 30u);
  EXPECT_FALSE(up_enabled.front());
  EXPECT_TRUE(up_enabled[1]);
  EXPECT_FALSE(down_enabled.back());
  EXPECT_TRUE(down_enabled.front());
  EXPECT_FALSE(e.button("Save", kShops)->enabled);

  // the first "Down" swaps entries 0 and 1: unsaved, Save enabled
  ASSERT_TRUE(e.press("Down", kShops));
  EXPECT_EQ(e.shops().form->edited.entries[0].count, 2u);
  EXPECT_EQ(e.shops().form->edited.entries[1].count, 1u);
  EXPECT_TRUE(e.button("Save", kShops)->enabled);
  // After the swap the counts begin 2, 1, 3. Removing the first entry leaves the one with count 1
  // in front and 29 in total.
  ASSERT_TRUE(e.press("Remove", kShops));
  EXPECT_EQ(e.shops().form->edited.entries.size(), 29u);
  EXPECT_EQ(e.shops().form->edited.entries[0].count, 1u);
  EXPECT_TRUE(e.shown().has_text("For sale (29 of at most 30)", kShops));
  EXPECT_TRUE(e.button("Add an entry", kShops)) << "removing one brings it back";
}

TEST(ShopEditor, ItemChoiceAndBuysAt) {
  Editors e;
  se::ShopCatalogue catalogue;
  catalogue.may_edit = true;
  catalogue.items = {item(1, "Sword", false), item(2, "Gold", true), item(3, "Old axe", false, true)};
  auto shop = shop_named("Smith");
  shop.buys_at = 0;
  // An id without a name in the catalogue is shown in hex, so 9 reads "09000000".
  shop.pays_in = numbered<ItemId>(9);  // not in the list
  // One "Old axe" for 5 "Gold". The axe is retired, which separates what an entry may still hold
  // from what can be chosen.
  shop.entries = {{numbered<ItemId>(3), 1, numbered<ItemId>(2), 5}};
  catalogue.shops[numbered<game_core::ids::ShopId>(1)] = {shop, 1};
  e.open(catalogue);
  ASSERT_TRUE(e.row("Smith", kShops));
  EXPECT_TRUE(e.shown().has_text("buys nothing", kShops));
  EXPECT_EQ(e.combo("pays in", kShops)->text, "09000000");
  const Shown* sells = e.combo("sells", kShops);
  ASSERT_TRUE(sells);
  EXPECT_EQ(sells->text, "Old axe") << "a retired entry item shows by name";
  EXPECT_THAT(sells->entries, ElementsAre("Sword", "Gold")) << "but is not offered";
  EXPECT_EQ(e.combo("costs", kShops)->text, "Gold");
  ASSERT_TRUE(e.choose("sells", "Sword", kShops));
  EXPECT_EQ(e.shops().form->edited.entries[0].item, numbered<ItemId>(1));
  // 150 is cut to 100, so a shop can't be set to pay more than an item's price. Leaving 0 also
  // changes the text beside the field from "buys nothing" to the share of the price.
  ASSERT_TRUE(e.set_number("buys at", "150", kShops));
  EXPECT_EQ(e.shops().form->edited.buys_at, 100u) << "typed values are clamped";
  EXPECT_TRUE(e.shown().has_text("of an item's price", kShops));
}

}  // namespace
}  // namespace client::ui::testing
