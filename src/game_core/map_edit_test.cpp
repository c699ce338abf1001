/*
 * Checks that applying an edit leaves the map as the edit rules say and that the returned flag
 * tells whether the map really changed. Hand-written cases start from a sample map or a small
 * blank one, while a randomized test runs each edit through apply and through a plain second
 * implementation and compares the outcomes. The clear_layer tests first compare the generated
 * edits and, where there are some, apply them to see what remains. The encoding tests fix the
 * exact bytes of edits and list byte strings that decoding has to refuse.
 */
#include "game_core/map_edit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <string>

#include "game_core/test_bytes.hpp"

namespace game_core::map_edit {
namespace {

using attribute::Attribute;
using attribute::AttributeKind;
using map::Layer;
using map::Map;
using map::SecondFrame;
using map::TilePos;
using testing::hex;
using testing::id_of;

// A 10 x 10 map with a few pictures, walls, special tiles, slots and second frames.
Map sample_map() {
  Map map = Map::blank(10, 10);
  map.label = "Harbour";
  map.name = "Port";
  map.ground[0] = 1;
  // Cells are stored row by row, so index 1 * 10 + 2 is the tile (2, 1), the same one that gets a
  // second picture on the Object layer below.
  map.object[1 * 10 + 2] = 4;
  // Index 3 is the tile (3, 0), which the case that clears a wall relies on.
  map.walls[3] = true;
  // The order matters: the sign at (8, 8) has to stay last, because the "already last" cases of
  // ResultOfEveryKind depend on it.
  map.attributes = {Attribute{{2, 2}, AttributeKind::Trap{3}}, Attribute{{5, 5}, AttributeKind::Bank{}},
                    Attribute{{8, 8}, AttributeKind::Sign{"far"}}};
  // One slot lies inside a 5 x 5 corner, one outside it and one has no tile, so a resize to 5 x 5
  // meets all three situations.
  map.monster_slots = {npc::MonsterSlot{id_of<ids::NpcId>(1), TilePos{1, 1}, std::nullopt},
                       npc::MonsterSlot{id_of<ids::NpcId>(2), TilePos{7, 7}, movement::Direction::Up},
                       npc::MonsterSlot{id_of<ids::NpcId>(3), std::nullopt, std::nullopt}};
  // The entries are in the order that setting a second picture leaves: layer, then row, then
  // column. Unsorted entries would make the "second frame repeated" case report a change, because
  // setting sorts the list.
  map.second_frames = {SecondFrame{Layer::Ground, {0, 0}, 8}, SecondFrame{Layer::Ground, {9, 6}, 8},
                       SecondFrame{Layer::Object, {2, 1}, 5}};
  return map;
}

// Takes the settings by value and moves them into the box that the edit carries; the return
// converts the case to a MapEdit.
MapEdit settings_edit(MapSettings s) { return MapEdit::Settings{codec::Box<MapSettings>(std::move(s))}; }

// Runs each kind of edit once or more on the sample map and checks both the returned flag and
// whether the map differs.
TEST(MapEditApply, ResultOfEveryKind) {
  const Map base = sample_map();
  MapSettings changed_settings = MapSettings::of(base);
  changed_settings.max_players = 0;
  changed_settings.edges.up = base.id;  // names the map itself: applied unchanged
  struct Case {
    const char* what;
    MapEdit edit;
    bool result;
  };
  // Coordinates run from 0 to 9 here, so 10 is the first one outside, and slot index 3 is one past
  // the last of three. Setting the same trap again at (2, 2) counts as a change because the entry
  // moves behind the others; doing the same with the sign at (8, 8) leaves the list equal and
  // gives false.
  const Case cases[] = {
      {"tile at (width, 0)", MapEdit::SetTile{Layer::Ground, {10, 0}, 3, true}, false},
      {"tile at (0, height)", MapEdit::SetTile{Layer::Ground, {0, 10}, 3, false}, false},
      {"tile repeating picture and wall", MapEdit::SetTile{Layer::Ground, {0, 0}, 1, false}, false},
      {"tile repeating an empty cell", MapEdit::SetTile{Layer::Fringe, {4, 4}, std::nullopt, false}, false},
      {"tile with a new picture", MapEdit::SetTile{Layer::Ground, {0, 0}, 2, false}, true},
      {"tile with only a new wall flag", MapEdit::SetTile{Layer::Fringe, {4, 4}, std::nullopt, true}, true},
      {"tile clearing a wall", MapEdit::SetTile{Layer::Object, {3, 0}, std::nullopt, false}, true},
      {"special tile outside", MapEdit::SetAttribute{{10, 2}, AttributeKind::Bank{}}, false},
      {"special tile re-set in place, moving it last", MapEdit::SetAttribute{{2, 2}, AttributeKind::Trap{3}}, true},
      {"special tile re-set, already last", MapEdit::SetAttribute{{8, 8}, AttributeKind::Sign{"far"}}, false},
      {"special tile changed, already last", MapEdit::SetAttribute{{8, 8}, AttributeKind::Sign{"near"}}, true},
      {"special tile removed", MapEdit::SetAttribute{{5, 5}, std::nullopt}, true},
      {"special tile removed where none is", MapEdit::SetAttribute{{6, 6}, std::nullopt}, false},
      {"special tile added", MapEdit::SetAttribute{{6, 6}, AttributeKind::Trap{1}}, true},
      {"slot on (0, height)", MapEdit::AddMonsterSlot{id_of<ids::NpcId>(4), TilePos{0, 10}}, false},
      {"slot anywhere", MapEdit::AddMonsterSlot{id_of<ids::NpcId>(1), std::nullopt}, true},
      {"slot on a tile", MapEdit::AddMonsterSlot{id_of<ids::NpcId>(1), TilePos{9, 9}}, true},
      {"remove slot 3 of 3", MapEdit::RemoveMonsterSlot{3}, false},
      {"remove a huge index", MapEdit::RemoveMonsterSlot{~std::uint64_t{0}}, false},
      {"remove slot 0", MapEdit::RemoveMonsterSlot{0}, true},
      {"second frame outside", MapEdit::SetSecondFrame{Layer::Ground, {10, 0}, 1}, false},
      {"second frame repeated", MapEdit::SetSecondFrame{Layer::Object, {2, 1}, 5}, false},
      {"second frame changed", MapEdit::SetSecondFrame{Layer::Object, {2, 1}, 6}, true},
      {"second frame added", MapEdit::SetSecondFrame{Layer::Fringe, {0, 0}, 6}, true},
      {"second frame cleared", MapEdit::SetSecondFrame{Layer::Ground, {9, 6}, std::nullopt}, true},
      {"second frame cleared where none is", MapEdit::SetSecondFrame{Layer::Fringe, {9, 6}, std::nullopt}, false},
      {"settings of the map itself", settings_edit(MapSettings::of(base)), false},
      {"settings changed", settings_edit(changed_settings), true},
      {"resize to the same size", MapEdit::Resize{10, 10}, false},
      {"resize smaller", MapEdit::Resize{5, 5}, true},
      {"resize larger", MapEdit::Resize{11, 10}, true},
      {"resize to zero", MapEdit::Resize{0, 0}, true},
  };
  for (const auto& c : cases) {
    // Each case gets its own copy, so no case depends on the ones before it.
    Map map = base;
    EXPECT_EQ(c.edit.apply(map), c.result) << c.what;
    // The comparison is made independently of the flag, so a wrong expectation in the table fails
    // too.
    EXPECT_EQ(map != base, c.result) << c.what;
  }
}

// The wall flag belongs to the tile, not to a layer, so an edit of the Fringe picture also sets
// it.
TEST(MapEditApply, TileEditWritesTheWallWhateverTheLayer) {
  Map map = sample_map();
  ASSERT_TRUE(MapEdit(MapEdit::SetTile{Layer::Fringe, {6, 1}, 9, true}).apply(map));
  EXPECT_TRUE(map.wall(6, 1));
  EXPECT_EQ(map.tile(Layer::Fringe, 6, 1), 9);
  // The sample has no picture at (6, 1), so an empty Ground cell shows that only the chosen layer
  // was written.
  EXPECT_EQ(map.tile(Layer::Ground, 6, 1), std::nullopt);
}

// Setting a special tile removes all entries at that position and then appends the new one. Of the
// three entries here the first and the third go, leaving two.
TEST(MapEditApply, SpecialTileReplacedMovesToTheEnd) {
  Map map = Map::blank(10, 10);
  map.attributes = {Attribute{{2, 2}, AttributeKind::Bank{}}, Attribute{{5, 5}, AttributeKind::Bank{}},
                    Attribute{{2, 2}, AttributeKind::Trap{1}}};  // two at one tile, as decoded
  // The last entry already equals the requested one, yet the edit must still report a change,
  // because the older entry at (2, 2) disappears. Looking at the last entry alone would not be
  // enough.
  ASSERT_TRUE(MapEdit(MapEdit::SetAttribute{{2, 2}, AttributeKind::Trap{1}}).apply(map));
  const std::vector<Attribute> expected = {Attribute{{5, 5}, AttributeKind::Bank{}},
                                           Attribute{{2, 2}, AttributeKind::Trap{1}}};
  EXPECT_EQ(map.attributes, expected);
}

// Slots are addressed by position, so after slot 0 is removed the others move up by one and later
// indexes count in the shortened list.
TEST(MapEditApply, RemovingASlotKeepsTheOthersInOrder) {
  Map map = sample_map();
  ASSERT_TRUE(MapEdit(MapEdit::RemoveMonsterSlot{0}).apply(map));
  ASSERT_EQ(map.monster_slots.size(), 2u);
  EXPECT_EQ(map.monster_slots[0].npc, id_of<ids::NpcId>(2));
  EXPECT_EQ(map.monster_slots[1].npc, id_of<ids::NpcId>(3));
  ASSERT_TRUE(MapEdit(MapEdit::AddMonsterSlot{id_of<ids::NpcId>(5), TilePos{0, 0}}).apply(map));
  // The edit has no field for a direction, so an added slot starts without one, and it goes to the
  // end of the list.
  EXPECT_EQ(map.monster_slots.back(), (npc::MonsterSlot{id_of<ids::NpcId>(5), TilePos{0, 0}, std::nullopt}));
}

// Empty names, a player limit of 0, a path as music and an edge leading to the map itself are all
// stored as given. Code that reads these fields therefore can't count on apply having checked
// them.
TEST(MapEditApply, SettingsAreTakenUntested) {
  Map map = sample_map();
  MapSettings s;
  s.label = "";
  s.name = "";
  s.music = "../../evil.ogg";  // carried; only playing checks it
  s.zone = zone::Zone::Danger;
  s.max_players = 0;
  s.edges.left = map.id;
  ASSERT_TRUE(settings_edit(s).apply(map));
  // Reading the settings back and comparing the whole struct covers the fields that have no check
  // of their own below, such as the music and the player limit.
  EXPECT_EQ(MapSettings::of(map), s);
  EXPECT_EQ(map.name, "");
  EXPECT_EQ(map.zone, zone::Zone::Danger);
  EXPECT_EQ(map.edges.left, map.id);
  EXPECT_EQ(map.ground[0], 1);  // nothing else changes
}

// After shrinking to 5 x 5 only coordinates 0 to 4 remain. Special tiles and second pictures
// outside are dropped, while a monster slot outside stays in the list and only loses its tile.
TEST(MapEditApply, ResizeDropsAndUnfixes) {
  Map map = sample_map();
  ASSERT_TRUE(MapEdit(MapEdit::Resize{5, 5}).apply(map));
  // The bank at (5, 5) goes as well: with a width of 5, x = 5 is the first column outside.
  const std::vector<Attribute> kept = {Attribute{{2, 2}, AttributeKind::Trap{3}}};
  EXPECT_EQ(map.attributes, kept);
  const std::vector<SecondFrame> frames = {SecondFrame{Layer::Ground, {0, 0}, 8},
                                           SecondFrame{Layer::Object, {2, 1}, 5}};
  EXPECT_EQ(map.second_frames, frames);
  ASSERT_EQ(map.monster_slots.size(), 3u);
  EXPECT_EQ(map.monster_slots[0].tile, (TilePos{1, 1}));
  EXPECT_EQ(map.monster_slots[1].tile, std::nullopt);
  // Losing the tile must not clear the direction.
  EXPECT_EQ(map.monster_slots[1].direction, movement::Direction::Up);
}

// A resize to the present size still removes entries outside the map, so equal sizes alone don't
// mean that nothing changes. The first call drops the entry at (7, 7) and gives true; the second
// finds nothing more to drop and gives false.
TEST(MapEditApply, SameSizeResizeDropsEntriesThatLayOutside) {
  Map map = Map::blank(3, 3);
  map.attributes = {Attribute{{7, 7}, AttributeKind::Bank{}}};  // outside, as a server could send
  ASSERT_TRUE(MapEdit(MapEdit::Resize{3, 3}).apply(map));
  EXPECT_TRUE(map.attributes.empty());
  EXPECT_FALSE(MapEdit(MapEdit::Resize{3, 3}).apply(map));
}

TEST(MapEditApply, ResizeThatCannotBeHeldIsNotApplied) {
  // The size is 4294836225 cells. Casting the first factor to size_t keeps the product from being
  // computed as int, where it would overflow. Where that much memory is available the edit would
  // go through, so the test is skipped there.
  if (map::cells_fit_in_memory(std::size_t{65535} * 65535)) GTEST_SKIP() << "enough memory to apply it";
  Map map = sample_map();
  const Map before = map;
  EXPECT_FALSE(MapEdit(MapEdit::Resize{65535, 65535}).apply(map));
  // A resize that fails must leave the size, cells and lists as they were, not half changed.
  EXPECT_EQ(map, before);
}

// The edit rules written out plainly on a copy of the map, to check apply against.
Map reference_apply(const MapEdit& edit, Map map) {
  // The map comes in by value, so the caller's map stays unedited. No flag is returned; the caller
  // finds out whether something changed by comparing the result with its own map.
  if (const auto* e = edit.get_if<MapEdit::SetTile>()) {
    if (e->pos.x < map.width && e->pos.y < map.height) {
      // Row-by-row index: on a map 4 wide, (1, 2) is cell 2 * 4 + 1 = 9. The bounds test above has
      // to come first, because x = 4 would otherwise land in the next row.
      const std::size_t i = std::size_t{e->pos.y} * map.width + e->pos.x;
      map.cells(e->layer)[i] = e->tile;
      map.walls[i] = e->wall;
    }
  } else if (const auto* e = edit.get_if<MapEdit::SetAttribute>()) {
    if (e->pos.x < map.width && e->pos.y < map.height) {
      // Rebuilding the list drops duplicates at the tile along with the first entry, and the new
      // entry goes last even if the old one stood in front.
      std::vector<Attribute> kept;
      for (const auto& a : map.attributes)
        if (!(a.pos == e->pos)) kept.push_back(a);
      // Without a kind the edit is a plain removal, so nothing is appended.
      if (e->kind) kept.push_back(Attribute{e->pos, *e->kind});
      map.attributes = kept;
    }
  } else if (const auto* e = edit.get_if<MapEdit::AddMonsterSlot>()) {
    // A slot without a tile has no position to test and is accepted on a map of any size.
    if (!e->tile || (e->tile->x < map.width && e->tile->y < map.height))
      map.monster_slots.push_back(npc::MonsterSlot{e->npc, e->tile, std::nullopt});
  } else if (const auto* e = edit.get_if<MapEdit::RemoveMonsterSlot>()) {
    // The index is compared as an unsigned 64-bit number before it is cast, so a huge one is
    // skipped and doesn't turn into a negative offset.
    if (e->index < map.monster_slots.size()) map.monster_slots.erase(map.monster_slots.begin() + static_cast<long>(e->index));
  } else if (const auto* e = edit.get_if<MapEdit::SetSecondFrame>()) {
    if (e->pos.x < map.width && e->pos.y < map.height) {
      std::vector<SecondFrame> kept;
      for (const auto& f : map.second_frames)
        if (!(f.layer == e->layer && f.pos == e->pos)) kept.push_back(f);
      // Sorting happens only when a picture is set. Clearing leaves the remaining entries in the
      // order they had, even when that order is unsorted.
      if (e->tile) {
        kept.push_back(SecondFrame{e->layer, e->pos, *e->tile});
        // The list may hold duplicates for other cells. A stable sort keeps their relative order,
        // which matters because the result is compared entry by entry with what apply gives.
        std::stable_sort(kept.begin(), kept.end(), [](const SecondFrame& a, const SecondFrame& b) {
          // The row is compared before the column, so (5, 2) comes before (1, 3) within one layer.
          return std::tuple(a.layer, a.pos.y, a.pos.x) < std::tuple(b.layer, b.pos.y, b.pos.x);
        });
      }
      map.second_frames = kept;
    }
  } else if (const auto* e = edit.get_if<MapEdit::Settings>()) {
    const MapSettings& s = *e->settings;
    // Only these seven fields are written; the id, size, cells and lists of the map stay as they
    // are.
    map.label = s.label;
    map.name = s.name;
    map.music = s.music;
    map.zone = s.zone;
    map.max_players = s.max_players;
    map.overflow = s.overflow;
    map.edges = s.edges;
  } else if (const auto* e = edit.get_if<MapEdit::Resize>()) {
    // Starting from a copy carries over what a resize doesn't touch, such as the names and the
    // settings. The cell lists are then refilled as empty.
    Map out = map;
    out.width = e->width;
    out.height = e->height;
    const std::size_t n = std::size_t{e->width} * e->height;
    out.ground.assign(n, std::nullopt);
    out.object.assign(n, std::nullopt);
    out.fringe.assign(n, std::nullopt);
    out.walls.assign(n, false);
    // Only the corner that both sizes share is copied; cells beyond it in a larger map stay empty
    // and without a wall.
    for (std::size_t y = 0; y < std::min(map.height, e->height); ++y) {
      for (std::size_t x = 0; x < std::min(map.width, e->width); ++x) {
        // Each side uses its own width for the index. Going from width 4 to width 2, the tile (1,
        // 2) moves from index 9 to index 5, so copying the list straight through would scramble
        // the rows.
        out.ground[y * e->width + x] = map.ground[y * map.width + x];
        out.object[y * e->width + x] = map.object[y * map.width + x];
        out.fringe[y * e->width + x] = map.fringe[y * map.width + x];
        out.walls[y * e->width + x] = map.walls[y * map.width + x];
      }
    }
    // out already has the new width and height here, so contains tests against the new bounds.
    std::erase_if(out.attributes, [&](const Attribute& a) { return !out.contains(a.pos); });
    std::erase_if(out.second_frames, [&](const SecondFrame& f) { return !out.contains(f.pos); });
    for (auto& slot : out.monster_slots)
      if (slot.tile && !out.contains(*slot.tile)) slot.tile.reset();
    map = out;
  }
  return map;
}

// Every edit's result must be what copying the map and comparing would tell. Random edits on
// small maps whose lists may hold duplicates, unsorted second frames and entries outside.
TEST(MapEditApply, MatchesCopyAndCompare) {
  // The fixed seed makes a failing round and step come back when the same build runs again.
  std::mt19937 rng(12345);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Coordinates run from 0 to 4 while the maps are 2 to 4 tiles on a side, so some positions fall
  // outside and 4 does in every case.
  auto pos = [&] { return TilePos{static_cast<std::uint16_t>(pick(5)), static_cast<std::uint16_t>(pick(5))}; };
  auto layer = [&] { return static_cast<Layer>(pick(3)); };
  // One call in three gives an empty cell, otherwise picture 0, 1 or 2. The small range makes
  // repeats common, which is needed to reach edits that change nothing.
  auto maybe_tile = [&]() -> std::optional<std::uint16_t> {
    if (pick(3) == 0) return std::nullopt;
    return static_cast<std::uint16_t>(pick(3));
  };
  auto kind = [&]() -> AttributeKind {
    switch (pick(3)) {
      case 0: return AttributeKind::Bank{};
      case 1: return AttributeKind::Trap{static_cast<std::uint32_t>(pick(2))};
      default: return AttributeKind::Door{static_cast<std::uint16_t>(pick(2))};
    }
  };
  // Half of the special-tile and second-frame edits repeat an entry the map already holds.
  auto random_edit = [&](const Map& map) -> MapEdit {
    // One branch for each of the seven kinds of edit.
    switch (pick(7)) {
      case 0: return MapEdit::SetTile{layer(), pos(), maybe_tile(), pick(2) == 0};
      case 1: {
        if (!map.attributes.empty() && pick(2) == 0) {
          const auto& a = map.attributes[static_cast<std::size_t>(pick(static_cast<int>(map.attributes.size())))];
          // Repeating an entry tests the narrow border between a change and none: it changes
          // nothing if the entry is last and alone at its tile, but does if it has to move or a
          // duplicate goes.
          return MapEdit::SetAttribute{a.pos, a.kind};
        }
        std::optional<AttributeKind> k;
        if (pick(3) != 0) k = kind();
        return MapEdit::SetAttribute{pos(), k};
      }
      case 2: {
        std::optional<TilePos> t;
        if (pick(2) == 0) t = pos();
        return MapEdit::AddMonsterSlot{id_of<ids::NpcId>(static_cast<std::uint8_t>(pick(2))), t};
      }
      // Indexes 0 to 3 often reach past the end of the short list, which tests the skipped removal
      // too.
      case 3: return MapEdit::RemoveMonsterSlot{static_cast<std::uint64_t>(pick(4))};
      case 4: {
        if (!map.second_frames.empty() && pick(2) == 0) {
          const auto& f = map.second_frames[static_cast<std::size_t>(pick(static_cast<int>(map.second_frames.size())))];
          return MapEdit::SetSecondFrame{f.layer, f.pos, f.tile};
        }
        return MapEdit::SetSecondFrame{layer(), pos(), maybe_tile()};
      }
      case 5: {
        MapSettings s;
        // Two names and two player limits give four combinations, so the same settings turn up
        // again within a round.
        s.name = pick(2) == 0 ? "" : "n";
        s.max_players = static_cast<std::uint16_t>(pick(2));
        return MapEdit::Settings{codec::Box<MapSettings>(s)};
      }
      default:
        return MapEdit::Resize{static_cast<std::uint16_t>(2 + pick(3)), static_cast<std::uint16_t>(2 + pick(3))};
    }
  };

  int changed = 0, unchanged = 0;
  for (int round = 0; round < 1500; ++round) {
    Map map = Map::blank(static_cast<std::uint16_t>(2 + pick(3)), static_cast<std::uint16_t>(2 + pick(3)));
    // Start from lists as they might arrive: duplicates, unsorted frames, entries outside.
    for (int i = 0; i < pick(4); ++i) map.attributes.push_back(Attribute{pos(), kind()});
    // The bound is drawn anew at each check of the loop, so short lists are more likely than long
    // ones. There are at most three entries, since pick(4) gives no more than 3.
    for (int i = 0; i < pick(4); ++i)
      map.second_frames.push_back(SecondFrame{layer(), pos(), static_cast<std::uint16_t>(pick(3))});
    for (int i = 0; i < pick(3); ++i)
      map.monster_slots.push_back(npc::MonsterSlot{id_of<ids::NpcId>(0), pos(), std::nullopt});
    // The twelve edits build on one another, so later ones also meet maps that earlier ones have
    // resized or sorted.
    for (int step = 0; step < 12; ++step) {
      const MapEdit edit = random_edit(map);
      // apply works in place, so the state before it has to be kept, and the reference has to run
      // on the map before apply does.
      const Map before = map;
      const Map expected = reference_apply(edit, map);
      const bool result = edit.apply(map);
      ASSERT_EQ(map, expected) << "round " << round << " step " << step << " edit " << edit.index();
      // The flag is compared with a real difference between the maps, not with a rule of its own
      // for each kind of edit.
      ASSERT_EQ(result, expected != before) << "round " << round << " step " << step << " edit "
                                            << edit.index();
      // The cell lists must still match the width and height after each step, above all after a
      // resize.
      ASSERT_TRUE(map.codec_valid());
      (result ? changed : unchanged)++;
    }
  }
  // The rounds make 1500 * 12 = 18000 edits. Requiring more than 1000 of each outcome guards
  // against a generator that hardly tests one value of the flag.
  EXPECT_GT(changed, 1000);
  EXPECT_GT(unchanged, 1000);
}

// A SetTile edit writes the wall flag along with the picture, so clear_layer has to put the
// present flag into each edit. The one for (0, 1) carries true; with false, clearing the picture
// would also remove the wall.
TEST(ClearLayer, PicturesRowByRowKeepingWalls) {
  Map map = Map::blank(2, 2);
  map.object[1] = 3;      // (1, 0)
  map.object[2] = 4;      // (0, 1)
  map.walls[2] = true;    // (0, 1)
  map.ground[3] = 1;      // another layer
  const std::vector<MapEdit> expected = {MapEdit::SetTile{Layer::Object, {1, 0}, std::nullopt, false},
                                         MapEdit::SetTile{Layer::Object, {0, 1}, std::nullopt, true}};
  const auto edits = MapEdit::clear_layer(map, Layer::Object, false);
  EXPECT_EQ(edits, expected);
  const Map before = map;
  for (const auto& e : edits) e.apply(map);
  EXPECT_TRUE(std::all_of(map.object.begin(), map.object.end(), [](auto c) { return !c; }));
  EXPECT_EQ(map.walls, before.walls);
  EXPECT_EQ(map.ground, before.ground);
  // Cells that are already empty give no edit, so clearing a second time yields an empty list.
  EXPECT_TRUE(MapEdit::clear_layer(map, Layer::Object, false).empty());
}

// The edits follow rows and columns, not the list, which has (2, 3) in front of (1, 1). One edit
// is enough for the two entries at (1, 1), because applying it removes both.
TEST(ClearLayer, SecondPicturesInTileOrder) {
  Map map = Map::blank(4, 4);
  map.second_frames = {SecondFrame{Layer::Ground, {3, 0}, 1}, SecondFrame{Layer::Fringe, {0, 0}, 2},
                       SecondFrame{Layer::Fringe, {2, 3}, 3}, SecondFrame{Layer::Fringe, {1, 1}, 4},
                       SecondFrame{Layer::Fringe, {1, 1}, 5}};  // a duplicate gives one edit
  const std::vector<MapEdit> expected = {MapEdit::SetSecondFrame{Layer::Fringe, {0, 0}, std::nullopt},
                                         MapEdit::SetSecondFrame{Layer::Fringe, {1, 1}, std::nullopt},
                                         MapEdit::SetSecondFrame{Layer::Fringe, {2, 3}, std::nullopt}};
  const auto edits = MapEdit::clear_layer(map, Layer::Fringe, true);
  EXPECT_EQ(edits, expected);
  for (const auto& e : edits) e.apply(map);
  const std::vector<SecondFrame> left = {SecondFrame{Layer::Ground, {3, 0}, 1}};
  // The Ground entry survives, since only the chosen layer is cleared.
  EXPECT_EQ(map.second_frames, left);
}

// With a width of 0 there are no tiles, so even the entry at (0, 0) lies outside. An edit for it
// would be skipped when applied, and none is made.
TEST(ClearLayer, EmptyMapGivesNothing) {
  Map map = Map::blank(0, 4);
  map.second_frames = {SecondFrame{Layer::Ground, {0, 0}, 1}};
  EXPECT_TRUE(MapEdit::clear_layer(map, Layer::Ground, false).empty());
  EXPECT_TRUE(MapEdit::clear_layer(map, Layer::Ground, true).empty());
}

// The first byte is the position of the kind in MapEdit's list, 06 for Resize. Numbers are written
// seven bits at a time, lowest first, with the high bit set while more follow: 300 = 2 * 128 + 44
// becomes AC 02. An optional value is 00, or 01 followed by the value.
TEST(MapEditEncoding, Bytes) {
  MapSettings s;
  s.label = "L";
  s.name = "N";
  s.music = "m";
  s.zone = zone::Zone::Gold;
  s.max_players = 300;
  s.edges.right = id_of<ids::MapId>(2);
  struct Case {
    MapEdit edit;
    const char* bytes;
  };
  // In the settings case the four 00 bytes after AC 02 are the overflow and three absent edges;
  // then 01 10 starts the right edge, an id of 16 bytes. The box around the settings adds no
  // bytes.
  const Case cases[] = {
      {MapEdit::Resize{64, 32}, "06 40 20"},
      {MapEdit::RemoveMonsterSlot{0}, "03 00"},
      {MapEdit::RemoveMonsterSlot{300}, "03 AC 02"},
      {MapEdit::SetTile{Layer::Ground, {1, 2}, std::nullopt, false}, "00 00 01 02 00 00"},
      {MapEdit::SetTile{Layer::Fringe, {1, 2}, 300, true}, "00 02 01 02 01 AC 02 01"},
      {MapEdit::SetAttribute{{1, 2}, std::nullopt}, "01 01 02 00"},
      {MapEdit::SetAttribute{{1, 2}, AttributeKind::Sign{"Hi"}}, "01 01 02 01 09 02 48 69"},
      {MapEdit::AddMonsterSlot{id_of<ids::NpcId>(1), TilePos{3, 4}},
       "02 10 01010101010101010101010101010101 01 03 04"},
      {MapEdit::SetSecondFrame{Layer::Object, {5, 6}, 7}, "04 01 05 06 01 07"},
      {settings_edit(s), "05 01 4C 01 4E 01 01 6D 03 AC 02 00 00 00 00 01 10 02020202020202020202020202020202"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codec::encode(c.edit), hex(c.bytes)) << c.bytes;
    EXPECT_TRUE(testing::round_trips(c.edit)) << c.bytes;
  }
  const std::vector<MapEdit> list = {MapEdit::Resize{1, 2}, MapEdit::RemoveMonsterSlot{0}};
  // A list starts with its count, here 02, and the edits follow without separators.
  EXPECT_EQ(codec::encode(list), hex("02 06 01 02 03 00"));
  EXPECT_TRUE(testing::round_trips(list));
  EXPECT_TRUE(testing::round_trips(s));
}

// Some strings name a kind past the last one, 06; "06 40" ends before the height. The others hold
// a layer 3, an optional marked 0A or 02 instead of 00 or 01, or an overflow of 1.
TEST(MapEditEncoding, DecodeRefusals) {
  for (const char* bytes : {"07", "08 00", "FF 01", "06 40", "00 03 00 00 00 00", "01 00 00 0A",
                            "05 00 00 00 00 00 01", "04 00 00 00 02"}) {
    EXPECT_FALSE(codec::decode<MapEdit>(hex(bytes))) << bytes;
  }
  // Bytes follow the unknown kind here, so the refusal must come from the kind itself and be
  // Invalid, not from the input running out.
  auto index7 = codec::decode<MapEdit>(hex("07 00 00"));
  ASSERT_FALSE(index7);
  EXPECT_EQ(index7.error().kind, codec::ErrorKind::Invalid);
}

}  // namespace
}  // namespace game_core::map_edit
