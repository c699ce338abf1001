// The item editor's default items, rows, ranges, choices and picture preview.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/ui/catalogue_testing.hpp"

namespace client::ui::testing {
namespace {

using engine::gui::Shown;
using game_core::effect::Effect;
using game_core::effect::Vital;
using game_core::ids::ItemId;
using game_core::item::Item;
using game_core::item::ItemKind;
using ::testing::ElementsAre;
namespace ie = editor_plugin::item_editor;

// Two spells whose order matters: a new scroll is expected to teach the first, id 4, and the
// "teaches" combo has to list "Fire" before "Ice".
const std::vector<std::tuple<game_core::ids::SpellId, std::string>> kSpells = {
    {numbered<game_core::ids::SpellId>(4), "Fire"}, {numbered<game_core::ids::SpellId>(5), "Ice"}};

// Each label is turned into an item by new_item and compared as a whole with a default Item in
// which only name and kind were set. A field that new_item fills in beyond those two therefore
// fails the comparison as well.
TEST(ItemEditor, NewItemOfEachKind) {
  struct Case {
    std::string label;
    std::string name;
    ItemKind kind;
  };
  const Case cases[] = {
      {"Weapon", "New weapon", ItemKind::Weapon{1, 1000, 0}},
      {"Armour", "New armour", ItemKind::Armour{1, 0}},
      {"Helmet", "New helmet", ItemKind::Helmet{1, 0}},
      {"Shield", "New shield", ItemKind::Shield{0, 0}},
      {"Consumable", "New consumable", ItemKind::Consumable{{Effect::Heals{Vital::HP, 10}}, 0}},
      {"Key", "New key", ItemKind::Key{false}},
      {"Currency", "New currency", ItemKind::Currency{}},
      {"Spell scroll", "New spell scroll", ItemKind::SpellScroll{numbered<game_core::ids::SpellId>(4)}},
      {"Guild charter", "New guild charter", ItemKind::GuildCharter{}},
      {"Appearance orb", "New appearance orb", ItemKind::AppearanceOrb{}},
  };
  for (const Case& c : cases) {
    auto item = ie::new_item(c.label, kSpells);
    ASSERT_TRUE(item) << c.label;
    Item expected;
    expected.name = c.name;
    expected.kind = c.kind;
    EXPECT_EQ(*item, expected) << c.label;
  }
  // With an empty spell list there is no id for a scroll to teach, so the result has to be empty,
  // not a scroll with an id nobody chose.
  EXPECT_FALSE(ie::new_item("Spell scroll", {}));
}

// The open menu is recognised by its buttons: a button counts when its text equals one of the ten
// kind names exactly, so an empty result means the menu is closed. The bound of 10 has to match
// the number of item kinds, or the button of a further kind would go uncounted.
std::vector<std::string> menu(Editors& e) {
  std::vector<std::string> out;
  for (const Shown* b : e.shown().all(Shown::Kind::Button, kItems))
    for (std::size_t k = 0; k < 10; ++k)
      if (b->text == game_core::item::kind_name(k)) out.push_back(b->text);
  return out;
}

// Ten kinds are offered with spells and nine without, which agrees with new_item refusing a scroll
// when the spell list is empty.
TEST(ItemEditor, TheNewItemMenuOffersSpellScrollsOnlyWithSpells) {
  for (bool spells : {true, false}) {
    Editors e;
    ie::ItemCatalogue c;
    c.may_edit = true;
    if (spells) c.spells = kSpells;
    e.open(c);
    ASSERT_TRUE(e.press("New item ▾", kItems));
    EXPECT_EQ(menu(e).size(), spells ? 10u : 9u);
    // Without spells there is no scroll button to press, so the steps below run only in the first
    // pass.
    if (!spells) continue;
    ASSERT_TRUE(e.press("Spell scroll", kItems));
    EXPECT_EQ(e.items().form->edited.name, "New spell scroll");
    EXPECT_TRUE(e.shown().has_text("Spell scroll · new, not saved yet", kItems));
    EXPECT_TRUE(menu(e).empty()) << "the menu closed";
    EXPECT_EQ(e.combo("teaches", kItems)->text, "Fire");
  }
}

// An item catalogue of one item, opened in the form.
Editors& open_item(Editors& e, Item item, ie::ItemCatalogue c = {}) {
  // Set here so that tests can type and tick straight away; it overrides whatever the passed
  // catalogue says.
  c.may_edit = true;
  // The number beside the item is its revision.
  c.items[numbered<ItemId>(1)] = {std::move(item), 1};
  e.open(c);
  // The row is found by the name of the first item in the map, so a passed catalogue must not hold
  // an id that sorts before 1. EXPECT is used because a gtest ASSERT returns without a value,
  // which a function returning a reference can't do.
  EXPECT_TRUE(e.row(c.items.begin()->second.first.name, kItems));
  return e;
}

// The row depends on durability, the last value of weapons, armour and helmets: 0 hides it and 1
// is enough to show it. The shield has two values above 0, neither of which may be taken for
// durability.
TEST(ItemEditor, RepairPriceRowOnlyForItemsThatWear) {
  struct Case {
    ItemKind kind;
    bool row;
  };
  const Case cases[] = {
      {ItemKind::Weapon{1, 1000, 0}, false}, {ItemKind::Weapon{1, 1000, 1}, true},
      {ItemKind::Armour{1, 0}, false},       {ItemKind::Armour{1, 1}, true},
      {ItemKind::Helmet{1, 0}, false},       {ItemKind::Helmet{1, 1}, true},
      {ItemKind::Shield{5, 10}, false},      {ItemKind::Key{}, false},
  };
  for (const Case& c : cases) {
    Editors e;
    open_item(e, item_named("Thing", c.kind));
    EXPECT_EQ(e.shown().has_text("Repair price", kItems), c.row) << c.kind.name();
    EXPECT_EQ(e.check("own", kItems) != nullptr, c.row) << c.kind.name();
    // Durability itself shows even at 0 for the kinds that have it. Otherwise the form would offer
    // no way to turn an item that doesn't wear into one that does.
    EXPECT_EQ(e.shown().has_text("Durability", kItems), !c.kind.is<ItemKind::Shield>() && !c.kind.is<ItemKind::Key>());
  }
}

// Ticking "own" copies the current price once: 40 at first, then 55 after the price has changed.
// The 55 also shows that the earlier 40 isn't remembered across an untick.
TEST(ItemEditor, OwnRepairPriceCopiesThePriceOfThatMoment) {
  Editors e;
  auto sword = item_named("Sword", ItemKind::Weapon{1, 1000, 5});
  sword.price = 40;
  open_item(e, sword);
  ASSERT_TRUE(e.tick("own", kItems));
  EXPECT_EQ(e.items().form->edited.repair_price, 40u);
  EXPECT_TRUE(e.field("repair price", kItems));
  ASSERT_TRUE(e.tick("own", kItems));
  // This tests that the optional is empty. A stored price of 0 would fail here, since an optional
  // holding 0 still counts as true.
  EXPECT_FALSE(e.items().form->edited.repair_price);
  EXPECT_FALSE(e.field("repair price", kItems));
  // The price is written into the form's record directly, so a frame is drawn to bring the screen
  // up to date before the next tick.
  e.items().form->edited.price = 55;
  e.screen.frame();
  ASSERT_TRUE(e.tick("own", kItems));
  EXPECT_EQ(e.items().form->edited.repair_price, 55u);
}

// A number outside the range is replaced by the nearest end, not refused: "swing every" turns 50
// into 100 and 20000 into 10000. Two cases sit exactly on the upper end and must come through
// unchanged. The "experience" one is the largest unsigned 64-bit number, which a detour through a
// signed integer or a double would spoil.
TEST(ItemEditor, RangedFieldsHoldTheirEnds) {
  struct Case {
    ItemKind kind;
    std::string field;
    std::string typed;
    std::string shown;  // the field's value afterwards
  };
  const Case cases[] = {
      {ItemKind::Weapon{1, 1000, 0}, "swing every", "50", "100"},
      {ItemKind::Weapon{1, 1000, 0}, "swing every", "20000", "10000"},
      {ItemKind::Weapon{1, 1000, 0}, "durability", "70000", "65535"},
      {ItemKind::Shield{1, 0}, "block chance", "200", "100"},
      {ItemKind::Shield{1, 0}, "defence", "2000", "1000"},
      {ItemKind::Armour{1, 0}, "defence", "1000", "1000"},
      {ItemKind::Key{}, "picture", "70000", "65535"},
      {ItemKind::Consumable{}, "experience", "18446744073709551615", "18446744073709551615"},
  };
  for (const Case& c : cases) {
    Editors e;
    open_item(e, item_named("Thing", c.kind));
    ASSERT_TRUE(e.set_number(c.field, c.typed, kItems)) << c.field;
    // The field is looked up again after typing, so the comparison is with what the form now
    // displays.
    const Shown* f = e.field(c.field, kItems);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->text, c.shown) << c.field << " typed " << c.typed;
  }
}

TEST(ItemEditor, ClassAndSpellChoices) {
  Editors e;
  ie::ItemCatalogue c;
  c.classes = {{numbered<game_core::ids::ClassId>(1), "Mage"}};
  c.spells = kSpells;
  // Neither 0xAB nor the class 0xCD below is in the catalogue. The combos then show the id in hex,
  // with the numbered byte first: 0xAB reads "ab000000".
  auto scroll = item_named("Scroll", ItemKind::SpellScroll{numbered<game_core::ids::SpellId>(0xAB)});
  scroll.needs.class_id = numbered<game_core::ids::ClassId>(0xCD);
  open_item(e, scroll, c);
  EXPECT_EQ(e.combo("teaches", kItems)->text, "ab000000");
  // The unknown id appears only as the current text. It isn't added to the entries, so once
  // another spell is picked it can't be chosen again.
  EXPECT_THAT(e.combo("teaches", kItems)->entries, ElementsAre("Fire", "Ice"));
  EXPECT_EQ(e.combo("needs class", kItems)->text, "cd000000");
  EXPECT_THAT(e.combo("needs class", kItems)->entries, ElementsAre("Any", "Mage"));
  ASSERT_TRUE(e.choose("needs class", "Mage", kItems));
  EXPECT_EQ(e.items().form->edited.needs.class_id, numbered<game_core::ids::ClassId>(1));
  // "Any" is an entry the editor adds in front of the classes; choosing it empties the optional
  // class.
  ASSERT_TRUE(e.choose("needs class", "Any", kItems));
  EXPECT_FALSE(e.items().form->edited.needs.class_id);
  EXPECT_EQ(e.combo("needs class", kItems)->text, "Any");
  ASSERT_TRUE(e.choose("teaches", "Ice", kItems));
  EXPECT_EQ(e.items().form->edited.kind, ItemKind(ItemKind::SpellScroll{numbered<game_core::ids::SpellId>(5)}));
}

TEST(ItemEditor, EffectRows) {
  Editors e;
  open_item(e, item_named("Potion", ItemKind::Consumable{{Effect::Heals{Vital::HP, 1}, Effect::Harms{Vital::MP, 2},
                                                          Effect::Heals{Vital::MP, 3}},
                                                         0}));
  const auto kinds = e.shown().all(Shown::Kind::Combo, kItems);
  std::vector<std::string> shown;
  for (const Shown* s : kinds)
    if (s->name == "effect kind" || s->name == "effect vital") shown.push_back(s->text);
  EXPECT_THAT(shown, ElementsAre("Heals", "HP", "Harms", "MP", "Heals", "MP"));
  // The last argument picks among combos of the same name, counting from 0, so this is the second
  // row: Harms{MP, 2} has to become Heals{MP, 2}.
  ASSERT_TRUE(e.choose("effect kind", "Heals", kItems, 1));
  // Reads the form anew at each call and returns a copy, so a result isn't affected by later
  // edits. The item has to remain a consumable, because the pointer from get_if is used unchecked.
  auto effects = [&] { return e.items().form->edited.kind.get_if<ItemKind::Consumable>()->effects; };
  EXPECT_EQ(effects()[1], Effect(Effect::Heals{Vital::MP, 2})) << "the vital and amount stay";
  std::vector<const Shown*> removes;
  for (const Shown* b : e.shown().all(Shown::Kind::Button, kItems))
    if (b->text == "Remove") removes.push_back(b);
  ASSERT_EQ(removes.size(), 3u);
  // Three buttons share the label "Remove", so the middle one is clicked by its position. Taking
  // out the middle row shows that the right index is removed and that the rows around it keep
  // their order.
  e.screen.click(removes[1]->centre());
  e.screen.frame();
  EXPECT_THAT(effects(), ElementsAre(Effect(Effect::Heals{Vital::HP, 1}), Effect(Effect::Heals{Vital::MP, 3})));
  ASSERT_TRUE(e.press("Add an effect", kItems));
  // A new row starts with the same effect that a new consumable gets.
  EXPECT_EQ(effects().back(), Effect(Effect::Heals{Vital::HP, 10}));
}

// Pictures are numbered along the rows. On 7 columns, picture 9 is in column 9 % 7 = 2 and row 9 /
// 7 = 1, so its cell runs from (2/7, 1/87) to (3/7, 2/87). The sheet holds 7 * 87 = 609 cells,
// which makes 608 the last picture and 609 the first without a cell.
TEST(ItemEditor, PicturePreview) {
  struct Case {
    std::uint32_t columns, rows;
    std::uint16_t picture;
    std::optional<engine::gui::UvRect> uv;
  };
  const Case cases[] = {
      {7, 87, 0, engine::gui::UvRect{{0, 0}, {1.0f / 7, 1.0f / 87}}},
      {7, 87, 9, engine::gui::UvRect{{2.0f / 7, 1.0f / 87}, {3.0f / 7, 2.0f / 87}}},
      {7, 87, 608, engine::gui::UvRect{{6.0f / 7, 86.0f / 87}, {1, 1}}},
      {7, 87, 609, std::nullopt},  // beyond the last row
      {0, 0, 0, engine::gui::UvRect{{0, 0}, {1, 1}}},  // an empty grid counts as one cell
  };
  for (const Case& c : cases) {
    auto uv = ie::picture_cell({nullptr, c.columns, c.rows}, c.picture);
    ASSERT_EQ(uv.has_value(), c.uv.has_value()) << c.picture;
    if (uv) {
      // Fractions such as 1/7 have no exact float, and the two sides may round differently, hence
      // the tolerance.
      EXPECT_NEAR(uv->min.x, c.uv->min.x, 1e-6);
      EXPECT_NEAR(uv->min.y, c.uv->min.y, 1e-6);
      EXPECT_NEAR(uv->max.x, c.uv->max.x, 1e-6);
      EXPECT_NEAR(uv->max.y, c.uv->max.y, 1e-6);
    }
  }
  Editors e;
  auto far = item_named("Far");
  // This has to lie beyond the icon sheet that the fixture provides, or the preview would be
  // drawn.
  far.picture = 609;
  open_item(e, far);
  EXPECT_FALSE(e.shown().find(Shown::Kind::Rect, "picture preview", kItems)) << "none beyond the sheet";
  e.items().form->edited.picture = 3;
  e.screen.frame();
  EXPECT_TRUE(e.shown().find(Shown::Kind::Rect, "picture preview", kItems));
  // The resource goes away while the form is open. The form has to cope with that on the next
  // frame by leaving out the preview, not the number field.
  e.world().remove_resource<ie::ItemIcons>();
  e.screen.frame();
  EXPECT_FALSE(e.shown().find(Shown::Kind::Rect, "picture preview", kItems));
  EXPECT_TRUE(e.field("picture", kItems)) << "without the icons only the number field shows";
}

}  // namespace
}  // namespace client::ui::testing
