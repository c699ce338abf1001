// The map editor panel and its pickers, headless through the recording layer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "client/session/session.hpp"
#include "client/ui/ui_testing.hpp"
#include "editor_plugin/settings.hpp"
#include "editor_plugin/shop_editor.hpp"
#include "editor_plugin/tools.hpp"
#include "game_core/attribute.hpp"

namespace editor_plugin::tools {
namespace {

using client::ui::testing::Options;
using client::ui::testing::Screen;
using engine::gui::Shown;
using game_core::attribute::AttributeKind;
using game_core::map_edit::MapEdit;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

constexpr const char* kWindow = "map_editor";
constexpr ImU32 kRefusal = IM_COL32(235, 90, 80, 255);

template <class Id>
Id id_of(std::uint8_t n) {
  Id id;
  id.bytes[0] = n;
  return id;
}

// A developer in the game on map 1 (4 x 4) with the editor open.
struct Panel : ::testing::Test {
  Screen screen{Options{.role = protocol::Role::Developer}};
  void SetUp() override {
    screen.play();
    editor().open = true;
    screen.frame();
  }
  Editor& editor() { return screen.harness.editor(); }
  game_core::map::Map& map() { return *screen.harness.shown().map; }
  const engine::gui::Recording& shown() { return screen.shown(); }
  bool has(std::string_view text) { return shown().has_text(text, kWindow); }
  const Shown* button(std::string_view label) { return shown().button(label, kWindow); }
  template <class T>
  void insert(T value) { screen.world().insert_resource(std::move(value)); }
};

TEST_F(Panel, ShownOnlyWhileOpenOnAMapWithItsSheetAtTheRightTopCorner) {
  const Shown* window = shown().window(kWindow);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->text, "Map editor");
  EXPECT_FLOAT_EQ(window->max.x, 1108 - 8);
  EXPECT_FLOAT_EQ(window->min.y, 8);
  EXPECT_FLOAT_EQ(window->max.y - window->min.y, 640);

  editor().open = false;
  screen.frame();
  EXPECT_FALSE(shown().window(kWindow));
  editor().open = true;
  screen.harness.shown().sheet.reset();
  screen.frame();
  EXPECT_FALSE(shown().window(kWindow)) << "no sheet image";
}

TEST_F(Panel, TheDraftRowFollowsTheDraft) {
  EXPECT_FALSE(button("Send 0 changes")->enabled);
  EXPECT_FALSE(button("Undo")->enabled);
  EXPECT_FALSE(button("Discard all")->enabled);
  EXPECT_EQ(button("Undo")->tip, "Ctrl+Z");
  EXPECT_EQ(button("Redo")->tip, "Ctrl+Shift+Z or Ctrl+Y");
  EXPECT_TRUE(has("Edits wait here until you send them, all at once."));

  screen.world().write_message(EditorEdit{EditorEdit::Map{MapEdit::SetTile{Layer::Ground, {1, 1}, 5, false}}});
  screen.frame(2);
  ASSERT_TRUE(button("Send 1 change"));
  EXPECT_TRUE(button("Send 1 change")->enabled);
  EXPECT_TRUE(has("Only you see these until you send them. Leaving the map throws them away."));
  EXPECT_FALSE(button("Redo")->enabled);

  screen.harness.draft().refusal = "busy";
  screen.frame();
  const Shown* refusal = shown().find(Shown::Kind::Text, "Not sent: busy", kWindow);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->colour, kRefusal);

  ASSERT_TRUE(screen.click("Undo", kWindow));
  screen.frame();
  EXPECT_TRUE(button("Send 0 changes"));
  EXPECT_TRUE(button("Redo")->enabled) << "something is undone";

  screen.harness.draft().in_flight = std::vector<MapEdit>{};
  screen.frame();
  EXPECT_TRUE(has("Sending…"));
  EXPECT_FALSE(button("Redo")->enabled);
}

