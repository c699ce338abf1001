// Mouse and keyboard editing, frame by frame on the editor's own headless app.

#include <gtest/gtest.h>

#include "editor_plugin/editor_testing.hpp"
#include "engine/gizmos.hpp"
#include "engine/gui.hpp"
#include "game_core/attribute.hpp"

namespace editor_plugin::tools {
namespace {

using engine::Key;
using engine::MouseButton;
using game_core::map::Layer;
using game_core::map_edit::MapEdit;
using testing::EditorApp;
using testing::map_of;
// Plays mouse and key input to the editor frame by frame and checks the edits written, the state
// kept in Editor and the outlines drawn. The Mouse fixture starts with an open editor, an empty 4
// x 4 map and picture 7 selected. app.mouse takes the cursor, the buttons going down and the
// buttons going up; a button stays held over later calls until it is released. Edits also reach
// the draft and the shown map, so later steps in a test build on earlier ones, and written() hands
// over only the edits made since it was last asked.
constexpr auto L = MouseButton::Left;
constexpr auto R = MouseButton::Right;

// The edit expected for one tile; nullopt as the picture stands for erasing it.
MapEdit paint(std::uint16_t x, std::uint16_t y, std::optional<std::uint16_t> tile, Layer layer = Layer::Ground) {
  return MapEdit::SetTile{layer, {x, y}, tile, false};
}

struct Mouse : ::testing::Test {
  EditorApp app;
  void SetUp() override {
    app.editor().allowed = true;
    app.editor().open = true;
    app.editor().selected_tile = 7;
    app.camera();
    app.show(map_of(4, 4));
  }
  Editor& editor() { return app.editor(); }
  const std::vector<engine::Gizmos::Shape>& shapes() { return app.world().resource<engine::Gizmos>().shapes(); }
  // The outlines drawn by the mouse alone (markers off).
  std::vector<engine::Gizmos::Shape> outlines() {
    // Filters by width alone. The 4 x 4 map's edge is 4 * 32 = 128 wide, so the outline of a drag
    // across all four columns would be dropped too; the drags checked here are narrower.
    std::vector<engine::Gizmos::Shape> out;
    for (const auto& s : shapes())
      if (s.size.x != 128) out.push_back(s);  // not the 4 x 4 map's edge
    return out;
  }
};

TEST_F(Mouse, HoverOutlinesTheTileAndPositionsBesideTheViewGiveNone) {
  app.mouse(EditorApp::over(1, 2));
  EXPECT_EQ(editor().hovered, (TilePos{1, 2}));
  ASSERT_EQ(outlines().size(), 1u);
  // Column 1 gives 32 * 1 + 16 = 48 and row 2 gives -(32 * 2 + 16) = -80.
  EXPECT_EQ(outlines()[0].center, (engine::Vec2{48, -80}));
  EXPECT_EQ(outlines()[0].size, (engine::Vec2{32, 32}));
  EXPECT_EQ(outlines()[0].color, engine::Color::srgb(1, 1, 1, 1));

  struct Case {
    const char* what;
    std::optional<engine::Vec2> at;
  } cases[] = {
      {"outside the window", std::nullopt},
      {"right of the 512-wide view, where world x would be on the map's row", engine::Vec2{520, 16}},
      {"below the 384-high view", engine::Vec2{16, 390}},
      {"at the map's width", EditorApp::over(4, 0)},
      {"at the map's height", EditorApp::over(0, 4)},
  };
  for (const auto& c : cases) {
    // A whole click, since hovering alone writes nothing: with the Paint brush a wrongly found
    // tile would show up as an edit.
    app.mouse(c.at, {L});
    app.mouse(c.at, {}, {L});
    EXPECT_FALSE(editor().hovered) << c.what;
    EXPECT_TRUE(outlines().empty()) << c.what;
    EXPECT_TRUE(app.written().empty()) << c.what;
  }
}

TEST_F(Mouse, TilesLeftOfAndAboveTheMapGiveNone) {
  const auto& map = *app.shown().map;
  // Half a unit outside is enough to be off the map, while exactly 0, 0 is still the first tile.
  EXPECT_FALSE(tile_at(engine::Vec2{-0.5f, -10}, map));
  EXPECT_FALSE(tile_at(engine::Vec2{10, 0.5f}, map));
  EXPECT_EQ(tile_at(engine::Vec2{0, 0}, map), (TilePos{0, 0}));
  // 127.9 / 32 is just under 4, so this is still the last column and row.
  EXPECT_EQ(tile_at(engine::Vec2{127.9f, -127.9f}, map), (TilePos{3, 3}));
  EXPECT_FALSE(tile_at(engine::Vec2{1e9f, -1e9f}, map));  // capped at 65535, beyond the map
}

TEST_F(Mouse, TheSameLogicalCursorGivesTheSameTileAtScaleFactorsOneAndTwo) {
  for (float scale : {1.0f, 2.0f}) {
    EditorApp other;
    other.editor().open = true;
    other.camera(scale);
    // Larger than the 512 by 384 view, so every point of the view lies on the map.
    other.show(map_of(20, 12));
    other.mouse(engine::Vec2{300, 200});
    // 300 / 32 = 9.4 and 200 / 32 = 6.25, rounded down to (9, 6), whatever the scale factor.
    EXPECT_EQ(other.editor().hovered, (TilePos{9, 6})) << scale;
    other.mouse(engine::Vec2{510, 383});
    EXPECT_EQ(other.editor().hovered, (TilePos{15, 11})) << scale;
  }
}

TEST_F(Mouse, AStrokeEditsEachTileOnceAndComingBackFindsNothingToChange) {
  // Later checks count from here, so they do not depend on the number the editor starts with.
  const std::uint32_t stroke = editor().stroke;
  app.mouse(EditorApp::over(0, 0), {L});
  // A second frame on the same tile: last_painted stops it from giving another edit.
  app.mouse(EditorApp::over(0, 0));
  app.mouse(EditorApp::over(1, 0));
  // This visit gets past last_painted, which now holds (1, 0), but the tile already shows picture
  // 7, so there is nothing to change.
  app.mouse(EditorApp::over(0, 0));
  EXPECT_EQ(app.written(), (std::vector<MapEdit>{paint(0, 0, 7), paint(1, 0, 7)}));
  // One press is one stroke, however many tiles it crosses.
  EXPECT_EQ(editor().stroke, stroke + 1);
  EXPECT_EQ(app.draft().edit_count(), 2u);
  app.mouse(EditorApp::over(0, 0), {}, {L});
  EXPECT_FALSE(editor().last_painted);

  // The Warp brush makes its edit again on every visit.
  editor().brush = Brush::Warp;
  editor().warp_map = testing::id_of<game_core::ids::MapId>(9);
  app.mouse(EditorApp::over(2, 2), {L});
  app.mouse(EditorApp::over(3, 2));
  // Left is still held from the press, so this is a third visit and a third edit, although (2, 2)
  // already had its warp.
  app.mouse(EditorApp::over(2, 2), {}, {});
  EXPECT_EQ(app.written().size(), 3u);
  EXPECT_EQ(editor().stroke, stroke + 2);
}

TEST_F(Mouse, TheRightButtonAloneErasesByBrush) {
  auto map = map_of(4, 4);
  // The first two cells of the top row, (0, 0) and (1, 0).
  map.ground[0] = 3;
  map.ground[1] = 3;
  map.attributes.push_back({{2, 0}, game_core::attribute::AttributeKind::Bank{}});
  const auto npc = testing::id_of<game_core::ids::NpcId>(4);
  map.monster_slots.push_back({npc, TilePos{3, 0}, std::nullopt});
  map.monster_slots.push_back({npc, TilePos{3, 0}, std::nullopt});
  app.show(map);

  app.mouse(EditorApp::over(0, 0), {R});
  app.mouse(EditorApp::over(1, 0));
  // The button goes up in this very frame, so it is no longer held and (2, 0) is left alone.
  app.mouse(EditorApp::over(2, 0), {}, {R});
  EXPECT_EQ(app.written(), (std::vector<MapEdit>{paint(0, 0, std::nullopt), paint(1, 0, std::nullopt)}));

  // Heal removes the Bank placed above, as a special brush erases any attribute.
  editor().brush = Brush::Heal;
  app.mouse(EditorApp::over(2, 0), {R});
  app.mouse(EditorApp::over(2, 0), {}, {R});
  EXPECT_EQ(app.written(), (std::vector<MapEdit>{MapEdit::SetAttribute{{2, 0}, std::nullopt}}));

  // One spawn per visit of a tile.
  editor().brush = Brush::Monsters;
  app.mouse(EditorApp::over(3, 0), {R});
  // No spawn stands here, so nothing is written; the move only makes the return to (3, 0) a new
  // visit.
  app.mouse(EditorApp::over(3, 1));
  app.mouse(EditorApp::over(3, 0), {}, {});
  app.mouse(EditorApp::over(3, 0), {}, {R});
  // Index 0 both times: once the first slot is removed, the second one moves up into its place.
  EXPECT_EQ(app.written(), (std::vector<MapEdit>{MapEdit::RemoveMonsterSlot{0}, MapEdit::RemoveMonsterSlot{0}}));
  EXPECT_TRUE(app.shown().map->monster_slots.empty());

  // Both buttons paint.
  editor().brush = Brush::Paint;
  // Erasing needs the right button without the left, so pressing both places picture 7.
  app.mouse(EditorApp::over(0, 1), {L, R});
  app.mouse(EditorApp::over(0, 1), {}, {L, R});
  EXPECT_EQ(app.written(), (std::vector<MapEdit>{paint(0, 1, 7)}));
}

TEST_F(Mouse, FillActsOnThePressOnly) {
  editor().brush = Brush::Fill;
  app.mouse(EditorApp::over(0, 0), {L});
  // The map is empty, so the filled area is all 4 * 4 = 16 tiles.
  EXPECT_EQ(app.written().size(), 16u);
  // The button is still held on a new tile, but without a fresh press Fill does nothing.
  app.mouse(EditorApp::over(1, 1));
  EXPECT_TRUE(app.written().empty());
  app.mouse(EditorApp::over(1, 1), {}, {L});
  // A right-button press flood-erases.
  app.mouse(EditorApp::over(3, 3), {R});
  // After the first fill all sixteen tiles share picture 7, so erasing from (3, 3) reaches every
  // one.
  EXPECT_EQ(app.written().size(), 16u);
  EXPECT_EQ(app.shown().map->tile(Layer::Ground, 2, 2), std::nullopt);
}

TEST_F(Mouse, AltClickPicksUpAPictureAndChangesOnlyOtherBrushes) {
  auto map = map_of(4, 4);
  map.ground[1] = 12;
  app.show(map);
  // Stays held for all the cases below.
  app.world().resource<engine::Keyboard>().press(Key::LeftAlt);
  struct Case {
    const char* what;
    Brush brush;
    std::uint16_t x;
    Brush after;
    std::uint16_t selected;
  } cases[] = {
      {"an empty tile picks nothing", Brush::Block, 0, Brush::Block, 7},
      {"Block becomes Paint", Brush::Block, 1, Brush::Paint, 12},
      {"Fill stays", Brush::Fill, 1, Brush::Fill, 12},
      {"Rectangle stays", Brush::Rectangle, 1, Brush::Rectangle, 12},
  };
  for (const auto& c : cases) {
    // All three are set afresh, because picking a picture changes them and would leak into the
    // next case.
    editor().brush = c.brush;
    editor().selected_tile = 7;
    editor().scroll_palette = false;
    app.mouse(EditorApp::over(c.x, 0), {L});
    app.mouse(EditorApp::over(c.x, 0), {}, {L});
    EXPECT_EQ(editor().brush, c.after) << c.what;
    EXPECT_EQ(editor().selected_tile, c.selected) << c.what;
    // Only a successful pick asks the palette to scroll, and in these cases that is when 12 is
    // selected.
    EXPECT_EQ(editor().scroll_palette, c.selected == 12) << c.what;
    // Matters for the Rectangle case: Alt is handled before the brush, so the press starts no
    // drag.
    EXPECT_FALSE(editor().drag) << c.what;
    EXPECT_TRUE(app.written().empty()) << c.what;
  }
}

TEST_F(Mouse, ARectangleDragPreviewsAndEndsWithItsEdits) {
  editor().brush = Brush::Rectangle;
  app.mouse(EditorApp::over(1, 1), {L});
  // A new drag starts and ends on the pressed tile and remembers the map it began on.
  EXPECT_EQ(editor().drag, (Drag{{1, 1}, {1, 1}, false, app.shown().map->id}));
  app.mouse(EditorApp::over(3, 2));
  // While dragging, the rectangle replaces the single-tile outline, so no tile is hovered and only
  // one shape is expected.
  EXPECT_FALSE(editor().hovered);
  ASSERT_EQ(outlines().size(), 1u);
  // Halfway between the centres of (1, 1) and (3, 2), which are (48, -48) and (112, -80).
  EXPECT_EQ(outlines()[0].center, (engine::Vec2{80, -64}));
  // Three columns and two rows, both ends included: 3 * 32 by 2 * 32.
  EXPECT_EQ(outlines()[0].size, (engine::Vec2{96, 64}));
  EXPECT_EQ(outlines()[0].color, engine::Color::srgb(0.3f, 0.8f, 1.0f, 0.9f));
  // Off the map the end stays on the last tile inside; released outside the window it ends there.
  app.mouse(engine::Vec2{500, 70});
  // x = 500 would be column 15, far beyond the map's four, so the end does not move.
  EXPECT_EQ(editor().drag->end, (TilePos{3, 2}));
  EXPECT_TRUE(app.written().empty());
  // No cursor position at all, yet the release still finishes the drag with its last end.
  app.mouse(std::nullopt, {}, {L});
  EXPECT_FALSE(editor().drag);
  // Columns 1 to 3 on rows 1 to 2 make six tiles.
  EXPECT_EQ(app.written().size(), 6u);
  EXPECT_EQ(app.shown().map->tile(Layer::Ground, 3, 2), 7);
}

TEST_F(Mouse, ALockStopsEditsButNotTheOutlineNorADragBegunBefore) {
  editor().lock(std::string("no"));
  // A press under the lock: the tile is hovered and outlined as usual, but the brush is not
  // reached.
  app.mouse(EditorApp::over(1, 1), {L});
  app.mouse(EditorApp::over(1, 1), {}, {L});
  EXPECT_EQ(editor().hovered, (TilePos{1, 1}));
  EXPECT_EQ(outlines().size(), 1u);
  EXPECT_TRUE(app.written().empty());

  editor().lock(std::nullopt);
  editor().brush = Brush::Rectangle;
  app.mouse(EditorApp::over(0, 0), {L});
  // Locked between press and release. The drag is handled before the lock is looked at, so both
  // tiles are still written.
  editor().lock(std::string("no"));
  app.mouse(EditorApp::over(1, 0), {}, {L});
  EXPECT_EQ(app.written().size(), 2u);
}

TEST_F(Mouse, ClosingTheEditorEndsADragWithoutEdits) {
  editor().brush = Brush::Rectangle;
  app.mouse(EditorApp::over(0, 0), {L});
  editor().open = false;
  // The frame with the editor closed is what drops the drag; the button is still down.
  app.mouse(EditorApp::over(2, 2));
  EXPECT_FALSE(editor().drag);
  editor().open = true;
  // Reopened with no drag left, so the release has nothing to finish.
  app.mouse(EditorApp::over(2, 2), {}, {L});
  EXPECT_TRUE(app.written().empty());
  EXPECT_EQ(app.draft().edit_count(), 0u);
}

TEST_F(Mouse, ADragEndsWithoutEditsWhenAnotherMapIsShownAndGoesOnAcrossNoMap) {
  editor().brush = Brush::Rectangle;
  app.mouse(EditorApp::over(0, 0), {L});
  // The same size but a different map id, which is what ends the drag.
  app.show(map_of(4, 4, 2));
  app.mouse(EditorApp::over(2, 2));
  // Left is still held with the Rectangle brush, but a new drag needs a new press.
  EXPECT_FALSE(editor().drag);
  app.mouse(EditorApp::over(2, 2), {}, {L});
  EXPECT_TRUE(app.written().empty());
  EXPECT_EQ(app.shown().map->tile(Layer::Ground, 0, 0), std::nullopt);

  // No map for a while, then the same map again: the drag goes on.
  app.mouse(EditorApp::over(0, 0), {L});
  {
    engine::CommandQueue queue;
    engine::Commands commands(app.world(), queue);
    app.shown().clear(commands);
    queue.apply(app.world());
  }
  // With no map shown the mouse code returns before touching the drag, so its end is still (0, 0).
  app.mouse(EditorApp::over(1, 1));
  ASSERT_TRUE(editor().drag);
  app.show(map_of(4, 4, 2));
  // The end moves to (1, 1) in the same frame as the release, before the rectangle is written: two
  // by two gives four edits.
  app.mouse(EditorApp::over(1, 1), {}, {L});
  EXPECT_EQ(app.written().size(), 4u);
  // Also shows that the drag given up earlier added nothing to the draft.
  EXPECT_EQ(app.draft().edit_count(), 4u);
}

TEST(Keys, UndoRedoAndLayers) {
  EditorApp app;
  app.editor().open = true;
  auto& keys = app.world().resource<engine::Keyboard>();
  struct Case {
    const char* what;
    std::vector<Key> held;
    Key pressed;
    std::vector<DraftAction> written;
  } cases[] = {
      {"Ctrl+Z undoes", {Key::LeftCtrl}, Key::Z, {DraftAction::Undo}},
      {"Super+Z undoes", {Key::LeftSuper}, Key::Z, {DraftAction::Undo}},
      {"right Cmd+Z undoes", {Key::RightSuper}, Key::Z, {DraftAction::Undo}},
      {"Ctrl+Shift+Z redoes", {Key::RightCtrl, Key::LeftShift}, Key::Z, {DraftAction::Redo}},
      {"Ctrl+Y redoes", {Key::LeftCtrl}, Key::Y, {DraftAction::Redo}},
      {"Ctrl+Shift+Y redoes", {Key::LeftCtrl, Key::RightShift}, Key::Y, {DraftAction::Redo}},
      {"Z alone does nothing", {}, Key::Z, {}},
      {"Alt+Z does nothing", {Key::LeftAlt}, Key::Z, {}},
  };
  for (const auto& c : cases) {
    // The modifiers go down before the key itself, so they are already held in the frame that sees
    // its press.
    for (Key k : c.held) keys.press(k);
    app.press(c.pressed);
    for (Key k : c.held) keys.release(k);
    keys.clear();
    // Takes the actions out and leaves an empty list, so each case sees only its own.
    EXPECT_EQ(std::exchange(app.world().resource<EditorApp::Sent>().actions, {}), c.written) << c.what;
  }

  // Nothing while the GUI has the keyboard, or while the editor is closed.
  keys.press(Key::LeftCtrl);
  // undo_key does not look at this flag itself, so what is tested here is the app around it.
  app.world().resource<engine::gui::GuiWants>().keyboard = true;
  app.press(Key::Z);
  app.world().resource<engine::gui::GuiWants>().keyboard = false;
  app.editor().open = false;
  app.press(Key::Z);
  keys.release(Key::LeftCtrl);
  keys.clear();
  EXPECT_TRUE(app.world().resource<EditorApp::Sent>().actions.empty());
  // The layer keys work only in an open editor, so it is opened again.
  app.editor().open = true;

  struct Layers {
    const char* what;
    std::vector<Key> pressed;
    Layer layer;
  } layers[] = {
      {"2 chooses Object", {Key::Digit2}, Layer::Object},
      {"keypad digits choose no layer", {Key::Kp1, Key::Kp3}, Layer::Object},
      {"of 3, 1 and 2 in one frame, 3 is last in order", {Key::Digit3, Key::Digit1, Key::Digit2}, Layer::Fringe},
      {"of 1 and 2, 2", {Key::Digit2, Key::Digit1}, Layer::Object},
      {"1 chooses Ground", {Key::Digit1}, Layer::Ground},
  };
  // The layer is not reset between cases: the keypad case expects the Object layer chosen by the
  // case before it.
  for (const auto& c : layers) {
    for (Key k : c.pressed) keys.press(k);
    // All the keys go down before this one frame, so the result depends on the order of the checks
    // in layer_keys, not on the order of pressing.
    app.frame();
    for (Key k : c.pressed) keys.release(k);
    keys.clear();
    EXPECT_EQ(app.editor().layer, c.layer) << c.what;
  }
}

}  // namespace
}  // namespace editor_plugin::tools
