// The draft systems frame by frame, and each form of edit shown on the map.

#include "editor_plugin/tools.hpp"

#include <gtest/gtest.h>

#include "editor_plugin/editor_testing.hpp"

namespace editor_plugin::tools {
namespace {

using game_core::attribute::AttributeKind;
using game_core::ids::MapId;
using game_core::map_edit::MapEdit;
using testing::drawn_picture;
using testing::EditorApp;
using testing::id_of;
using testing::map_of;
using testing::sheet_of;
using view::Picture;

MapEdit special(std::uint16_t x, std::uint16_t y, AttributeKind kind) {
  return MapEdit::SetAttribute{{x, y}, std::move(kind)};
}

MapEdit paint(std::uint16_t x, std::uint16_t y, std::uint16_t picture) {
  return MapEdit::SetTile{Layer::Ground, {x, y}, picture, false};
}

// Edits join the current step while the stroke number stays the same: two edits under stroke 1 and
// one under stroke 2 give two steps, so one undo takes back only the tile at x = 2.
TEST(DraftSystems, StrokesAreUndoGroupsAndUndoRedrawsAtOnce) {
  EditorApp a;
  a.show(map_of(4, 1));
  a.editor().stroke = 1;
  a.edit(paint(0, 0, 1));
  a.edit(paint(1, 0, 1));
  a.frame();
  a.editor().stroke = 2;
  a.edit(paint(2, 0, 2));
  a.frame();
  EXPECT_EQ(a.draft().steps.size(), 2u);
  EXPECT_EQ(a.ground(2, 0), Picture(2)) << "shown at once";

  a.act(DraftAction::Undo);
  a.frame();
  EXPECT_EQ(a.ground(2, 0), Picture{});
  EXPECT_EQ(a.ground(1, 0), Picture(1));
  // The undo must restore the map record as well as the drawn tile, since the two are stored
  // apart.
  EXPECT_EQ(a.shown().map->ground[2], std::nullopt);
  a.act(DraftAction::Redo);
  a.frame();
  EXPECT_EQ(a.ground(2, 0), Picture(2));
  // Undo and Redo with nothing to move do not redraw.
  a.act(DraftAction::Redo);
  // A redraw respawns the layers, so unchanged layer values show that none took place. They are
  // copied before the frame that reads the second Redo.
  const auto layers = a.shown().drawn->layers;
  a.frame();
  EXPECT_EQ(a.shown().drawn->layers, layers);
}

TEST(DraftSystems, OneStrokeOf2500EditsKeepsTheFirst2000Silently) {
  EditorApp a;
  a.show(map_of(50, 50));
  a.editor().stroke = 7;
  std::vector<MapEdit> edits;
  // Edits run row by row, so edit i lands on cell i of the 50 by 50 map: edit 1999 is at (49, 39)
  // and edit 2000, the first one over the limit, at (0, 40).
  for (std::uint16_t i = 0; i < 2500; ++i) edits.push_back(paint(i % 50, i / 50, 3));
  for (const auto& e : edits) a.edit(e);
  a.frame();
  ASSERT_EQ(a.draft().steps.size(), 1u);
  // The limit cuts a stroke short rather than refusing it whole: the step holds the first 2000
  // edits in their order.
  EXPECT_EQ(a.draft().steps[0], std::vector<MapEdit>(edits.begin(), edits.begin() + 2000));
  EXPECT_EQ(a.ground(49, 39), Picture(3)) << "edit 1999 shown";
  EXPECT_EQ(a.ground(0, 40), Picture{}) << "edit 2000 dropped";
  EXPECT_EQ(a.shown().map->ground[2000], std::nullopt);
  EXPECT_FALSE(a.draft().refusal);
  EXPECT_TRUE(a.sent().empty());

  // A further stroke changes neither map nor draft; after an undo it works again.
  a.editor().stroke = 8;
  // The draft is already full with 2000 edits, so even a new stroke finds no room.
  a.edit(paint(0, 49, 4));
  a.frame();
  EXPECT_EQ(a.ground(0, 49), Picture{});
  EXPECT_EQ(a.draft().edit_count(), 2000u);
  // The 2000 edits are one step, so a single undo empties the draft. It gets a frame of its own
  // because edits are read before actions: an edit in the same frame would still meet the full
  // draft.
  a.act(DraftAction::Undo);
  a.frame();
  a.edit(paint(0, 49, 4));
  a.frame();
  EXPECT_EQ(a.ground(0, 49), Picture(4));
  EXPECT_EQ(a.ground(0, 0), Picture{}) << "the undone stroke is gone";
}

TEST(DraftSystems, InFlightNothingIsTakenOrShownButDiscardRedrawsTheBase) {
  EditorApp a;
  auto m = map_of(4, 1);
  // A picture that belongs to the base map, so that the final check can tell a redrawn base from a
  // blank map.
  m.ground[3] = 9;
  a.show(m);
  a.edit(paint(0, 0, 1));
  a.act(DraftAction::Send);  // read after the edit in the same frame
  a.frame();
  ASSERT_EQ(a.sent().size(), 1u);
  EXPECT_EQ(a.sent()[0].edits, std::vector<MapEdit>{paint(0, 0, 1)});
  EXPECT_TRUE(a.draft().in_flight);
  EXPECT_EQ(a.ground(0, 0), Picture(1)) << "a send does not redraw";

  // With a send in flight, the edit, undo, redo and second send of this frame all have no effect:
  // the draft keeps its one edit and no further message goes out.
  a.editor().stroke = 1;
  a.edit(paint(1, 0, 2));
  a.act(DraftAction::Undo);
  a.act(DraftAction::Redo);
  a.act(DraftAction::Send);
  a.frame();
  EXPECT_EQ(a.ground(1, 0), Picture{});
  EXPECT_EQ(a.draft().edit_count(), 1u);
  EXPECT_EQ(a.sent().size(), 1u);

  a.act(DraftAction::Discard);
  a.frame();
  EXPECT_TRUE(a.draft().steps.empty());
  // Discard drops the steps but does not end the send, so the draft stays in flight.
  EXPECT_TRUE(a.draft().in_flight);
  EXPECT_EQ(a.ground(0, 0), Picture{}) << "the base again";
  EXPECT_EQ(a.ground(3, 0), Picture(9));
}

TEST(DraftSystems, DiscardOfAnEmptyDraftRedrawsTheBase) {
  EditorApp a;
  a.show(map_of(2, 1));
  a.act(DraftAction::Discard);
  auto layers = a.shown().drawn->layers;
  a.frame();
  EXPECT_EQ(a.shown().drawn->layers, layers) << "no base: nothing to redraw";
  // An edit followed by its undo leaves a draft without steps that still has a base, which is what
  // lets Discard redraw here.
  a.edit(paint(0, 0, 1));
  a.frame();
  a.act(DraftAction::Undo);
  a.frame();
  // Taken again after the undo, which redraws too; otherwise the old value would differ whatever
  // Discard did.
  layers = a.shown().drawn->layers;
  a.act(DraftAction::Discard);
  a.frame();
  EXPECT_NE(a.shown().drawn->layers, layers);
}

TEST(DraftSystems, LeavingTheMapThrowsTheDraftAwayANewRevisionKeepsIt) {
  EditorApp a;
  a.show(map_of(3, 1, 1));
  a.edit(paint(0, 0, 1));
  a.frame();
  // The draft is tied to the map's id, the third argument of map_of, so other changes to the map
  // leave it alone.
  auto newer = map_of(3, 1, 1);
  newer.name = "renamed";
  a.show(newer);
  a.frame();
  EXPECT_EQ(a.draft().edit_count(), 1u) << "same map id";

  a.show(map_of(3, 1, 2));
  a.frame();
  EXPECT_FALSE(a.draft().base);
  // Returning to map 1 does not bring its draft back.
  a.show(map_of(3, 1, 1));
  a.frame();
  EXPECT_FALSE(a.draft().base);
  EXPECT_EQ(a.draft().edit_count(), 0u);

  // The first edit after moving on is pushed into an empty draft for the new map.
  a.draft().push(map_of(3, 1, 1), paint(1, 0, 1), true);
  a.draft().refusal = "old";
  a.show(map_of(3, 1, 3));
  a.edit(paint(2, 0, 1));
  a.frame();
  EXPECT_EQ(a.draft().base->id, id_of<MapId>(3));
  EXPECT_EQ(a.draft().edit_count(), 1u);
  EXPECT_FALSE(a.draft().refusal);
  // No map shown: the draft goes and edits are skipped.
  engine::CommandQueue q;
  // Outside a system the commands need a queue of their own, which takes effect only once applied.
  engine::Commands c(a.world(), q);
  a.shown().clear(c);
  q.apply(a.world());
  a.edit(paint(0, 0, 1));
  a.frame();
  EXPECT_FALSE(a.draft().base);
}

TEST(ShowEdit, EachFormOfEdit) {
  testing::Stage stage;
  view::ShownMap shown;
  auto m = map_of(3, 2);
  m.ground[0] = 4;
  // The door at (2, 1) has open picture 6, which is looked for after the resize at the end.
  m.attributes.push_back(game_core::attribute::Attribute{{2, 1}, AttributeKind(AttributeKind::Door{6})});
  stage([&](auto& cmd) { EXPECT_FALSE(show_edit(cmd, shown, paint(0, 0, 1))) << "no map"; });
  stage([&](auto& cmd) { EXPECT_FALSE(show_edit(cmd, shown, MapEdit::Resize{2, 2})); });
  stage([&](auto& cmd) { shown.show(cmd, stage.assets, m, sheet_of(32)); });
  const auto layers = shown.drawn->layers;

  // A special-tile edit changes only the map record.
  const MapEdit trap = special(1, 1, AttributeKind::Trap{5});
  // No commands are issued, as the trap has no drawn tile to update, yet the result is true
  // because the record changed.
  EXPECT_EQ(stage.commands_of([&](auto& cmd) {
    EXPECT_TRUE(show_edit(cmd, shown, trap));
  }), 0u);
  EXPECT_TRUE(shown.map->attribute_at(1, 1));
  stage([&](auto& cmd) { EXPECT_FALSE(show_edit(cmd, shown, MapEdit::RemoveMonsterSlot{3})) << "out of range"; });

  // A second picture outside the map draws nothing; inside it redraws that tile in phase 1.
  EXPECT_EQ(stage.commands_of([&](auto& cmd) {
    // The map is 3 wide, so x = 3 is the first column outside it.
    EXPECT_FALSE(show_edit(cmd, shown, MapEdit::SetSecondFrame{Layer::Ground, {3, 0}, 2}));
  }), 0u);
  // Second pictures are drawn in phase 1, so the edit at (0, 0) becomes visible straight away.
  shown.phase = 1;
  stage([&](auto& cmd) { EXPECT_TRUE(show_edit(cmd, shown, MapEdit::SetSecondFrame{Layer::Ground, {0, 0}, 2})); });
  EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Ground, 0, 0), Picture(2));
  // Without a second picture the tile falls back to its first one, 4, even in phase 1.
  stage([&](auto& cmd) { EXPECT_TRUE(show_edit(cmd, shown, MapEdit::SetSecondFrame{Layer::Ground, {0, 0}, std::nullopt})); });
  EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Ground, 0, 0), Picture(4));

  // A tile edit goes through the drawn tile.
  stage([&](auto& cmd) { EXPECT_TRUE(show_edit(cmd, shown, paint(1, 0, 5))); });
  EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Ground, 1, 0), Picture(5));
  // The same layers remain, so the tile was changed in place.
  EXPECT_EQ(shown.drawn->layers, layers);

  // A resize respawns the layers; one that changes nothing does not.
  stage([&](auto& cmd) { EXPECT_FALSE(show_edit(cmd, shown, MapEdit::Resize{3, 2})); });
  EXPECT_EQ(shown.drawn->layers, layers);
  // The door is opened before the resize to check that the respawned layers still draw it open.
  stage([&](auto& cmd) { shown.show_open_doors(cmd, {{2, 1}}); });
  stage([&](auto& cmd) { EXPECT_TRUE(show_edit(cmd, shown, MapEdit::Resize{4, 3})); });
  EXPECT_NE(shown.drawn->layers, layers);
  // Three layers of 4 by 3 tiles make 36.
  EXPECT_EQ(shown.drawn->tiles.size(), 36u);
  EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Ground, 1, 0), Picture(5));
  EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Object, 2, 1), Picture(6)) << "the kept door drawn open";
}

}  // namespace
}  // namespace editor_plugin::tools
