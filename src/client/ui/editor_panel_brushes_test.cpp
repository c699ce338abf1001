// The map editor panel's brush rows, brush line and tile texts, headless through the recording
// layer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "client/ui/editor_panel_testing.hpp"
#include "editor_plugin/tools.hpp"
#include "game_core/attribute.hpp"

namespace editor_plugin::tools {
namespace {

using engine::gui::Shown;
using game_core::attribute::AttributeKind;
using testing::id_of;
using testing::kWindow;
using testing::Panel;
using ::testing::ElementsAre;

TEST_F(Panel, BrushRowsOfferOnlyWhatTheListsAllow) {
  // Looks the combo up again on each call, because the tests compare it after further frames and
  // clicks. at(0) throws if the panel shows no combo at all.
  auto combo = [&] { return shown().all(Shown::Kind::Combo, kWindow).at(0); };
  EXPECT_EQ(combo()->text, "Special tile…");
  // Without the choice lists, Warp, Item, Shop and Locked door are not offered, and the Monsters
  // button is absent too.
  EXPECT_THAT(combo()->entries, ElementsAre("Heal", "Trap", "Bank", "Door", "Plate", "Sign"));
  EXPECT_FALSE(button("Monsters"));
  // The four lists go in empty. Their presence is enough to bring the missing entries back; they
  // need no contents.
  insert(MapChoices{});
  insert(ItemChoices{});
  insert(ShopChoices{});
  insert(NpcChoices{});
  editor().brush = Brush::Shop;
  screen.frame();
  EXPECT_THAT(combo()->entries, ElementsAre("Warp", "Heal", "Trap", "Item", "Shop", "Bank", "Door", "Locked door",
                                            "Plate", "Sign"));
  EXPECT_EQ(combo()->text, "Shop");
  EXPECT_EQ(combo()->colour, IM_COL32(179, 77, 255, 255));
  ASSERT_TRUE(screen.click("Paint", kWindow));
  // Choosing Paint leaves the special tiles, so the combo must fall back from "Shop" to its prompt
  // text.
  EXPECT_EQ(combo()->text, "Special tile…");
  ASSERT_TRUE(screen.click("Monsters", kWindow));
  EXPECT_EQ(editor().brush, Brush::Monsters);
  EXPECT_EQ(button("Fill")->tip, "Paint the clicked tile and every joined tile showing the same picture.");
}

TEST_F(Panel, TheBrushLineForEveryBrush) {
  editor().selected_tile = 5;
  // One entry per brush, in three groups: picture brushes name the layer and frame, wall brushes
  // do not, and the rest say what a right-click removes. The longer ending they share is added in
  // the loop.
  const std::pair<Brush, std::string> cases[] = {
      {Brush::Paint, "Painting tile 5 on Ground, frame 1 · right-click erases"},
      {Brush::Erase, "Erasing on Ground, frame 1 · right-click erases"},
      {Brush::Fill, "Filling with tile 5 on Ground, frame 1 · right-click erases"},
      {Brush::Rectangle, "Rectangles of tile 5 on Ground, frame 1 · right-click erases"},
      {Brush::Block, "Making walls · right-click erases"},
      {Brush::Unblock, "Taking walls away · right-click erases"},
      {Brush::Warp, "Putting Warp tiles · right-click removes a special tile"},
      {Brush::Heal, "Putting Heal tiles · right-click removes a special tile"},
      {Brush::Trap, "Putting Trap tiles · right-click removes a special tile"},
      {Brush::Item, "Putting Item tiles · right-click removes a special tile"},
      {Brush::Shop, "Putting Shop tiles · right-click removes a special tile"},
      {Brush::Bank, "Putting Bank tiles · right-click removes a special tile"},
      {Brush::LockedDoor, "Putting Locked door tiles · right-click removes a special tile"},
      {Brush::Door, "Putting Door tiles · right-click removes a special tile"},
      {Brush::Plate, "Putting Plate tiles · right-click removes a special tile"},
      {Brush::Sign, "Putting Sign tiles · right-click removes a special tile"},
      {Brush::Monsters, "Placing monsters' spawn tiles · right-click removes a spawn tile"},
  };
  for (const auto& [brush, line] : cases) {
    editor().brush = brush;
    screen.frame();
    EXPECT_TRUE(has(line + " · Alt-click picks up a tile · 1–3 choose the layer")) << line;
  }
  // The loop ran on Ground, frame 1. This last case changes both and calls brush_line directly, so
  // no frame has to be drawn.
  editor().brush = Brush::Paint;
  editor().layer = Layer::Fringe;
  editor().second_frames = true;
  EXPECT_EQ(brush_line(editor()),
            "Painting tile 5 on Fringe, frame 2 · right-click erases · Alt-click picks up a tile · 1–3 choose the layer");
}

TEST(PanelTexts, TheTileDescriptionForEveryKind) {
  auto map = game_core::map::Map::blank(8, 8);
  // The number given to id_of ends up as the first byte of the id, so 0x12 prints as
  // 12000000-0000-0000-0000-000000000000.
  const auto item = id_of<game_core::ids::ItemId>(0xab);
  const auto shop = id_of<game_core::ids::ShopId>(2);
  const auto target = id_of<game_core::ids::MapId>(0x12);
  // A name missing from the lists falls back to the first eight digits of the id, as with cd000000
  // and 02000000. A sign shows its first line alone, with the carriage return cut off as well.
  const std::pair<AttributeKind, std::string> cases[] = {
      {AttributeKind::Warp{target, {6, 7}}, "(3, 4): warp to 12000000-0000-0000-0000-000000000000 (6, 7)"},
      {AttributeKind::Heal{game_core::effect::Vital::MP, 25}, "(3, 4): heals 25 MP"},
      {AttributeKind::Trap{9}, "(3, 4): trap, 9 HP"},
      {AttributeKind::Item{item, 3}, "(3, 4): 3 × Rope on the ground"},
      {AttributeKind::Item{id_of<game_core::ids::ItemId>(0xcd), 1}, "(3, 4): 1 × cd000000 on the ground"},
      {AttributeKind::Shop{shop}, "(3, 4): opens 02000000"},
      {AttributeKind::Bank{}, "(3, 4): opens the bank"},
      {AttributeKind::LockedDoor{item}, "(3, 4): locked door, opened by Rope"},
      {AttributeKind::Plate{{1, 2}}, "(3, 4): plate, unlocks the door at (1, 2)"},
      {AttributeKind::Door{44}, "(3, 4): door, opens to tile 44"},
      {AttributeKind::Sign{"Welcome\r\nsecond"}, "(3, 4): sign, \"Welcome\""},
      {AttributeKind::Sign{""}, "(3, 4): sign, \"\""},
      {AttributeKind::Sign{"a##b"}, "(3, 4): sign, \"a##b\""},
  };
  // Lists just the id made from 0xab, so Rope appears for the item and the locked door, while 0xcd
  // has no name to show.
  ItemChoices items{{{item, "Rope", false}}};
  for (const auto& [kind, text] : cases) {
    // Replaces the whole attribute list, so each kind is described on its own at (3, 4).
    map.attributes = {{{3, 4}, kind}};
    EXPECT_EQ(describe_tile(TilePos{3, 4}, map, &items, nullptr), text);
  }
  map.attributes.clear();
  // A tile without an attribute still gives its position; the hint in the next check is for no
  // tile at all.
  EXPECT_EQ(describe_tile(TilePos{3, 4}, map, &items, nullptr), "(3, 4)");
  EXPECT_EQ(describe_tile(std::nullopt, map, &items, nullptr), "Point at a tile to see it here");
}

// Dear ImGui hides whatever follows "##" in a label, so text that comes from a map or a sign would
// lose its end if it were drawn as one.
TEST_F(Panel, OutsideTextsWithHashesShowWhole) {
  EXPECT_TRUE(has("Point at a tile to see it here"));
  map().label = "Cave##2";
  map().attributes = {{{1, 2}, AttributeKind::Sign{"Keep##out"}}};
  editor().hovered = TilePos{1, 2};
  screen.frame();
  EXPECT_TRUE(has("Map " + map().describe()));
  // Guards the check above: if describe() itself dropped the "##2", the panel would match it and
  // the test would prove nothing.
  EXPECT_NE(map().describe().find("Cave##2"), std::string::npos);
  EXPECT_TRUE(has("(1, 2): sign, \"Keep##out\""));
  editor().brush = Brush::Sign;
  editor().sign_text = "x##y";
  screen.frame();
  // Stops here if the field is missing, because the next line dereferences the result.
  ASSERT_TRUE(shown().field("sign-text"));
  EXPECT_EQ(shown().field("sign-text")->text, "x##y");
}

}  // namespace
}  // namespace editor_plugin::tools
