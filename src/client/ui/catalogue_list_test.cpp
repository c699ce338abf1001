// The catalogue editors' list column and form header, buttons and status, on the game UI
// fixture.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/ui/catalogue_testing.hpp"

namespace client::ui::testing {
namespace {

using engine::gui::Shown;
using game_core::ids::ItemId;
using game_core::item::ItemKind;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
namespace ie = editor_plugin::item_editor;
namespace me = editor_plugin::monster_editor;
namespace se = editor_plugin::shop_editor;

// Nine items chosen to make filtering and sorting visible. Ids 1 and 6 share the name "Axe" but
// differ in kind, id 5 differs from them only in case, and id 3 is retired. Ids 7 and 8 need
// lower-casing beyond ASCII, and id 9 contains "##", which Dear ImGui labels treat as the start of
// a hidden id. Items given no kind come out as Currency.
ie::ItemCatalogue axes() {
  ie::ItemCatalogue c;
  c.may_edit = true;
  c.items[numbered<ItemId>(1)] = {item_named("Axe", ItemKind::Weapon{1, 1000, 0}), 1};
  c.items[numbered<ItemId>(2)] = {item_named("Battleaxe"), 1};
  c.items[numbered<ItemId>(3)] = {item_named("Old axe", ItemKind::Currency{}, true), 1};
  c.items[numbered<ItemId>(4)] = {item_named("Axe of dawn"), 1};
  c.items[numbered<ItemId>(5)] = {item_named("axe"), 1};
  c.items[numbered<ItemId>(6)] = {item_named("Axe", ItemKind::Shield{}), 1};
  c.items[numbered<ItemId>(7)] = {item_named("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"), 1};  // ΟΔΟΣ
  c.items[numbered<ItemId>(8)] = {item_named("\xC4\xB0stanbul"), 1};                   // İstanbul
  c.items[numbered<ItemId>(9)] = {item_named("Sword##2"), 1};
  return c;
}

// The filter finds a substring regardless of case, so "ax" also finds "Battleaxe". The order, in
// contrast, goes by bytes: capitals sort before small letters, which puts "axe" after "Old axe".
TEST(CatalogueList, FilterRetiredAndByteOrder) {
  struct Case {
    std::string filter;
    bool show_retired;
    std::vector<std::string> rows;
  };
  // Lower-casing letter by letter would turn the last letter of the Greek name into the ordinary
  // small sigma and miss the typed final one. Retired rows carry a suffix in the list, and a
  // filter without a match gives an empty list.
  const Case cases[] = {
      {"ax", false, {"Axe", "Axe", "Axe of dawn", "Battleaxe", "axe"}},
      {"ax", true, {"Axe", "Axe", "Axe of dawn", "Battleaxe", "Old axe (retired)", "axe"}},
      {"AX", false, {"Axe", "Axe", "Axe of dawn", "Battleaxe", "axe"}},
      {"\xCE\xBF\xCF\x82", false, {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"}},  // "ος" finds ΟΔΟΣ: final sigma
      {"i\xCC\x87", false, {"\xC4\xB0stanbul"}},                         // İ lower-cases to i + U+0307
      {"##", false, {"Sword##2"}},
      {"dawn", true, {"Axe of dawn"}},
      {"nothing like it", true, {}},
  };
  Editors e;
  e.open(axes());
  for (const Case& c : cases) {
    // One fixture serves all the cases, so both settings are written each time and none carries
    // over from the case before. The list follows them once a frame is drawn.
    e.items().filter = c.filter;
    e.items().show_retired = c.show_retired;
    e.screen.frame();
    EXPECT_THAT(e.rows(kItems), ElementsAreArray(c.rows)) << c.filter << " " << c.show_retired;
  }
  e.items().filter = "axe";
  e.items().show_retired = false;
  e.screen.frame();
  std::vector<std::string> tips;
  // The two "Axe" rows can't be told apart by name, so their hover texts do it: Weapon is id 1 and
  // Shield is id 6.
  for (const Shown* s : e.shown().all(Shown::Kind::Entry, kItems)) tips.push_back(s->tip);
  EXPECT_THAT(tips, ElementsAre("Weapon", "Shield", "Currency", "Currency", "Currency"))
      << "equal names keep ascending id order; a row's hover text is its kind";
}

TEST(CatalogueList, HoverTextsOfMonstersAndShops) {
  Editors e;
  me::MonsterCatalogue monsters;
  auto rat = monster_named("Rat");
  rat.level = 3;
  rat.behaviour = game_core::npc::Behaviour::Guard;
  monsters.npcs[numbered<game_core::ids::NpcId>(1)] = {rat, 1};
  e.open(monsters);
  EXPECT_EQ(e.shown().find(Shown::Kind::Entry, "Rat", kMonsters)->tip, "Guard, level 3");
  se::ShopCatalogue shops;
  auto shop = shop_named("Smith");
  // Two default entries are enough, because the hover text only counts them.
  shop.entries.resize(2);
  shops.shops[numbered<game_core::ids::ShopId>(1)] = {shop, 1};
  e.open(shops);
  EXPECT_EQ(e.shown().find(Shown::Kind::Entry, "Smith", kShops)->tip, "2 for sale");
}

// The catalogues hold no records, so the control depends on may_edit alone, and the hint in the
// empty form is the same with or without it.
TEST(CatalogueList, NewRecordControlNeedsMayEditEvenWithoutRecords) {
  for (bool may_edit : {true, false}) {
    Editors e;
    ie::ItemCatalogue items;
    items.may_edit = may_edit;
    me::MonsterCatalogue monsters;
    monsters.may_edit = may_edit;
    se::ShopCatalogue shops;
    shops.may_edit = may_edit;
    // "New shop" also needs an item that can serve as currency. Without this unretired, stacking
    // item the button would be missing even with may_edit.
    shops.items = {{"Gold", numbered<ItemId>(1), false, true}};
    e.open(items);
    e.open(monsters);
    e.open(shops);
    EXPECT_EQ(e.button("New item ▾", kItems) != nullptr, may_edit);
    EXPECT_EQ(e.button("New monster", kMonsters) != nullptr, may_edit);
    EXPECT_EQ(e.button("New shop", kShops) != nullptr, may_edit);
    EXPECT_TRUE(e.rows(kItems).empty());
    EXPECT_TRUE(e.shown().has_text("Choose an item, or make a new one.", kItems));
    EXPECT_TRUE(e.shown().has_text("Choose a monster, or make a new one.", kMonsters));
    EXPECT_TRUE(e.shown().has_text("Choose a shop, or make a new one.", kShops));
  }
}

// Save, Revert and Retire / Bring back in each form state.
TEST(CatalogueForm, ButtonsAndHeaderByState) {
  // The last flag means something only when a label is given; for a new record it isn't read.
  struct Expect {
    bool save, revert;
    std::optional<std::string> retire;  // the label, absent when not shown
    bool retire_enabled;
  };
  struct Case {
    std::string state;
    Expect expect;
  };
  // The table comes down to three rules. Save needs something unsaved, the right to edit and no
  // request under way; a new record counts as unsaved from the start. Revert needs only a changed
  // stored record, so it stays enabled while waiting or without may_edit. Retire needs a stored
  // record without unsaved changes.
  const Case cases[] = {
      {"new", {true, false, std::nullopt, false}},
      {"loaded", {false, false, "Retire", true}},
      {"changed", {true, true, "Retire", false}},
      {"stored retired", {false, false, "Bring back", true}},
      {"without may_edit", {false, true, "Retire", false}},
      {"waiting", {false, true, "Retire", false}},
  };
  for (const Case& c : cases) {
    Editors e;
    auto catalogue = axes();
    if (c.state == "without may_edit") catalogue.may_edit = false;
    e.open(catalogue);
    // Retired rows are listed only with this set, and the "stored retired" case has to click one.
    e.items().show_retired = true;
    e.screen.frame();
    if (c.state == "new") {
      ASSERT_TRUE(e.press("New item ▾", kItems));
      ASSERT_TRUE(e.press("Weapon", kItems));
    } else {
      ASSERT_TRUE(e.row(c.state == "stored retired" ? "Old axe (retired)" : "Battleaxe", kItems));
    }
    if (c.state == "changed" || c.state == "without may_edit" || c.state == "waiting") {
      // The stored price is 0, so 9 makes the form differ from the stored record.
      e.items().form->edited.price = 9;
      e.screen.frame();
    }
    if (c.state == "waiting") {
      // The waiting state is reached through a real Save, which works only because the price was
      // changed first.
      ASSERT_TRUE(e.press("Save", kItems));
      EXPECT_TRUE(e.items().waiting);
    }
    e.screen.frame();
    const Shown* save = e.button("Save", kItems);
    const Shown* revert = e.button("Revert", kItems);
    // Save and Revert are greyed out when they don't apply, not hidden, so both have to be found
    // in each state.
    ASSERT_TRUE(save && revert) << c.state;
    EXPECT_EQ(save->enabled, c.expect.save) << c.state;
    EXPECT_EQ(revert->enabled, c.expect.revert) << c.state;
    const Shown* retire = e.button("Retire", kItems);
    const Shown* back = e.button("Bring back", kItems);
    if (!c.expect.retire) {
      EXPECT_FALSE(retire || back) << c.state;
      EXPECT_TRUE(e.shown().has_text("Weapon · new, not saved yet", kItems));
    } else {
      const Shown* b = *c.expect.retire == "Retire" ? retire : back;
      ASSERT_TRUE(b) << c.state;
      EXPECT_EQ(b->enabled, c.expect.retire_enabled) << c.state;
      EXPECT_EQ(b->tip, "Retired items stay in players' bags but aren't sold or dropped. Save or revert first.");
    }
    const bool retired_line = e.shown().has_text("Retired: not sold or dropped.", kItems);
    EXPECT_EQ(retired_line, c.state == "stored retired") << c.state;
  }
}

TEST(CatalogueForm, RetiredLineFollowsStoredAndRevertClearsStatusInTheItemEditorOnly) {
  Editors e;
  e.open(axes());
  ASSERT_TRUE(e.row("Axe of dawn", kItems));
  // Only the edited copy is marked retired. The header line reads the stored record, so it must
  // not appear before a save.
  e.items().form->edited.retired = true;
  e.screen.frame();
  EXPECT_FALSE(e.shown().has_text("Retired: not sold or dropped.", kItems)) << "an edit is not the stored state";
  // The parts are the kind, the id in hex, 04000000 for id 4, and the revision kept beside the
  // record.
  EXPECT_TRUE(e.shown().has_text("Currency · 04000000 · revision 1", kItems));

  // The flag false marks a failure, which is shown in red.
  e.items().status = {false, "busy"};
  e.screen.frame();
  EXPECT_EQ(e.shown().find(Shown::Kind::Text, "busy", kItems)->colour, IM_COL32(235, 90, 80, 255));
  // The retired flag set above is an unsaved change, and that is what enables Revert here.
  ASSERT_TRUE(e.press("Revert", kItems));
  EXPECT_FALSE(e.items().status);

  me::MonsterCatalogue monsters;
  monsters.may_edit = true;
  monsters.npcs[numbered<game_core::ids::NpcId>(1)] = {monster_named("Rat"), 2};
  e.open(monsters);
  ASSERT_TRUE(e.row("Rat", kMonsters));
  EXPECT_TRUE(e.shown().has_text("01000000 · revision 2", kMonsters));
  // Revert needs a change here too. The level going back from 9 to 1 proves that the button worked
  // although the status stays.
  e.monsters().form->edited.level = 9;
  e.monsters().status = {false, "busy"};
  e.screen.frame();
  ASSERT_TRUE(e.press("Revert", kMonsters));
  EXPECT_TRUE(e.monsters().status) << "the monster editor keeps its status on Revert";
  EXPECT_EQ(e.monsters().form->edited.level, 1);
}

// A click on a row loads the stored record at once, without asking. Coming back to "Battleaxe"
// therefore gives the price 0 and not the 5 typed before, and the old "Saved." message is gone
// with the first change of row.
TEST(CatalogueForm, ClickingARowDropsUnsavedChangesAndClearsTheStatus) {
  Editors e;
  e.open(axes());
  ASSERT_TRUE(e.row("Battleaxe", kItems));
  e.items().form->edited.price = 5;
  e.items().status = {true, "Saved."};
  e.screen.frame();
  ASSERT_TRUE(e.row("Axe of dawn", kItems));
  EXPECT_EQ(e.items().form->edited.name, "Axe of dawn");
  EXPECT_FALSE(e.items().status);
  ASSERT_TRUE(e.row("Battleaxe", kItems));
  EXPECT_EQ(e.items().form->edited.price, 0u);
  const Shown* selected = e.shown().find(Shown::Kind::Entry, "Battleaxe", kItems);
  EXPECT_TRUE(selected->selected);
}

}  // namespace
}  // namespace client::ui::testing