TEST_F(Panel, TogglesLayersFramesAndEyes) {
  EXPECT_FALSE(button("Map settings…"));
  EXPECT_FALSE(button("Items…"));
  insert(settings::SettingsChoices{});
  insert(shop_editor::ShopCatalogue{});
  screen.frame();
  ASSERT_TRUE(screen.click("Map settings…", kWindow));
  EXPECT_TRUE(screen.world().resource<settings::SettingsWindow>().open);
  EXPECT_FALSE(button("Items…"));
  ASSERT_TRUE(screen.click("Shops…", kWindow));
  EXPECT_TRUE(screen.world().resource<shop_editor::ShopEditorWindow>().open);

  EXPECT_EQ(button("2 Object")->tip, "Key 2: edit the Object layer.");
  ASSERT_TRUE(screen.click("2 Object", kWindow));
  EXPECT_EQ(editor().layer, Layer::Object);
  EXPECT_EQ(button("eye Fringe")->tip, "Hide the Fringe layer while editing");
  ASSERT_TRUE(screen.click("eye Fringe", kWindow));
  EXPECT_TRUE(editor().hidden[2]);
  screen.frame();
  EXPECT_EQ(button("eye Fringe")->tip, "Show the Fringe layer");
  ASSERT_TRUE(screen.click("eye Fringe", kWindow));
  EXPECT_FALSE(editor().hidden[2]) << "a hidden layer's eye shows it again";
  ASSERT_TRUE(screen.click("Frame 2", kWindow));
  EXPECT_TRUE(editor().second_frames);
}

TEST(PanelLock, TheLockStandsInRedAboveControlsThatStillWork) {
  // A mapper on a map in no group: the session locks the editor every frame.
  Screen screen{Options{.role = protocol::Role::Mapper}};
  screen.play();
  screen.harness.editor().open = true;
  screen.frame();
  const auto texts = screen.shown().texts(kWindow);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], "Only developers and admins may edit maps in no group.");
  EXPECT_EQ(screen.shown().find(Shown::Kind::Text, texts[0], kWindow)->colour, kRefusal);
  ASSERT_TRUE(screen.click("Fill", kWindow));
  EXPECT_EQ(screen.harness.editor().brush, Brush::Fill);
}

TEST_F(Panel, TheClearButtonEmptiesTheLayerAsOneUndoStep) {
  EXPECT_FALSE(button("Clear Ground tiles")->enabled);
  map().ground[0] = 3;
  map().ground[5] = 4;
  map().walls[5] = true;
  screen.frame();
  const std::uint32_t stroke = editor().stroke;
  ASSERT_TRUE(screen.click("Clear Ground tiles", kWindow));
  screen.frame();
  EXPECT_EQ(editor().stroke, stroke + 1);
  EXPECT_EQ(map().tile(Layer::Ground, 0, 0), std::nullopt);
  EXPECT_TRUE(map().wall(1, 1));
  EXPECT_EQ(screen.harness.draft().steps.size(), 1u);
  ASSERT_TRUE(screen.click("Undo", kWindow));
  screen.frame();
  EXPECT_EQ(map().tile(Layer::Ground, 1, 1), 4);

  editor().layer = Layer::Object;
  editor().second_frames = true;
  map().set_second_frame(Layer::Object, {2, 2}, 9);
  screen.frame();
  EXPECT_TRUE(button("Clear Object second frames")->enabled);
}

TEST_F(Panel, BrushRowsOfferOnlyWhatTheListsAllow) {
  auto combo = [&] { return shown().all(Shown::Kind::Combo, kWindow).at(0); };
  EXPECT_EQ(combo()->text, "Special tile…");
  EXPECT_THAT(combo()->entries, ElementsAre("Heal", "Trap", "Bank", "Door", "Plate", "Sign"));
  EXPECT_FALSE(button("Monsters"));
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
  EXPECT_EQ(combo()->text, "Special tile…");
  ASSERT_TRUE(screen.click("Monsters", kWindow));
  EXPECT_EQ(editor().brush, Brush::Monsters);
  EXPECT_EQ(button("Fill")->tip, "Paint the clicked tile and every joined tile showing the same picture.");
}

TEST_F(Panel, TheBrushLineForEveryBrush) {
  editor().selected_tile = 5;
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
  editor().brush = Brush::Paint;
  editor().layer = Layer::Fringe;
  editor().second_frames = true;
  EXPECT_EQ(brush_line(editor()),
            "Painting tile 5 on Fringe, frame 2 · right-click erases · Alt-click picks up a tile · 1–3 choose the layer");
}

