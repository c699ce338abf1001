// The monster editor's default record, fields, conditions, preview, spoken line and drops.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/ui/catalogue_testing.hpp"

namespace client::ui::testing {
namespace {

using engine::gui::Shown;
using game_core::content_edit::ContentEdit;
using game_core::ids::ItemId;
using game_core::npc::Behaviour;
using game_core::npc::Npc;
using ::testing::ElementsAre;
namespace me = editor_plugin::monster_editor;

// Wraps one monster as id 1 at revision 1 in an editable catalogue. The flag in each item tuple
// says whether the item is retired, and one shop is put in so that "keeps shop" has something to
// offer.
me::MonsterCatalogue with(Npc npc, std::vector<std::tuple<ItemId, std::string, bool>> items = {}) {
  me::MonsterCatalogue c;
  c.may_edit = true;
  c.npcs[numbered<game_core::ids::NpcId>(1)] = {std::move(npc), 1};
  c.items = std::move(items);
  c.shops = {{numbered<game_core::ids::ShopId>(2), "Smithy"}};
  return c;
}

Editors& open_monster(Editors& e, me::MonsterCatalogue c) {
  // The name is copied first, because the catalogue is moved from on the next line and a reference
  // into it could no longer be relied on.
  const std::string name = c.npcs.begin()->second.first.name;
  e.open(std::move(c));
  EXPECT_TRUE(e.row(name, kMonsters));
  return e;
}

// An empty catalogue is enough for the button, since a new monster refers to no other record. The
// button and new_monster() are both compared with the same record, so they can't drift apart.
TEST(MonsterEditor, NewMonster) {
  Editors e;
  me::MonsterCatalogue empty;
  empty.may_edit = true;
  e.open(empty);
  ASSERT_TRUE(e.press("New monster", kMonsters));
  // Starting from a default Npc means that the fields not set below, such as the drops and the
  // shop, have to keep their defaults.
  Npc expected;
  expected.name = "New monster";
  expected.level = 1;
  expected.stats = {1, 1, 1, 1, 1};
  expected.full_hp = 10;
  expected.experience = 1;
  expected.behaviour = Behaviour::FightsBack;
  expected.attack_every_ms = 1000;
  expected.comes_back_after_s = 30;
  EXPECT_EQ(e.monsters().form->edited, expected);
  EXPECT_EQ(me::new_monster(), expected);
  EXPECT_TRUE(e.shown().has_text("new, not saved yet", kMonsters));
  EXPECT_EQ(e.combo("behaviour", kMonsters)->text, "Fights back");
  EXPECT_THAT(e.combo("behaviour", kMonsters)->entries,
              ElementsAre("Attacks on sight", "Fights back", "Friendly", "Guard", "Shopkeeper", "Banker"));
}

TEST(MonsterEditor, PictureRangeAndPreviewCell) {
  struct Case {
    std::uint16_t picture;
    bool large;
    std::optional<std::uint32_t> cell;  // k on its grid
  };
  // The cell is picture * 12 + 3 on both grids: 3 gives 39, 623 gives 7479 and large 21 gives 255.
  // Large 22 would give 267, but that grid has only 12 * 22 = 264 cells, so there is no preview.
  const Case cases[] = {{0, false, 3}, {3, false, 39}, {623, false, 7479}, {21, true, 255}, {22, true, std::nullopt}};
  for (const Case& c : cases) {
    // The small grid is 36 columns by 208 rows. With 12 cells to a picture that makes 3 pictures
    // in a row and 624 in total, so 623 is the last.
    const std::uint32_t g = c.large ? 12 : 36, r = c.large ? 22 : 208;
    auto uv = me::picture_cell(c.picture, c.large);
    ASSERT_EQ(uv.has_value(), c.cell.has_value()) << c.picture;
    if (!uv) continue;
    EXPECT_EQ(*uv, engine::gui::atlas_cell(g, r, *c.cell));
    // The column is the remainder and the row the quotient of the cell by the grid's width. This
    // checks the result independently of atlas_cell.
    EXPECT_NEAR(uv->min.x, float(*c.cell % g) / float(g), 1e-6) << c.picture;
    EXPECT_NEAR(uv->min.y, float(*c.cell / g) / float(r), 1e-6) << c.picture;
  }
  EXPECT_EQ(*me::picture_cell(3, false), (engine::gui::UvRect{{3.0f / 36, 1.0f / 208}, {4.0f / 36, 2.0f / 208}}))
      << "picture 3: row 1, column 3";

  Editors e;
  open_monster(e, with(monster_named("Rat")));
  ASSERT_TRUE(e.tick("large", kMonsters));
  EXPECT_TRUE(e.monsters().form->edited.large);
  // The upper end of the range depends on "large": 100 is cut to 21 while it is ticked, and 1000
  // to 623 once it is unticked.
  ASSERT_TRUE(e.set_number("picture", "100", kMonsters));
  EXPECT_EQ(e.monsters().form->edited.picture, 21) << "large caps at 21";
  ASSERT_TRUE(e.tick("large", kMonsters));
  ASSERT_TRUE(e.set_number("picture", "1000", kMonsters));
  EXPECT_EQ(e.monsters().form->edited.picture, 623);
  EXPECT_TRUE(e.shown().find(Shown::Kind::Rect, "picture preview", kMonsters));
}

// The behaviour decides which rows are drawn, not which values are kept. "Notices within" belongs
// to the two behaviours that watch for someone, AttacksOnSight and Guard, and "Keeps shop" to
// Shopkeeper alone.
TEST(MonsterEditor, RowsByBehaviourKeepHiddenValues) {
  struct Case {
    Behaviour behaviour;
    bool notices, shop;
  };
  const Case cases[] = {
      {Behaviour::AttacksOnSight, true, false}, {Behaviour::FightsBack, false, false},
      {Behaviour::Friendly, false, false},      {Behaviour::Shopkeeper, false, true},
      {Behaviour::Banker, false, false},        {Behaviour::Guard, true, false},
  };
  for (const Case& c : cases) {
    Editors e;
    auto npc = monster_named("Rat");
    npc.behaviour = c.behaviour;
    open_monster(e, with(npc));
    EXPECT_EQ(e.shown().has_text("Notices within", kMonsters), c.notices) << int(c.behaviour);
    EXPECT_EQ(e.shown().has_text("Keeps shop", kMonsters), c.shop) << int(c.behaviour);
  }
  Editors e;
  auto keeper = monster_named("Keeper");
  keeper.behaviour = Behaviour::Shopkeeper;
  open_monster(e, with(keeper));
  ASSERT_TRUE(e.choose("keeps shop", "Smithy", kMonsters));
  // The switch to Guard hides the shop row just after a shop was chosen. Clearing the value here
  // would lose the choice when the user switches back.
  ASSERT_TRUE(e.choose("behaviour", "Guard", kMonsters));
  EXPECT_FALSE(e.shown().has_text("Keeps shop", kMonsters));
  EXPECT_EQ(e.monsters().form->edited.keeps_shop, numbered<game_core::ids::ShopId>(2)) << "the hidden value stays";
  EXPECT_TRUE(e.monsters().form->changed());
  ASSERT_TRUE(e.press("Save", kMonsters));
  const auto sent = e.edits();
  ASSERT_EQ(sent.size(), 1u);
  // The hidden shop is part of the edit that is sent, so what is saved equals the form's record
  // and not merely its visible rows.
  EXPECT_EQ(sent[0].get_if<ContentEdit::Npc>()->npc.keeps_shop, numbered<game_core::ids::ShopId>(2));
}

// "never" stands for an empty optional, not for a distance of 0. Ticking fills in 10, a typed 0 is
// raised to 1, and only unticking empties the value again.
TEST(MonsterEditor, LeashField) {
  Editors e;
  open_monster(e, with(monster_named("Rat")));
  EXPECT_TRUE(e.shown().has_text("never", kMonsters));
  EXPECT_FALSE(e.field("leash", kMonsters));
  ASSERT_TRUE(e.tick("beyond", kMonsters));
  EXPECT_EQ(e.monsters().form->edited.gives_up_beyond, std::uint16_t{10});
  e.screen.frame();
  ASSERT_TRUE(e.field("leash", kMonsters));
  EXPECT_EQ(e.field("leash", kMonsters)->text, "10");
  ASSERT_TRUE(e.set_number("leash", "0", kMonsters));
  EXPECT_EQ(e.monsters().form->edited.gives_up_beyond, std::uint16_t{1});
  ASSERT_TRUE(e.tick("beyond", kMonsters));
  EXPECT_FALSE(e.monsters().form->edited.gives_up_beyond);
  EXPECT_TRUE(e.shown().has_text("never", kMonsters));
}

TEST(MonsterEditor, SaysNotes) {
  struct Case {
    Behaviour behaviour;
    std::size_t chars;
    std::string note;
    ImU32 colour;
  };
  // The table needs the theme's weak text colour before the fixtures of the cases exist, so a
  // spare one supplies it. The comparison relies on each fixture having the same look.
  Editors theme;
  const ImU32 weak = theme.world().resource<engine::gui::GuiContexts>().look()->weak_text;
  // The limit is inclusive: 100 characters still get the hint, while 101 replace it with a warning
  // that gives the count. Friendly is the one behaviour here whose line is shown in a window.
  const Case cases[] = {
      {Behaviour::FightsBack, 100, "Shown in a bubble when it turns on a player.", weak},
      {Behaviour::FightsBack, 101, "An NPC's line holds at most 100 characters; this one has 101.",
       IM_COL32(230, 120, 90, 255)},
      {Behaviour::Friendly, 0, "Shown in a window when talked to.", weak},
      {Behaviour::Guard, 0, "Shown in a bubble when it turns on a player.", weak},
      {Behaviour::Banker, 5, "Shown in a bubble when it turns on a player.", weak},
  };
  for (const Case& c : cases) {
    Editors e;
    auto npc = monster_named("Rat");
    npc.behaviour = c.behaviour;
    // One-byte letters make the number of bytes and of characters the same, so the count in the
    // note is clear.
    npc.says = std::string(c.chars, 'a');
    open_monster(e, with(npc));
    const Shown* note = e.shown().find(Shown::Kind::Text, c.note, kMonsters);
    ASSERT_TRUE(note) << c.note;
    EXPECT_EQ(note->colour, c.colour) << c.note;
    EXPECT_EQ(e.field("says", kMonsters)->tip, "Nothing");
  }
}

TEST(MonsterEditor, Drops) {
  const auto old = numbered<ItemId>(1), bone = numbered<ItemId>(2);
  {
    Editors e;
    auto npc = monster_named("Rat");
    // The values are the item, the count and the "one in" chance, here 1 in 4.
    npc.drops = {{old, 1, 4}};
    // The only item is retired, so there is nothing a new drop could start with and the button is
    // left out. The existing drop still shows its item's name, although the combo offers no
    // entries.
    open_monster(e, with(npc, {{old, "Old bone", true}}));
    EXPECT_FALSE(e.button("Add a drop", kMonsters)) << "every item retired";
    EXPECT_EQ(e.combo("drop item", kMonsters)->text, "Old bone");
    EXPECT_TRUE(e.combo("drop item", kMonsters)->entries.empty());
  }
  Editors e;
  open_monster(e, with(monster_named("Rat"), {{old, "Old bone", true}, {bone, "Bone", false}}));
  ASSERT_TRUE(e.press("Add a drop", kMonsters));
  ASSERT_EQ(e.monsters().form->edited.drops.size(), 1u);
  // A new drop skips the retired item, although that comes first, and starts with one "Bone" at a
  // chance of 1 in 10.
  EXPECT_EQ(e.monsters().form->edited.drops[0], (game_core::npc::Drop{bone, 1, 10}));
  ASSERT_TRUE(e.set_number("count", "0", kMonsters));
  // A chance of one in 0 has no meaning, so 0 is raised to 1, as it is for the count and the full
  // HP.
  ASSERT_TRUE(e.set_number("one in", "0", kMonsters));
  ASSERT_TRUE(e.set_number("full hp", "0", kMonsters));
  EXPECT_EQ(e.monsters().form->edited.drops[0], (game_core::npc::Drop{bone, 1, 1})) << "count and one-in stay above 0";
  EXPECT_EQ(e.monsters().form->edited.full_hp, 1u);
}

// Both ends in milliseconds: 10 is raised to 100, and 99999 is cut to 60000.
TEST(MonsterEditor, AttacksEveryRange) {
  Editors e;
  open_monster(e, with(monster_named("Rat")));
  ASSERT_TRUE(e.set_number("attacks every", "10", kMonsters));
  EXPECT_EQ(e.monsters().form->edited.attack_every_ms, 100u);
  ASSERT_TRUE(e.set_number("attacks every", "99999", kMonsters));
  EXPECT_EQ(e.monsters().form->edited.attack_every_ms, 60000u);
}

}  // namespace
}  // namespace client::ui::testing
