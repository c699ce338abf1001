/*
 * Checks Map::try_move on small hand-built maps, with the occupancy test passed in as a callable.
 * Table cases pair a start tile and a direction with the outcome they must give, and a recording
 * callable also shows whether the occupancy question was asked and for which tile. The remaining
 * tests compare the map before and after calls, run a callable that combines figures with locked
 * doors, and read outcomes through their accessors.
 */
#include "game_core/movement.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game_core/map.hpp"
#include "game_core/test_bytes.hpp"

namespace game_core::movement {
namespace {

using map::Map;
using map::TilePos;
using B = BlockReason;

// Records every question the movement test asks and answers from a set of taken tiles.
struct Occupancy {
  std::vector<TilePos> taken;
  // Filled during the call and read by the test afterwards, so try_move has to call this very
  // object and not a copy of it.
  std::vector<TilePos> asked;
  bool operator()(std::uint16_t x, std::uint16_t y) {
    asked.push_back(TilePos{x, y});
    return std::find(taken.begin(), taken.end(), TilePos{x, y}) != taken.end();
  }
};

// A 10 x 5 map with a wall at (4, 2) and a right-hand neighbour.
Map walled_map() {
  Map map = Map::blank(10, 5);
  // Walls are indexed row by row as y * width + x, so 2 * 10 + 4 = 24 is tile (4, 2).
  map.walls[2 * 10 + 4] = true;
  // The neighbour is there for the case that steps right from (9, 3): it must still be refused as
  // Edge.
  map.edges.right = testing::id_of<ids::MapId>(9);
  return map;
}

// Pins the precedence of the refusals: edge, then wall, then occupancy. The wall case with a
// figure on (4, 2) shows it, since both reasons apply there and Wall must win without the
// occupancy test being asked.
TEST(TryMove, OrderOfTests) {
  struct Case {
    const char* what;
    TilePos from;
    Direction d;
    std::vector<TilePos> taken;
    MoveOutcome expected;
    bool asks;  // whether the occupancy test is asked (then only for the target)
  };
  const Case cases[] = {
      {"up from row 0", {0, 0}, Direction::Up, {}, MoveOutcome::Blocked{B::Edge}, false},
      {"left from column 0", {0, 0}, Direction::Left, {}, MoveOutcome::Blocked{B::Edge}, false},
      {"down from (0,0)", {0, 0}, Direction::Down, {}, MoveOutcome::Moved{{0, 1}}, true},
      {"right from (0,0)", {0, 0}, Direction::Right, {}, MoveOutcome::Moved{{1, 0}}, true},
      {"right off the last column, neighbour or not", {9, 3}, Direction::Right, {}, MoveOutcome::Blocked{B::Edge}, false},
      {"down off the last row", {3, 4}, Direction::Down, {}, MoveOutcome::Blocked{B::Edge}, false},
      {"into a wall", {3, 2}, Direction::Right, {}, MoveOutcome::Blocked{B::Wall}, false},
      {"into a wall that a figure stands on", {4, 1}, Direction::Down, {{4, 2}}, MoveOutcome::Blocked{B::Wall}, false},
      {"onto a taken tile", {5, 2}, Direction::Up, {{5, 1}}, MoveOutcome::Blocked{B::Occupied}, true},
      {"next to a taken tile", {5, 2}, Direction::Down, {{5, 1}}, MoveOutcome::Moved{{5, 3}}, true},
      {"outside the map, staying outside", {20, 20}, Direction::Left, {}, MoveOutcome::Blocked{B::Edge}, false},
      {"outside the map, past a wall column", {4, 7}, Direction::Up, {}, MoveOutcome::Blocked{B::Edge}, false},
      {"from outside back in", {10, 2}, Direction::Left, {}, MoveOutcome::Moved{{9, 2}}, true},
      {"right at the end of the range", {65535, 0}, Direction::Right, {}, MoveOutcome::Blocked{B::Edge}, false},
      {"down at the end of the range", {0, 65535}, Direction::Down, {}, MoveOutcome::Blocked{B::Edge}, false},
  };
  const Map map = walled_map();
  for (const auto& c : cases) {
    // Built anew for each case, so questions from an earlier case cannot be counted here.
    Occupancy occupancy{c.taken, {}};
    EXPECT_EQ(map.try_move(c.from.x, c.from.y, c.d, occupancy), c.expected) << c.what;
    if (c.asks) {
      // The cases with `asks` set have a target inside the map, so step returns a tile and the
      // dereference below has a value.
      const auto target = step(c.from.x, c.from.y, c.d);
      // ASSERT leaves the test on a mismatch, which keeps asked[0] from being read on an empty
      // vector.
      ASSERT_EQ(occupancy.asked.size(), 1u) << c.what;
      EXPECT_EQ(occupancy.asked[0], *target) << c.what;
    } else {
      EXPECT_TRUE(occupancy.asked.empty()) << c.what;
    }
  }
}

TEST(TryMove, DoesNotChangeTheMap) {
  const Map before = walled_map();
  Map map = before;
  // From (4, 1) the step down meets the wall at (4, 2), while the other three reach the callable,
  // which answers that the tile is taken.
  for (auto d : {Direction::Up, Direction::Down, Direction::Left, Direction::Right}) {
    (void)map.try_move(4, 1, d, [](std::uint16_t, std::uint16_t) { return true; });
  }
  EXPECT_EQ(map, before);
}

// The client's occupancy test: other figures first, then locked doors that are not open.
struct ClientOccupancy {
  // Held by reference, so the map must outlive this object; the figures and doors are copies.
  const Map& map;
  std::vector<TilePos> figures;
  std::vector<TilePos> open_doors;
  bool operator()(std::uint16_t x, std::uint16_t y) const {
    const TilePos pos{x, y};
    // Figures come before doors, so a figure standing in an open doorway still blocks.
    if (std::find(figures.begin(), figures.end(), pos) != figures.end()) return true;
    const auto* a = map.attribute_at(x, y);
    // The null test must precede the use of `kind`. A locked door blocks until its own tile is
    // listed in open_doors; other attribute kinds give false here.
    return a && a->kind.is<attribute::AttributeKind::LockedDoor>() &&
           std::find(open_doors.begin(), open_doors.end(), pos) == open_doors.end();
  }
};

// The single row holds a locked door at x = 1, a plain door at x = 3 and a trap at x = 4, so each
// case needs just one step right.
TEST(TryMove, DoorsThroughTheClientOccupancyTest) {
  Map map = Map::blank(5, 1);
  map.attributes.push_back({{1, 0}, attribute::AttributeKind::LockedDoor{testing::id_of<ids::ItemId>(3)}});
  map.attributes.push_back({{3, 0}, attribute::AttributeKind::Door{12}});
  map.attributes.push_back({{4, 0}, attribute::AttributeKind::Trap{1}});

  struct Case {
    const char* what;
    TilePos from;
    Direction d;
    std::vector<TilePos> figures;
    std::vector<TilePos> open;
    MoveOutcome expected;
  };
  const Case cases[] = {
      {"open locked door", {0, 0}, Direction::Right, {}, {{1, 0}}, MoveOutcome::Moved{{1, 0}}},
      {"closed locked door", {0, 0}, Direction::Right, {}, {}, MoveOutcome::Blocked{B::Occupied}},
      {"figure on a closed locked door", {0, 0}, Direction::Right, {{1, 0}}, {}, MoveOutcome::Blocked{B::Occupied}},
      {"figure on an open locked door", {0, 0}, Direction::Right, {{1, 0}}, {{1, 0}}, MoveOutcome::Blocked{B::Occupied}},
      {"plain door, closed", {2, 0}, Direction::Right, {}, {}, MoveOutcome::Moved{{3, 0}}},
      {"plain door, open", {2, 0}, Direction::Right, {}, {{3, 0}}, MoveOutcome::Moved{{3, 0}}},
      {"other special tile", {3, 0}, Direction::Right, {}, {}, MoveOutcome::Moved{{4, 0}}},
      {"a different door's tile is open", {0, 0}, Direction::Right, {}, {{3, 0}}, MoveOutcome::Blocked{B::Occupied}},
  };
  for (const auto& c : cases) {
    const ClientOccupancy occupancy{map, c.figures, c.open};
    EXPECT_EQ(map.try_move(c.from.x, c.from.y, c.d, occupancy), c.expected) << c.what;
  }
}

TEST(TryMove, OutcomeAccessors) {
  const MoveOutcome moved = MoveOutcome::Moved{{2, 3}};
  const MoveOutcome blocked = MoveOutcome::Blocked{B::Wall};
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(moved.moved(), (TilePos{2, 3}));
  EXPECT_EQ(moved.blocked(), std::nullopt);
  EXPECT_EQ(blocked.moved(), std::nullopt);
  EXPECT_EQ(blocked.blocked(), B::Wall);
}

}  // namespace
}  // namespace game_core::movement
