// The map editor panel's pickers and tile palette, headless through the recording layer.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

#include "client/ui/editor_panel_testing.hpp"
#include "editor_plugin/tools.hpp"

namespace editor_plugin::tools {
namespace {

using engine::gui::Shown;
using testing::id_of;
using testing::kWindow;
using testing::Panel;

// --- the pickers

TEST_F(Panel, MonsterRowsCountAndListTheSlots) {
  // The kind list knows one kind and both slots use it, one without a tile and one at (2, 5).
  // Nothing is set in monster_kind yet, so the combo must show its placeholder and the add button
  // must be missing.
  editor().brush = Brush::Monsters;
  const auto goblin = id_of<game_core::ids::NpcId>(7);
  insert(NpcChoices{{{goblin, "Goblin"}}});
  map().monster_slots = {{goblin, std::nullopt, std::nullopt}, {goblin, TilePos{2, 5}, std::nullopt}};
  screen.frame();
  EXPECT_EQ(shown().all(Shown::Kind::Combo, kWindow).at(1)->text, "(choose a kind)");
  EXPECT_FALSE(button("Add one anywhere"));
  EXPECT_TRUE(has("Click a tile to make it a monster's spawn tile. 2 of 30 monsters on this map."));
  EXPECT_TRUE(has("Goblin anywhere"));
  EXPECT_TRUE(has("Goblin at (2, 5)"));

  // The stroke number is kept from before the click, because one removal and one addition must
  // each raise it by exactly one. That makes them separate undo steps, which the draft's step
  // count of 2 confirms below.
  const std::uint32_t stroke = editor().stroke;
  // The slot that must survive is the one at (2, 5), so this click has to land on the first row,
  // the slot without a tile.
  ASSERT_TRUE(screen.click("Remove", kWindow));
  screen.frame();
  EXPECT_EQ(editor().stroke, stroke + 1);
  EXPECT_EQ(map().monster_slots.size(), 1u);
  EXPECT_EQ(map().monster_slots[0].tile, (TilePos{2, 5}));

  editor().monster_kind = goblin;
  screen.frame();
  ASSERT_TRUE(screen.click("Add one anywhere", kWindow));
  screen.frame();
  EXPECT_EQ(editor().stroke, stroke + 2);
  ASSERT_EQ(map().monster_slots.size(), 2u);
  // The new slot goes to the end of the list and has no tile, which is what "anywhere" means in
  // the data.
  EXPECT_FALSE(map().monster_slots[1].tile);
  EXPECT_EQ(screen.harness.draft().steps.size(), 2u);

  // The list is filled directly on the map, past the draft, to reach the limit. At 30 of 30 the
  // add button is still drawn but disabled, unlike the case with no kind chosen, where it is
  // absent.
  map().monster_slots.assign(30, {goblin, std::nullopt, std::nullopt});
  screen.frame();
  EXPECT_TRUE(has("Click a tile to make it a monster's spawn tile. 30 of 30 monsters on this map."));
  EXPECT_FALSE(button("Add one anywhere")->enabled);
}

TEST_F(Panel, TheItemCountOnlyForAStackingItem) {
  // The flag behind each name says whether the item stacks: arrows do, rope doesn't.
  const auto rope = id_of<game_core::ids::ItemId>(1), arrows = id_of<game_core::ids::ItemId>(2);
  insert(ItemChoices{{{rope, "Rope", false}, {arrows, "Arrows", true}}});
  editor().brush = Brush::Item;
  editor().item = arrows;
  editor().item_count = 20;
  screen.frame();
  ASSERT_TRUE(shown().field("item-count"));
  EXPECT_EQ(shown().field("item-count")->text, "20");
  // Going from arrows to rope takes the field away, and the panel itself also writes the count
  // back from 20 to 1. Without that, a count typed for a stacking item would stay behind unseen.
  editor().item = rope;
  screen.frame();
  EXPECT_FALSE(shown().field("item-count"));
  EXPECT_EQ(editor().item_count, 1u);
  // This id is not in the choices, so there is no name to show and the combo falls back to eight
  // hex digits of the id.
  editor().item = id_of<game_core::ids::ItemId>(0x9f);
  editor().brush = Brush::LockedDoor;
  screen.frame();
  EXPECT_EQ(shown().all(Shown::Kind::Combo, kWindow).at(1)->text, "9f000000");
  EXPECT_TRUE(has("The door lets only the player who unlocked it through, for 5 seconds."));
  editor().brush = Brush::Heal;
  screen.frame();
  EXPECT_TRUE(has("Each step on the tile applies it once (ADR 0011)."));
  // No shop has been chosen here, so the combo beside the hint shows its placeholder.
  editor().brush = Brush::Shop;
  screen.frame();
  EXPECT_TRUE(has("Stepping on the tile opens the shop. Shops are edited as files in content/shops/ for now."));
  EXPECT_EQ(shown().all(Shown::Kind::Combo, kWindow).at(1)->text, "(choose a shop)");
}

TEST_F(Panel, TheSignCheckLine) {
  editor().brush = Brush::Sign;
  // The colour is optional: a case without one checks just that the line is there.
  struct Case {
    std::string text;
    std::string line;
    std::optional<ImU32> colour;
  } cases[] = {
      {std::string(300, 'a'), "300 of 300 characters. Put it on the signpost's post.", std::nullopt},
      {"   ", "A sign needs some text.", IM_COL32(230, 120, 90, 255)},
  };
  for (const auto& c : cases) {
    editor().sign_text = c.text;
    screen.frame();
    const Shown* line = shown().find(Shown::Kind::Text, c.line, kWindow);
    ASSERT_TRUE(line) << c.line;
    if (c.colour) {
      EXPECT_EQ(line->colour, *c.colour);
    }
  }
  // One character past the limit the usual count line must be gone. With the 300-character case
  // above, this pins the limit from both sides.
  editor().sign_text = std::string(301, 'a');
  screen.frame();
  EXPECT_EQ(shown().find(Shown::Kind::Text, "301 of 300 characters. Put it on the signpost's post.", kWindow), nullptr);
}

// --- the palette

TEST_F(Panel, APaletteClickSelectsAndPaintsAndOnlyRowsInViewAreLaidOut) {
  auto& sheet = *screen.harness.shown().tile_sheet;
  // 256 × 256 cells make 65536 pictures. With 32 bands a palette row holds 256 / 32 = 8 of them,
  // so there are 65536 / 8 = 8192 rows and the last picture is 65535.
  sheet.columns = 256;
  sheet.rows = 256;
  sheet.bands = 32;  // 8 pictures a row, 8192 rows
  // Starting from another brush makes the change to Paint below the click's doing.
  editor().brush = Brush::Warp;
  screen.frame();
  // Counts the picture buttons recorded in the last frame; each comparison adds 0 or 1.
  const auto cells = [&] {
    std::size_t n = 0;
    for (const Shown* s : shown().all(Shown::Kind::Button, kWindow)) n += s->text.starts_with("Tile ");
    return n;
  };
  EXPECT_GT(cells(), 0u);
  // 200 buttons would be 25 rows of 8, a tiny part of the 8192, so a palette that laid out all its
  // rows would fail here.
  EXPECT_LT(cells(), 200u);
  const Shown* tile = shown().button("Tile 3", kWindow);
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->tip, "Tile 3");
  screen.click(tile->centre());
  screen.frame();
  EXPECT_EQ(editor().selected_tile, 3);
  EXPECT_EQ(editor().brush, Brush::Paint);
  EXPECT_TRUE(has("Selected: tile 3"));

