/*
 * Checks the draft as a state machine: how pushes form groups, what undo and redo move, when the
 * refusal text is cleared, and what a batch in flight locks. The tests set and read the public
 * fields directly, so a refusal can be planted without a server. Edits differ by their x or
 * picture, which lets whole groups be compared by value and in order.
 */
#include "editor_plugin/draft.hpp"

#include <gtest/gtest.h>

#include "editor_plugin/editor_testing.hpp"

namespace editor_plugin::draft {
namespace {

using game_core::map::Layer;
using game_core::map_edit::MapEdit;
using testing::map_of;

// Paints a ground tile in row 0. Server edits in these tests pass their own picture, so their
// effect on the base can be told from the default 1.
MapEdit paint(std::uint16_t x, std::uint16_t picture = 1) {
  return MapEdit::SetTile{Layer::Ground, {x, 0}, picture, false};
}

std::vector<std::size_t> group_sizes(const std::vector<Edits>& groups) {
  std::vector<std::size_t> out;
  for (const auto& g : groups) out.push_back(g.size());
  return out;
}

TEST(Draft, PushesFormUndoGroupsAndTakeTheBaseOnce) {
  const auto town = map_of(8, 1, 1);
  Draft d;
  EXPECT_TRUE(d.push(town, paint(0), false)) << "the first push opens a group";
  EXPECT_TRUE(d.push(town, paint(1), false));
  EXPECT_TRUE(d.push(town, paint(2), true));
  EXPECT_TRUE(d.push(town, paint(3), false));
  EXPECT_TRUE(d.push(town, paint(4), false));
  EXPECT_EQ(group_sizes(d.steps), (std::vector<std::size_t>{2, 3}));
  ASSERT_TRUE(d.base);
  EXPECT_EQ(*d.base, town);

  // A base keeps the map as it was; a later push of an edited shown map keeps the base.
  auto edited = town;
  paint(0).apply(edited);
  // Joins the second group, which grows from 3 edits to 4; the undo below then moves all 4 at
  // once.
  EXPECT_TRUE(d.push(edited, paint(5), false));
  EXPECT_EQ(*d.base, town);

  // One undo removes the whole last group; any push empties the redo stack.
  EXPECT_TRUE(d.undo());
  EXPECT_EQ(group_sizes(d.steps), (std::vector<std::size_t>{2}));
  EXPECT_EQ(group_sizes(d.undone), (std::vector<std::size_t>{4}));
  EXPECT_TRUE(d.push(town, paint(6), true));
  EXPECT_TRUE(d.undone.empty());
  EXPECT_FALSE(d.redo());

  // Another map's push drops every group and takes that map as the base.
  const auto woods = map_of(8, 1, 2);
  EXPECT_TRUE(d.push(woods, paint(7), false));
  EXPECT_EQ(group_sizes(d.steps), (std::vector<std::size_t>{1}));
  EXPECT_EQ(d.base->id, woods.id);
}

// The refusal is planted again before the steps under test, to show which of them clear it: undo
// does so even with nothing to move, while an empty send returns before its reset.
TEST(Draft, UndoRedoAndRefusals) {
  const auto m = map_of(4, 1);
  Draft d;
  EXPECT_FALSE(d.undo());
  d.refusal = "busy";
  EXPECT_FALSE(d.undo()) << "no group";
  EXPECT_FALSE(d.refusal) << "cleared all the same";
  d.refusal = "busy";
  EXPECT_FALSE(d.send());
  EXPECT_EQ(d.refusal, "busy") << "an empty send keeps the refusal";

  d.push(m, paint(0), true);
  d.push(m, paint(1), true);
  EXPECT_FALSE(d.refusal) << "an accepted push clears it";
  EXPECT_TRUE(d.undo());
  EXPECT_TRUE(d.undo());
  EXPECT_FALSE(d.undo());
  d.refusal = "busy";
  EXPECT_TRUE(d.redo());
  EXPECT_FALSE(d.refusal);
  // The two undos left paint(1) below paint(0) on the redo stack, and redo takes from the end, so
  // the groups come back in the order they were made.
  EXPECT_EQ(d.steps, (std::vector<Edits>{{paint(0)}}));
  EXPECT_EQ(d.undone, (std::vector<Edits>{{paint(1)}}));
  EXPECT_TRUE(d.redo());
  EXPECT_FALSE(d.redo());
  EXPECT_EQ(d.steps, (std::vector<Edits>{{paint(0)}, {paint(1)}}));
}

TEST(Draft, TheLimitIs2000EditsInAllGroups) {
  const auto m = map_of(4, 1);
  Draft d;
  // A group opens at i = 0, 100, up to 1900, which makes 20 groups, the last holding 99 edits. The
  // next push joins it and brings the total to exactly 2000.
  for (std::size_t i = 0; i < 1999; ++i) ASSERT_TRUE(d.push(m, paint(0), i % 100 == 0));
  EXPECT_TRUE(d.push(m, paint(1), false));
  EXPECT_EQ(d.edit_count(), 2000u);
  EXPECT_FALSE(d.push(m, paint(2), false));
  // Opening a new group does not help, because the limit counts edits and not groups.
  EXPECT_FALSE(d.push(m, paint(2), true));
  EXPECT_FALSE(d.push(map_of(4, 1, 2), paint(2), true)) << "another map is refused before its base is taken";
  EXPECT_EQ(d.edit_count(), 2000u);
  EXPECT_TRUE(d.undo());
  // The undo took away the last group of 100 edits, leaving 1900, so this push makes 1901.
  EXPECT_TRUE(d.push(m, paint(3), true)) << "undo makes room";
}

TEST(Draft, InFlightLocksTheDraftUntilTheServerAnswers) {
  const auto m = map_of(4, 1);
  Draft d;
  d.push(m, paint(0), true);
  d.push(m, paint(1), false);
  d.push(m, paint(2), true);
  d.refusal = "old";
  const auto batch = d.send();
  ASSERT_TRUE(batch);
  // Groups of 2 and 1 edits are flattened into one batch in the order of the pushes; the group
  // borders are not sent.
  EXPECT_EQ(*batch, (Edits{paint(0), paint(1), paint(2)}));
  EXPECT_EQ(d.in_flight, batch);
  EXPECT_FALSE(d.refusal);
  EXPECT_EQ(d.edit_count(), 3u) << "the groups stay until the answer";

  EXPECT_FALSE(d.push(m, paint(3), true)) << "refused far below the limit";
  EXPECT_FALSE(d.undo());
  EXPECT_FALSE(d.redo());
  EXPECT_FALSE(d.send());
  EXPECT_EQ(d.edit_count(), 3u);

  // Refused: the groups stay and go out again unchanged.
  d.server_refused("busy");
  EXPECT_FALSE(d.in_flight);
  EXPECT_EQ(d.refusal, "busy");
  // This send also puts the batch in flight again, which the next step needs: server_edited resets
  // the draft only when the edits are mine and a batch is waiting.
  EXPECT_EQ(d.send(), batch);

  // Mine, with a batch in flight: back to the default.
  d.server_edited(*batch, true);
  EXPECT_FALSE(d.base);
  EXPECT_TRUE(d.steps.empty());
  EXPECT_TRUE(d.undone.empty());
  EXPECT_FALSE(d.in_flight);
  EXPECT_FALSE(d.refusal);
}

TEST(Draft, DiscardKeepsTheBaseAndTheBatchInFlight) {
  const auto m = map_of(4, 1);
  Draft d;
  d.push(m, paint(0), true);
  d.push(m, paint(1), true);
  // Leaves one group in steps and one on the redo stack, so discard has both to clear.
  d.undo();
  d.refusal = "busy";
  d.discard();
  EXPECT_TRUE(d.steps.empty());
  EXPECT_TRUE(d.undone.empty());
  EXPECT_FALSE(d.refusal);
  EXPECT_TRUE(d.base);

  d.push(m, paint(2), true);
  d.send();
  d.discard();
  EXPECT_TRUE(d.in_flight) << "still waiting for the answer";
  EXPECT_TRUE(d.steps.empty());
}

TEST(Draft, OthersEditsLandOnTheBase) {
  const auto m = map_of(4, 1);
  Draft d;
  d.server_edited({paint(0, 5)}, false);
  EXPECT_FALSE(d.base) << "nothing to apply to";

  d.push(m, paint(1), true);
  // The x of 9 lies outside the four-tile map, so the replay also has to get past an edit that has
  // no tile there.
  d.server_edited({paint(0, 5), paint(9, 5)}, false);
  EXPECT_EQ(d.base->ground[0], 5);
  EXPECT_EQ(d.steps, (std::vector<Edits>{{paint(1)}})) << "pending groups stay";

  // Mine without a batch in flight is like anybody else's.
  d.server_edited({paint(2, 6)}, true);
  EXPECT_EQ(d.base->ground[2], 6);
  // The pending group survives, since the flag alone does not empty the draft.
  EXPECT_EQ(d.edit_count(), 1u);
}

}  // namespace
}  // namespace editor_plugin::draft
