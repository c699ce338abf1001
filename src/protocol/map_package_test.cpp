/*
 * Checks how palette groups expand into picture numbers and how a map package is encoded and
 * hashed. The palette tests compare the results with lists worked out by hand, with a slow direct
 * version of the rule on random small input, and with picture counts at the far end of the row
 * range. The package tests all start from one small map, in some cases alter a part of it, and
 * look at the bytes, the revision or the decoding result.
 */
#include "protocol/map_package.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace protocol {
namespace {

using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using Pictures = std::vector<std::uint16_t>;

// Both ends are included. The counter is 32 bits wide so that a last of 65535 ends the loop
// instead of wrapping round to 0.
Pictures seq(std::uint16_t first, std::uint16_t last) {
  Pictures out;
  for (std::uint32_t p = first; p <= last; ++p) out.push_back(static_cast<std::uint16_t>(p));
  return out;
}

Pictures concat(std::initializer_list<Pictures> parts) {
  Pictures out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The palette rule written out directly, for small inputs.
Pictures plain_pictures(const Ranges& ranges, const Pictures& singles, const Pictures& except,
                        std::uint64_t w, std::uint64_t c, std::uint64_t rows) {
  // Counting zero rows as one also keeps the division and remainder below defined.
  const std::uint64_t r = rows == 0 ? 1 : rows;
  std::set<std::uint64_t> taken;
  const std::set<std::uint64_t> left_out(except.begin(), except.end());
  Pictures out;
  // A picture counts only the first time it is offered. Ranges are offered before singles, so a
  // single that a range already gave adds nothing.
  auto offer = [&](std::uint64_t p) {
    if (p >= 65536 || left_out.count(p) || taken.count(p)) return;
    taken.insert(p);
    out.push_back(static_cast<std::uint16_t>(p));
  };
  for (const auto& [first, last] : ranges) {
    // A reversed range runs no rows. The work grows with rows times w, so this suits short ranges
    // only.
    for (std::uint64_t i = first; i <= last; ++i) {
      for (std::uint64_t k = 0; k < w; ++k) offer((i % r) * c + (i / r) * w + k);
    }
  }
  for (auto p : singles) offer(p);
  return out;
}

game_core::tile_group::TileGroup group_of(Ranges ranges, Pictures tiles, Pictures except) {
  game_core::tile_group::TileGroup g;
  g.ranges = std::move(ranges);
  g.tiles = std::move(tiles);
  g.except = std::move(except);
  return g;
}

TEST(Palette, TwoBandsOfASixteenColumnSheet) {
  const TileSheet sheet{"tiles.png", 32, 16, 4, 2};
  EXPECT_EQ(sheet.band_width(), 8);
  // The band width is 16 / 2 = 8. Rows 0 to 3 are the left strip and start at 0, 16, 32 and 48;
  // rows 4 and 5 are the top of the right strip and start at 8 and 24. Leaving out 8 shortens the
  // fifth run to 9 to 15. The single 3 came with row 0, so only 100 is added.
  const auto pictures = sheet.group_tiles(group_of({{0, 5}}, {3, 100}, {8}));
  EXPECT_EQ(pictures, concat({seq(0, 7), seq(16, 23), seq(32, 39), seq(48, 55), seq(9, 15),
                              seq(24, 31), {100}}));
}

TEST(Palette, BandWidth) {
  struct Case {
    std::uint16_t columns, bands, width;
  };
  // 16 / 3 rounds down to 5. 3 / 4 rounds down to 0 and is raised to 1, as are zero columns; zero
  // bands count as one.
  const Case cases[] = {{16, 0, 16}, {16, 1, 16}, {16, 2, 8}, {16, 3, 5}, {3, 4, 1}, {0, 0, 1}, {0, 5, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ((TileSheet{"", 32, c.columns, 4, c.bands}.band_width()), c.width)
        << c.columns << " columns, " << c.bands << " bands";
  }
}

TEST(Palette, ReversedRangeAndSinglesOnly) {
  const TileSheet sheet{"", 32, 16, 4, 2};
  EXPECT_EQ(sheet.group_tiles(group_of({{5, 2}}, {}, {})), Pictures{});
  // 9 is left out and the later 7 and 3 are repeats, so 7 and 3 remain in the order given, not
  // sorted.
  EXPECT_EQ(sheet.group_tiles(group_of({}, {7, 3, 7, 9, 3}, {9})), (Pictures{7, 3}));
  // Zero rows count as one: every palette row is its own strip.
  EXPECT_EQ((TileSheet{"", 32, 4, 0, 2}.group_tiles(group_of({{0, 2}}, {}, {}))), seq(0, 5));
}

TEST(Palette, MatchesThePlainRuleOnSmallSheets) {
  // The fixed seed brings up the same rounds on every run, so a round number in a failure message
  // can be reproduced.
  std::mt19937 rng(7);
  auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
  for (int round = 0; round < 3000; ++round) {
    // Zero columns, zero rows and zero width are all drawn, because palette_pictures treats each
    // one specially: it leaves a strip after one row, counts one row, or skips the ranges.
    const auto c = static_cast<std::uint16_t>(pick(4) == 0 ? 0 : pick(40));
    const auto rows = static_cast<std::uint16_t>(pick(12));
    const std::uint32_t w = pick(6) == 0 ? pick(3) : 1 + pick(40);
    Ranges ranges;
    for (std::uint32_t n = pick(4); n > 0; --n) {
      const std::uint32_t first = pick(60);
      // About one range in five steps back by up to two rows. The std::min keeps the unsigned
      // subtraction from wrapping below row 0.
      ranges.emplace_back(first, pick(5) == 0 ? first - std::min(first, pick(3)) : first + pick(30));
    }
    Pictures singles, except;
    // Drawing from only 300 numbers makes repeats and clashes between singles, except and the
    // ranges likely.
    for (std::uint32_t n = pick(6); n > 0; --n) singles.push_back(static_cast<std::uint16_t>(pick(300)));
    for (std::uint32_t n = pick(20); n > 0; --n) except.push_back(static_cast<std::uint16_t>(pick(300)));
    ASSERT_EQ(palette_pictures(ranges, singles, except, w, c, rows),
              plain_pictures(ranges, singles, except, w, c, rows))
        << "round " << round << ": w " << w << " c " << c << " r " << rows;
  }
}

TEST(Palette, RangesToTheLargestRowEnd) {
  constexpr std::uint32_t kLast = 4294967295u;
  struct Case {
    std::uint16_t columns, rows, bands;
  };
  // Near the extremes, where a cell-by-cell walk would need billions of steps.
  const Case cases[] = {{16, 4, 2}, {1, 65535, 1}, {65535, 65535, 1}, {256, 65535, 300},
                        {0, 65535, 1}, {2, 32768, 2}, {16, 0, 2}};
  for (const auto& c : cases) {
    const TileSheet sheet{"", 32, c.columns, c.rows, c.bands};
    // The second range is the last row of the first and must add nothing. The single 65535 must
    // appear once, whether or not a row reached it.
    const auto pictures = sheet.group_tiles(group_of({{0, kLast}, {kLast, kLast}}, {65535}, {}));
    std::set<std::uint16_t> distinct(pictures.begin(), pictures.end());
    EXPECT_EQ(distinct.size(), pictures.size());
    EXPECT_TRUE(distinct.count(65535));
    if (c.columns > 0) {
      EXPECT_EQ(pictures.size(), 65536u) << c.columns << " " << c.rows;
    }
  }
  // Ranges that repeat or overlap earlier ones add only what their new rows hold.
  const TileSheet gaps{"", 32, 4, 16384, 4};  // band width 1: every row leaves gaps
  // Rows 0 to 32767 are strips 0 and 1, which hold the pictures 0 and 1 modulo 4. Row 40000 is
  // image row 7232 of strip 2, picture 7232 * 4 + 2 = 28930.
  const auto once = gaps.group_tiles(group_of({{0, 32767}, {40000, 40010}}, {}, {}));
  // The later copies, and the half range after them, cover only rows already offered, so the
  // result must equal that of a single copy.
  Ranges repeated(20000, {0, 32767});
  repeated.emplace_back(16384, 32767);
  repeated.emplace_back(40000, 40010);
  EXPECT_EQ(gaps.group_tiles(group_of(repeated, {}, {})), once);
  // A range that starts where no cell fits adds nothing.
  EXPECT_EQ((TileSheet{"", 32, 16, 4, 2}.group_tiles(group_of({{kLast, kLast}}, {}, {}))), Pictures{});
}

MapPackage small_package() {
  MapPackage package;
  package.map = game_core::map::Map::blank(3, 2);
  package.map.id.bytes[0] = 0xAB;
  package.map.label = "Forest camp";
  package.map.ground[4] = 7;
  package.map.fringe[0] = 300;
  package.map.walls[5] = true;
  package.map.music = "meadow.ogg";
  package.sheet = TileSheet{"tiles/forest.png", 16, 8, 4, 1};
  return package;
}

// 64-bit FNV-1a, worked out apart from content_hash as a check on it. The xor must come before the
// multiplication, which wraps modulo 2^64; the other order gives different hashes.
std::uint64_t plain_fnv1a(const codec::Bytes& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (auto b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

TEST(MapPackage, SheetFollowsTheMapAndTheRevisionHashesTheEncoding) {
  const MapPackage package = small_package();
  const codec::Bytes bytes = codec::encode(package);
  codec::Bytes expected = codec::encode(package.map);
  // 0x10 is the path length, 16. The last four bytes are tile size 16, 8 columns, 4 rows and 1
  // band, each a one-byte varint.
  const codec::Bytes sheet{0x10, 't', 'i', 'l', 'e', 's', '/', 'f', 'o', 'r', 'e', 's', 't',
                           '.', 'p', 'n', 'g', 0x10, 0x08, 0x04, 0x01};
  expected.insert(expected.end(), sheet.begin(), sheet.end());
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(package.revision(), plain_fnv1a(bytes));
  EXPECT_NE(package.revision(), 0u);
}

TEST(MapPackage, RevisionSurvivesDecodeAndEncodeAndFollowsTheSheetPath) {
  const MapPackage package = small_package();
  auto back = codec::decode<MapPackage>(codec::encode(package));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, package);
  EXPECT_EQ(back->revision(), package.revision());
  EXPECT_EQ(codec::encode(*back), codec::encode(package));

  MapPackage moved = package;
  moved.sheet.path = "tiles/forest2.png";
  // The map is unchanged here, so a new sheet path alone is enough to make a cached package stop
  // matching.
  EXPECT_NE(moved.revision(), package.revision());
}

TEST(MapPackage, MapListsThatDoNotMatchItsSizeAreRefused) {
  struct Case {
    const char* what;
    void (*spoil)(game_core::map::Map&);
  };
  // The map has 3 * 2 = 6 cells, and each layer must hold one entry per cell. Raising the height
  // to 3 asks for 9 entries while the lists keep 6.
  const Case cases[] = {
      {"ground short", [](game_core::map::Map& m) { m.ground.pop_back(); }},
      {"object long", [](game_core::map::Map& m) { m.object.emplace_back(1); }},
      {"fringe empty", [](game_core::map::Map& m) { m.fringe.clear(); }},
      {"walls short", [](game_core::map::Map& m) { m.walls.pop_back(); }},
      {"height grown", [](game_core::map::Map& m) { m.height = 3; }},
  };
  for (const auto& c : cases) {
    MapPackage package = small_package();
    c.spoil(package.map);
    auto back = codec::decode<MapPackage>(codec::encode(package));
    ASSERT_FALSE(back) << c.what;
    EXPECT_EQ(back.error().kind, codec::ErrorKind::Invalid) << c.what;
  }
}

TEST(MapPackage, SheetValuesAreNotRangeChecked) {
  // Decoding lets zeros through, so code that divides by a sheet value has to guard itself, as
  // band_width does for bands.
  MapPackage package = small_package();
  package.sheet = TileSheet{"", 0, 0, 0, 0};
  auto back = codec::decode<MapPackage>(codec::encode(package));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->sheet, package.sheet);
}

}  // namespace
}  // namespace protocol