  // The scroll request brings a far picture into view and is served once.
  editor().selected_tile = 65535;
  // Picture 65535 is in row 65535 / 8 = 8191, the very last, so it can't be among the recorded
  // buttons unless the palette really scrolled.
  editor().scroll_palette = true;
  screen.frame(2);
  EXPECT_FALSE(editor().scroll_palette);
  EXPECT_TRUE(shown().button("Tile 65535", kWindow));
}

TEST_F(Panel, TheGroupRowOnlyForTheMapsSheet) {
  // The group holds pictures 2 and 6. On a sheet of 4 columns they stand in one column, 6 being 1
  // × 4 + 2.
  game_core::tile_group::TileGroup trees{"Trees", {}, {2, 6}, {}};
  auto& sheet = *screen.harness.shown().tile_sheet;
  sheet.columns = 4;
  sheet.rows = 2;
  sheet.bands = 1;
  // The map uses "outside" while the groups are listed for "inside", so the group row must not
  // appear.
  map().tile_sheet = "outside";
  insert(PaletteGroups{{{"inside", {trees}}}});
  editor().palette_group = "Trees";
  screen.frame();
  EXPECT_FALSE(has("Group"));
  EXPECT_EQ(editor().palette_group, "Trees") << "no groups: the choice stays";

  // The same group now belongs to the map's own sheet, so the kept choice takes effect: picture 6
  // is in it and stays, picture 0 is not and goes.
  insert(PaletteGroups{{{"outside", {trees}}}});
  screen.frame();
  EXPECT_TRUE(has("Group"));
  EXPECT_TRUE(shown().button("Tile 6", kWindow));
  EXPECT_FALSE(shown().button("Tile 0", kWindow));

  // A scroll request for a picture the group lacks falls back to all pictures.
  editor().selected_tile = 1;
  editor().scroll_palette = true;
  screen.frame();
  // An empty choice stands for all pictures, which is why picture 0 is back.
  EXPECT_FALSE(editor().palette_group);
  EXPECT_TRUE(shown().button("Tile 0", kWindow));

  // The sheet has groups, but none of this name, so the choice is cleared. That differs from a
  // sheet with no groups at all, where the choice was kept.
  editor().palette_group = "Rocks";
  screen.frame();
  EXPECT_FALSE(editor().palette_group) << "a group not listed falls back to all";
}

}  // namespace
}  // namespace editor_plugin::tools
