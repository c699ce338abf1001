/*
 * Runs the painting functions on small maps and compares the edits they return; no edit is
 * applied, so one map can serve many cases. painted builds the shared map with pictures, walls and
 * second frames, and positions reduces a list of edits to its tiles. Tests of a fixed order
 * compare that list directly, while the fill regions are sorted first.
 */
#include "editor_plugin/painting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "editor_plugin/editor_testing.hpp"

namespace editor_plugin::painting {
namespace {

using game_core::map::TilePos;
using game_core::map_edit::MapEdit;
using testing::map_of;

// Takes both kinds of edit and keeps their order, so the same helper serves either mode and the
// tests of order.
std::vector<TilePos> positions(const std::vector<MapEdit>& edits) {
  std::vector<TilePos> out;
  for (const auto& e : edits) {
    if (const auto* t = e.get_if<MapEdit::SetTile>()) out.push_back(t->pos);
    if (const auto* s = e.get_if<MapEdit::SetSecondFrame>()) out.push_back(s->pos);
  }
  return out;
}

// 4 × 3, Ground:      Object: 5 at (0, 0); walls at (1, 0) and (2, 2);
//   . 7 7 .           a second Ground frame 9 at (3, 0) and at (0, 2).
//   . 7 . .
//   2 . . 7
game_core::map::Map painted() {
  auto m = map_of(4, 3);
  for (auto [x, y] : std::initializer_list<std::pair<int, int>>{{1, 0}, {2, 0}, {1, 1}, {3, 2}}) m.ground[std::size_t(y * 4 + x)] = 7;
  // Cells are stored row by row at y * 4 + x, so index 8 is (0, 2) and wall index 10 is (2, 2).
  m.ground[8] = 2;
  m.object[0] = 5;
  m.walls[1] = true;
  m.walls[10] = true;
  m.set_second_frame(Layer::Ground, {3, 0}, 9);
  m.set_second_frame(Layer::Ground, {0, 2}, 9);
  return m;
}

TEST(Painting, ShownValueAndTileChange) {
  const auto m = painted();
  EXPECT_EQ(shown_value(m, Layer::Ground, false, 1, 0), Value(7));
  EXPECT_EQ(shown_value(m, Layer::Ground, true, 1, 0), std::nullopt) << "second mode reads only second frames";
  EXPECT_EQ(shown_value(m, Layer::Ground, true, 3, 0), Value(9));
  EXPECT_EQ(shown_value(m, Layer::Ground, false, 4, 0), std::nullopt);

  struct Case {
    const char* what;
    bool second;
    std::uint16_t x, y;
    Value value;
    std::optional<MapEdit> expected;
  } cases[] = {
      {"outside, right", false, 4, 0, 1, std::nullopt},
      {"outside, below", false, 0, 3, 1, std::nullopt},
      {"outside in second mode", true, 4, 0, 1, std::nullopt},
      {"already that picture", false, 1, 1, 7, std::nullopt},
      {"already empty", false, 0, 0, std::nullopt, std::nullopt},
      {"a picture on a wall keeps the wall", false, 1, 0, 3, MapEdit::SetTile{Layer::Ground, {1, 0}, 3, true}},
      {"a picture on a floor keeps the floor", false, 0, 0, 3, MapEdit::SetTile{Layer::Ground, {0, 0}, 3, false}},
      {"erasing keeps the wall", false, 1, 0, std::nullopt, MapEdit::SetTile{Layer::Ground, {1, 0}, std::nullopt, true}},
      {"second mode sets a second frame", true, 1, 0, 7, MapEdit::SetSecondFrame{Layer::Ground, {1, 0}, 7}},
      {"second mode removes one", true, 3, 0, std::nullopt, MapEdit::SetSecondFrame{Layer::Ground, {3, 0}, std::nullopt}},
      {"second mode, same second picture", true, 3, 0, 9, std::nullopt},
  };
  // Whole edits are compared, so a wrong layer, wall flag or kind of edit fails as well as a wrong
  // position.
  for (const auto& c : cases)
    EXPECT_EQ(tile_change(m, Layer::Ground, c.second, c.x, c.y, c.value), c.expected) << c.what;
}

TEST(Painting, FillVisitsInTheFixedNeighbourOrder) {
  // From (0, 0) the fill pushes right (1, 0), then down (0, 1). It pops (0, 1) first, which pushes
  // (1, 1); that adds nothing new, because (1, 0) is already marked, so (1, 0) comes last.
  const auto edits = fill(map_of(2, 2), Layer::Ground, false, 0, 0, 4);
  EXPECT_EQ(positions(edits), (std::vector<TilePos>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  for (const auto& e : edits) EXPECT_EQ(e.get_if<MapEdit::SetTile>()->tile, Value(4));
}

TEST(Painting, FillCoversTheConnectedRegionOfTheStartValue) {
  const auto m = painted();
  // Sorts by row, then column, so the table below states regions without depending on the order of
  // the walk.
  auto sorted = [](std::vector<TilePos> v) {
    std::sort(v.begin(), v.end(), [](TilePos a, TilePos b) { return std::pair{a.y, a.x} < std::pair{b.y, b.x}; });
    return v;
  };
  // The empty Ground tiles form two regions: (0, 0) and (0, 1) are shut in by the 7s to their
  // right and the 2 below. In second mode those pictures do not count, so the ten tiles without a
  // second frame join up around them.
  struct Case {
    const char* what;
    bool second;
    std::uint16_t x, y;
    Value value;
    std::vector<TilePos> tiles;  // row by row
  } cases[] = {
      {"the start tile's own value", false, 1, 0, 7, {}},
      {"outside the map", false, 4, 0, 1, {}},
      {"connected empty tiles only", false, 0, 0, 1, {{0, 0}, {0, 1}}},
      {"the other empty region", false, 2, 1, 1, {{3, 0}, {2, 1}, {3, 1}, {1, 2}, {2, 2}}},
      {"no picture removes a region of one picture", false, 2, 0, std::nullopt, {{1, 0}, {2, 0}, {1, 1}}},
      {"from the last column, no wrap to the next row", false, 3, 2, 1, {{3, 2}}},
      {"second mode: tiles without a second picture are one region", true, 1, 1, 4,
       {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}},
      {"second mode: a second-picture region", true, 0, 2, 1, {{0, 2}}},
  };
  for (const auto& c : cases) {
    const auto edits = fill(m, Layer::Ground, c.second, c.x, c.y, c.value);
    EXPECT_EQ(sorted(positions(edits)), c.tiles) << c.what;
    // The mode must decide the kind of every edit, which the positions alone would not show.
    for (const auto& e : edits) EXPECT_EQ(e.is<MapEdit::SetSecondFrame>(), c.second) << c.what;
  }
  // Walls are kept on every filled tile.
  for (const auto& e : fill(m, Layer::Ground, false, 2, 1, 1)) {
    const auto& t = *e.get_if<MapEdit::SetTile>();
    // This region holds the wall at (2, 2) and floor tiles besides, so both values of the flag are
    // compared.
    EXPECT_EQ(t.wall, m.wall(t.pos.x, t.pos.y));
  }
}

TEST(Painting, RectangleRunsRowByRowForAnyCornerOrder) {
  const auto m = map_of(4, 3);
  const std::vector<TilePos> expected{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}};
  // Both diagonals in both directions: each pair must give the same tiles in the same order.
  const std::pair<TilePos, TilePos> corners[] = {
      {{3, 2}, {1, 1}}, {{1, 1}, {3, 2}}, {{1, 2}, {3, 1}}, {{3, 1}, {1, 2}}};
  for (auto [a, b] : corners)
    EXPECT_EQ(positions(rectangle(m, Layer::Fringe, false, a.x, a.y, b.x, b.y, 6)), expected)
        << a.x << "," << a.y << " to " << b.x << "," << b.y;

  // Clipped at the right and bottom edges; tiles already holding the value add nothing.
  auto p = painted();
  // Clipping leaves x 2 to 3 and y 1 to 2, four tiles; (3, 2) already holds 7, so three edits
  // remain.
  EXPECT_EQ(positions(rectangle(p, Layer::Ground, false, 2, 1, 9, 8, 7)),
            (std::vector<TilePos>{{2, 1}, {3, 1}, {2, 2}}));
  // The left side, 5, lies past the last column, 3, so no column is left to paint.
  EXPECT_TRUE(rectangle(p, Layer::Ground, false, 5, 0, 9, 2, 7).empty());
  EXPECT_TRUE(rectangle(map_of(0, 0), Layer::Ground, false, 0, 0, 3, 3, 7).empty());
  const auto walls = rectangle(p, Layer::Ground, false, 0, 0, 2, 0, 1);
  // Stops the test before walls[1] is read from a shorter list. The three tiles hold nothing, 7
  // and 7, so painting 1 changes each, and the middle one is the wall at (1, 0).
  ASSERT_EQ(walls.size(), 3u);
  EXPECT_TRUE(walls[1].get_if<MapEdit::SetTile>()->wall);
  EXPECT_FALSE(walls[0].get_if<MapEdit::SetTile>()->wall);
  // In second mode it sets second pictures.
  EXPECT_EQ(rectangle(p, Layer::Ground, true, 3, 0, 3, 0, 9).size(), 0u);
  // (3, 0) already has second frame 9, so only (2, 0) yields an edit.
  EXPECT_EQ(rectangle(p, Layer::Ground, true, 2, 0, 3, 0, 9),
            (std::vector<MapEdit>{MapEdit::SetSecondFrame{Layer::Ground, {2, 0}, 9}}));
}

}  // namespace
}  // namespace editor_plugin::painting