TEST(PanelTexts, TheTileDescriptionForEveryKind) {
  auto map = game_core::map::Map::blank(8, 8);
  const auto item = id_of<game_core::ids::ItemId>(0xab);
  const auto shop = id_of<game_core::ids::ShopId>(2);
  const auto target = id_of<game_core::ids::MapId>(0x12);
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
  ItemChoices items{{{item, "Rope", false}}};
  for (const auto& [kind, text] : cases) {
    map.attributes = {{{3, 4}, kind}};
    EXPECT_EQ(describe_tile(TilePos{3, 4}, map, &items, nullptr), text);
  }
  map.attributes.clear();
  EXPECT_EQ(describe_tile(TilePos{3, 4}, map, &items, nullptr), "(3, 4)");
  EXPECT_EQ(describe_tile(std::nullopt, map, &items, nullptr), "Point at a tile to see it here");
}

TEST_F(Panel, OutsideTextsWithHashesShowWhole) {
  EXPECT_TRUE(has("Point at a tile to see it here"));
  map().label = "Cave##2";
  map().attributes = {{{1, 2}, AttributeKind::Sign{"Keep##out"}}};
  editor().hovered = TilePos{1, 2};
  screen.frame();
  EXPECT_TRUE(has("Map " + map().describe()));
  EXPECT_NE(map().describe().find("Cave##2"), std::string::npos);
  EXPECT_TRUE(has("(1, 2): sign, \"Keep##out\""));
  editor().brush = Brush::Sign;
  editor().sign_text = "x##y";
  screen.frame();
  ASSERT_TRUE(shown().field("sign-text"));
  EXPECT_EQ(shown().field("sign-text")->text, "x##y");
}

TEST_F(Panel, TheSheetImageIsRegisteredOncePerImage) {
  ASSERT_TRUE(editor().sheet_texture);
  const auto first = *editor().sheet_texture;
  EXPECT_EQ(first.first, *screen.harness.shown().sheet);
  screen.frame(3);
  EXPECT_EQ(editor().sheet_texture, first);
  auto& images = screen.world().resource<engine::gui::GuiImages>();
  EXPECT_EQ(images.image_of(first.second), first.first);
  screen.harness.shown().sheet = engine::ImageHandle{first.first.id + 100};
  screen.frame();
  EXPECT_EQ(editor().sheet_texture->first.id, first.first.id + 100);
  EXPECT_NE(editor().sheet_texture->second, first.second);
}

TEST(PanelContext, WithoutAPrimaryContextNothingIsDrawnAndTheErrorIsReported) {
  std::ostringstream log;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
  auto previous = spdlog::default_logger();
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("test", sink));
  {
    Screen screen{Options{.role = protocol::Role::Developer, .gui_context = false}};
    screen.play();
    screen.harness.editor().open = true;
    screen.frame(3);
    EXPECT_TRUE(screen.harness.editor().sheet_texture) << "registered before the context is asked for";
    EXPECT_EQ(screen.harness.draft().edit_count(), 0u);
  }
  spdlog::set_default_logger(previous);
  // The panel's warning names the system by its parameters; it comes once while the failure lasts.
  std::istringstream lines(log.str());
  int warnings = 0;
  for (std::string line; std::getline(lines, line);)
    warnings += line.find("MessageWriter<editor_plugin::tools::DraftAction>) failed: no primary GUI context") !=
                std::string::npos;
  EXPECT_EQ(warnings, 1) << log.str();
}

// --- the pickers

TEST_F(Panel, MonsterRowsCountAndListTheSlots) {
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

  const std::uint32_t stroke = editor().stroke;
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
  EXPECT_FALSE(map().monster_slots[1].tile);
  EXPECT_EQ(screen.harness.draft().steps.size(), 2u);

  map().monster_slots.assign(30, {goblin, std::nullopt, std::nullopt});
  screen.frame();
  EXPECT_TRUE(has("Click a tile to make it a monster's spawn tile. 30 of 30 monsters on this map."));
  EXPECT_FALSE(button("Add one anywhere")->enabled);
}

TEST_F(Panel, TheItemCountOnlyForAStackingItem) {
  const auto rope = id_of<game_core::ids::ItemId>(1), arrows = id_of<game_core::ids::ItemId>(2);
  insert(ItemChoices{{{rope, "Rope", false}, {arrows, "Arrows", true}}});
  editor().brush = Brush::Item;
  editor().item = arrows;
  editor().item_count = 20;
  screen.frame();
  ASSERT_TRUE(shown().field("item-count"));
  EXPECT_EQ(shown().field("item-count")->text, "20");
  editor().item = rope;
  screen.frame();
  EXPECT_FALSE(shown().field("item-count"));
  EXPECT_EQ(editor().item_count, 1u);
  editor().item = id_of<game_core::ids::ItemId>(0x9f);
  editor().brush = Brush::LockedDoor;
  screen.frame();
  EXPECT_EQ(shown().all(Shown::Kind::Combo, kWindow).at(1)->text, "9f000000");
  EXPECT_TRUE(has("The door lets only the player who unlocked it through, for 5 seconds."));
  editor().brush = Brush::Heal;
  screen.frame();
  EXPECT_TRUE(has("Each step on the tile applies it once (ADR 0011)."));
  editor().brush = Brush::Shop;
  screen.frame();
  EXPECT_TRUE(has("Stepping on the tile opens the shop. Shops are edited as files in content/shops/ for now."));
  EXPECT_EQ(shown().all(Shown::Kind::Combo, kWindow).at(1)->text, "(choose a shop)");
}

TEST_F(Panel, TheSignCheckLine) {
  editor().brush = Brush::Sign;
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
  editor().sign_text = std::string(301, 'a');
  screen.frame();
  EXPECT_EQ(shown().find(Shown::Kind::Text, "301 of 300 characters. Put it on the signpost's post.", kWindow), nullptr);
}

// --- the palette

TEST_F(Panel, APaletteClickSelectsAndPaintsAndOnlyRowsInViewAreLaidOut) {
  auto& sheet = *screen.harness.shown().tile_sheet;
  sheet.columns = 256;
  sheet.rows = 256;
  sheet.bands = 32;  // 8 pictures a row, 8192 rows
  editor().brush = Brush::Warp;
  screen.frame();
  const auto cells = [&] {
    std::size_t n = 0;
    for (const Shown* s : shown().all(Shown::Kind::Button, kWindow)) n += s->text.starts_with("Tile ");
    return n;
  };
  EXPECT_GT(cells(), 0u);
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
  editor().scroll_palette = true;
  screen.frame(2);
  EXPECT_FALSE(editor().scroll_palette);
  EXPECT_TRUE(shown().button("Tile 65535", kWindow));
}

TEST_F(Panel, TheGroupRowOnlyForTheMapsSheet) {
  game_core::tile_group::TileGroup trees{"Trees", {}, {2, 6}, {}};
  auto& sheet = *screen.harness.shown().tile_sheet;
  sheet.columns = 4;
  sheet.rows = 2;
  sheet.bands = 1;
  map().tile_sheet = "outside";
  insert(PaletteGroups{{{"inside", {trees}}}});
  editor().palette_group = "Trees";
  screen.frame();
  EXPECT_FALSE(has("Group"));
  EXPECT_EQ(editor().palette_group, "Trees") << "no groups: the choice stays";

  insert(PaletteGroups{{{"outside", {trees}}}});
  screen.frame();
  EXPECT_TRUE(has("Group"));
  EXPECT_TRUE(shown().button("Tile 6", kWindow));
  EXPECT_FALSE(shown().button("Tile 0", kWindow));

  // A scroll request for a picture the group lacks falls back to all pictures.
  editor().selected_tile = 1;
  editor().scroll_palette = true;
  screen.frame();
  EXPECT_FALSE(editor().palette_group);
  EXPECT_TRUE(shown().button("Tile 0", kWindow));

  editor().palette_group = "Rocks";
  screen.frame();
  EXPECT_FALSE(editor().palette_group) << "a group not listed falls back to all";
}

}  // namespace
}  // namespace editor_plugin::tools
