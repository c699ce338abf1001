/*
 * Checks the map type by itself: finding special tiles, keeping second pictures in order,
 * resizing, and turning a map into bytes and back. Most tests build a blank or filled map, call a
 * method and compare the fields it should have changed or left alone. Several put lists together
 * by hand with duplicates, wrong order or positions outside, because decoded maps can hold such
 * entries too. The decoding tests first show that a tiny encoded map is accepted and then spoil
 * one part at a time.
 */
#include "game_core/map.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game_core/test_bytes.hpp"

namespace game_core::map {
namespace {

using attribute::Attribute;
using attribute::AttributeKind;
using testing::hex;
using testing::id_bytes;
using testing::id_of;

// Gives the bytes 00, 11, 22 up to FF, since 15 * 0x11 = 0xFF. All sixteen differ, so a swapped or
// lost byte would show.
ids::MapId counting_id() {
  ids::MapId id;
  for (std::size_t i = 0; i < 16; ++i) id.bytes[i] = static_cast<std::uint8_t>(i * 0x11);
  return id;
}

// A 4 x 3 map with a picture in every Ground cell (x + 10 * y) and a wall at (1, 1).
Map sample_map() {
  Map map = Map::blank(4, 3);
  map.id = counting_id();
  map.label = "Forest camp";
  map.name = "Forest";
  map.tile_sheet = "sheet kept for the server";
  // The picture number spells out its position: the tile (3, 2) holds 23. A cell copied to the
  // wrong place can thus be recognized after a resize.
  for (std::uint16_t y = 0; y < 3; ++y)
    for (std::uint16_t x = 0; x < 4; ++x) map.ground[y * 4u + x] = static_cast<std::uint16_t>(x + 10 * y);
  map.object[2] = 77;
  map.walls[1 * 4 + 1] = true;
  map.attributes.push_back(Attribute{{3, 0}, AttributeKind::Bank{}});
  map.attributes.push_back(Attribute{{1, 2}, AttributeKind::Sign{"Hi"}});
  map.monster_slots.push_back(npc::MonsterSlot{id_of<ids::NpcId>(1), TilePos{2, 1}, movement::Direction::Left});
  map.monster_slots.push_back(npc::MonsterSlot{id_of<ids::NpcId>(2), std::nullopt, std::nullopt});
  map.second_frames.push_back(SecondFrame{Layer::Ground, {0, 0}, 5});
  map.second_frames.push_back(SecondFrame{Layer::Ground, {3, 2}, 6});
  map.music = "meadow.ogg";
  return map;
}

// The text in brackets is the first four bytes of the id in hex. With an empty label the space in
// front of the bracket goes too.
TEST(Map, Describe) {
  Map map;
  map.id = counting_id();
  map.label = "Forest camp";
  EXPECT_EQ(map.describe(), "Forest camp (00112233)");
  map.label.clear();
  EXPECT_EQ(map.describe(), "(00112233)");
}

TEST(Map, MusicNames) {
  struct Case {
    const char* name;
    bool ok;
  };
  // The refused names include a path, a second dot, a space, a missing stem, an upper-case ending
  // and a letter outside ASCII. The escape \xA9 ends before the l, which is not a hex digit, so
  // the bytes are as intended.
  const Case cases[] = {
      {"meadow.ogg", true},  {"Cave-2_b.wav", true},      {"x.ogg", true},
      {"meadow.OGG", false}, {".ogg", false},             {"a.b.ogg", false},
      {"music/meadow.ogg", false}, {"meadow", false},     {"meadow.ogg ", false},
      {"m\xC3\xA9low.ogg", false}, {"../x.ogg", false},   {"a b.ogg", false},
      {"meadow.mp3", false}, {"meadow.", false},          {"", false},
      {"meadow.oggx", false}, {"meadow\\x.ogg", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_music_name(c.name), c.ok) << c.name;
}

// Two special tiles may share a position, and the one earlier in the list wins: Trap 5, not Trap
// 9.
TEST(Map, AttributeAtGivesFirstInListOrder) {
  Map map = Map::blank(4, 4);
  map.attributes.push_back(Attribute{{1, 1}, AttributeKind::Trap{5}});
  map.attributes.push_back(Attribute{{2, 2}, AttributeKind::Bank{}});
  map.attributes.push_back(Attribute{{1, 1}, AttributeKind::Trap{9}});
  ASSERT_NE(map.attribute_at(1, 1), nullptr);
  EXPECT_EQ(map.attribute_at(1, 1)->kind, AttributeKind{AttributeKind::Trap{5}});
  EXPECT_EQ(map.attribute_at(2, 1), nullptr);
  EXPECT_EQ(map.attribute_at(60000, 1), nullptr);
}

// The result tells whether the position is inside the map, not whether anything changed, so
// clearing where no entry exists still gives true.
TEST(Map, SetSecondFrame) {
  Map map = Map::blank(4, 4);
  EXPECT_FALSE(map.set_second_frame(Layer::Object, {4, 0}, 7));
  EXPECT_FALSE(map.set_second_frame(Layer::Object, {0, 4}, 7));
  EXPECT_TRUE(map.second_frames.empty());

  EXPECT_TRUE(map.set_second_frame(Layer::Object, {3, 1}, 7));
  EXPECT_TRUE(map.set_second_frame(Layer::Object, {3, 1}, 9));
  // Setting the same cell again replaces its entry and doesn't add a second one.
  ASSERT_EQ(map.second_frames.size(), 1u);
  EXPECT_EQ(map.second_frames[0], (SecondFrame{Layer::Object, {3, 1}, 9}));
  EXPECT_EQ(map.second_frame(Layer::Object, 3, 1), 9);
  EXPECT_EQ(map.second_frame(Layer::Ground, 3, 1), std::nullopt);

  const auto before = map.second_frames;
  EXPECT_TRUE(map.set_second_frame(Layer::Ground, {2, 2}, std::nullopt));  // nothing to clear
  EXPECT_EQ(map.second_frames, before);
  EXPECT_TRUE(map.set_second_frame(Layer::Object, {3, 1}, std::nullopt));
  EXPECT_TRUE(map.second_frames.empty());
}

// The order of insertion doesn't matter. On Ground, (5, 2) comes before (1, 3) because its row is
// smaller, and the Fringe entry comes last although it is at (0, 0).
TEST(Map, SecondFramesSortByLayerThenRowThenColumn) {
  Map map = Map::blank(6, 6);
  map.set_second_frame(Layer::Fringe, {0, 0}, 1);
  map.set_second_frame(Layer::Ground, {5, 2}, 2);
  map.set_second_frame(Layer::Ground, {1, 3}, 3);
  const std::vector<SecondFrame> expected = {
      {Layer::Ground, {5, 2}, 2}, {Layer::Ground, {1, 3}, 3}, {Layer::Fringe, {0, 0}, 1}};
  EXPECT_EQ(map.second_frames, expected);
}

TEST(Map, SetSecondFrameSortsAListThatArrivedUnsorted) {
  Map map = Map::blank(6, 6);
  map.second_frames = {{Layer::Fringe, {0, 0}, 1}, {Layer::Ground, {1, 1}, 2}, {Layer::Ground, {0, 1}, 3}};
  map.set_second_frame(Layer::Object, {0, 0}, std::nullopt);  // clearing does not sort
  EXPECT_EQ(map.second_frames[0].layer, Layer::Fringe);
  // Setting an entry puts the whole list in order, not just the new entry, so this one call also
  // moves the Fringe entry from the front to the end.
  map.set_second_frame(Layer::Object, {2, 2}, 4);
  const std::vector<SecondFrame> expected = {{Layer::Ground, {0, 1}, 3},
                                             {Layer::Ground, {1, 1}, 2},
                                             {Layer::Object, {2, 2}, 4},
                                             {Layer::Fringe, {0, 0}, 1}};
  EXPECT_EQ(map.second_frames, expected);
}

// A cell without a second picture falls back to its own one, so 1 comes back for (1, 0), while (0,
// 0) gives 5 instead of its own 0.
TEST(Map, TileOnSecondFrame) {
  Map map = sample_map();
  EXPECT_EQ(map.tile_on_second_frame(Layer::Ground, 0, 0), 5);   // second picture
  EXPECT_EQ(map.tile_on_second_frame(Layer::Ground, 1, 0), 1);   // own picture
  EXPECT_EQ(map.tile_on_second_frame(Layer::Fringe, 1, 0), std::nullopt);
  EXPECT_EQ(map.tile_on_second_frame(Layer::Ground, 9, 0), std::nullopt);
  // An entry outside the map (as a server could send it) still answers first.
  map.second_frames.push_back(SecondFrame{Layer::Fringe, {9, 9}, 3});
  EXPECT_EQ(map.tile_on_second_frame(Layer::Fringe, 9, 9), 3);
}

// Makes the 4 x 3 map narrower and taller at once, so columns are cut while empty rows are added.
// The cells have to be moved, since (1, 2) is index 9 at width 4 but index 5 at width 2.
TEST(Map, ResizeKeepsTopLeftCorner) {
  Map map = sample_map();
  ASSERT_TRUE(map.resize(2, 5));
  EXPECT_EQ(map.width, 2);
  EXPECT_EQ(map.height, 5);
  ASSERT_EQ(map.ground.size(), 10u);
  ASSERT_EQ(map.object.size(), 10u);
  ASSERT_EQ(map.fringe.size(), 10u);
  ASSERT_EQ(map.walls.size(), 10u);
  for (std::uint16_t y = 0; y < 5; ++y) {
    for (std::uint16_t x = 0; x < 2; ++x) {
      // Rows 3 and 4 are new and must be empty, not hold leftovers of the old list.
      const auto expected = y < 3 ? std::optional<std::uint16_t>(x + 10 * y) : std::nullopt;
      EXPECT_EQ(map.tile(Layer::Ground, x, y), expected) << x << "," << y;
      EXPECT_EQ(map.wall(x, y), x == 1 && y == 1) << x << "," << y;
    }
  }
  // The only Object picture was at index 2, the tile (2, 0), which is outside the new width of 2.
  EXPECT_TRUE(std::all_of(map.object.begin(), map.object.end(), [](auto c) { return !c; }));
  // The bank at (3, 0) is gone, the sign at (1, 2) stays.
  ASSERT_EQ(map.attributes.size(), 1u);
  EXPECT_EQ(map.attributes[0].pos, (TilePos{1, 2}));
  // The slot fixed at (2, 1) now spawns anywhere and keeps its place and direction.
  ASSERT_EQ(map.monster_slots.size(), 2u);
  EXPECT_EQ(map.monster_slots[0].npc, id_of<ids::NpcId>(1));
  EXPECT_EQ(map.monster_slots[0].tile, std::nullopt);
  EXPECT_EQ(map.monster_slots[0].direction, movement::Direction::Left);
  // The entry at (3, 2) is dropped because of its column, although row 2 still exists.
  const std::vector<SecondFrame> frames = {{Layer::Ground, {0, 0}, 5}};
  EXPECT_EQ(map.second_frames, frames);
}

TEST(Map, ResizeToZeroEmptiesEverything) {
  // Either side being 0 is enough to leave no cells, so nothing can lie inside any more.
  for (auto [w, h] : {std::pair<std::uint16_t, std::uint16_t>{0, 3}, {4, 0}, {0, 0}}) {
    Map map = sample_map();
    ASSERT_TRUE(map.resize(w, h));
    EXPECT_TRUE(map.ground.empty() && map.object.empty() && map.fringe.empty() && map.walls.empty());
    EXPECT_TRUE(map.attributes.empty());
    EXPECT_TRUE(map.second_frames.empty());
    // Monster slots are kept even now; a resize only takes away a tile that falls outside.
    EXPECT_EQ(map.monster_slots.size(), 2u);
    EXPECT_TRUE(map.codec_valid());
    ASSERT_TRUE(map.resize(3, 2));  // and grows back empty
    EXPECT_EQ(map.ground.size(), 6u);
    // The sample had a wall at (1, 1). It must not come back, because growing adds empty cells.
    EXPECT_FALSE(map.wall(1, 1));
  }
}

TEST(Map, ResizeThatCannotBeHeldLeavesTheMap) {
  const std::size_t cells = std::size_t{65535} * 65535;
  // The outcome depends on the memory of the machine, so the test is skipped where such a map
  // could really be allocated.
  if (cells_fit_in_memory(cells)) GTEST_SKIP() << "this machine could hold a 65535 x 65535 map";
  Map map = sample_map();
  const Map before = map;
  EXPECT_FALSE(map.resize(65535, 65535));
  EXPECT_EQ(map, before);
}

TEST(Map, CellsFitInMemory) {
  EXPECT_TRUE(cells_fit_in_memory(0));
  EXPECT_TRUE(cells_fit_in_memory(std::size_t{255} * 255));
  EXPECT_FALSE(cells_fit_in_memory(std::numeric_limits<std::size_t>::max()));
  // This is the smallest count whose size in bytes no longer fits in size_t. A plain
  // multiplication would wrap round to a small number and seem to fit, so the check has to handle
  // overflow.
  EXPECT_FALSE(cells_fit_in_memory(std::numeric_limits<std::size_t>::max() / kBytesPerCell + 1));
}

TEST(Map, CellAccessOutsideTheListsIsChecked) {
  Map map;  // lists shorter than width x height, as only a hand-built map can be
  map.width = 3;
  map.height = 3;
  map.ground.resize(2);
  EXPECT_FALSE(map.codec_valid());
  // The tile (2, 2) would be index 2 * 3 + 2 = 8, but ground holds two cells and the other lists
  // none. Access has to check the real list length as well as the width and height.
  EXPECT_EQ(map.tile(Layer::Ground, 2, 2), std::nullopt);
  EXPECT_FALSE(map.wall(2, 2));
  EXPECT_EQ(map.tile_on_second_frame(Layer::Object, 1, 1), std::nullopt);
  // A resize also brings the lists back to the right length, here 16 cells each.
  ASSERT_TRUE(map.resize(4, 4));
  EXPECT_TRUE(map.codec_valid());
}

TEST(Map, RoundTripKeepsEveryField) {
  const Map map = sample_map();
  EXPECT_TRUE(testing::round_trips(map));
  auto decoded = codec::decode<Map>(codec::encode(map));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->tile_sheet, "sheet kept for the server");
  EXPECT_EQ(decoded->monster_slots[0].direction, movement::Direction::Left);
  EXPECT_TRUE(testing::round_trips(Map{}));
}

// The encoding of a 1 x 1 map without names, so that single bytes can be replaced.
codec::Bytes tiny_map_bytes(std::string_view overflow, std::string_view zone, std::string_view cells) {
  // The 01 01 in the fixed part is the width and height, and the 03 at its end the player limit.
  // Overflow, zone and cells follow in that order as hex text, so a case can replace one of them.
  return testing::cat(
      testing::cat(id_bytes(0xAB), hex("00 00 00 00 01 01 00 00 00 00 03")),
      hex(std::string(overflow) + std::string(zone) + std::string(cells) + "00 00 00 00"));
}

TEST(Map, DecodeRefusals) {
  // Each pair is a count of 1 and its single value, first for the three layers and then for the
  // walls.
  const std::string_view one_cell = "01 00 01 00 01 00 01 00";  // three empty cells, no wall
  // The unspoiled bytes have to decode first; otherwise the refusals below could come from a
  // mistake in the fixed part.
  auto ok = codec::decode<Map>(tiny_map_bytes("00", "05", one_cell));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->zone, zone::Zone::Deadly);
  EXPECT_EQ(ok->max_players, 3);
  EXPECT_EQ(ok->width, 1);

  struct Case {
    const char* what;
    codec::Bytes bytes;
    codec::ErrorKind error;
  };
  // The cases with a list too short or too long are refused because its count doesn't match 1 x 1,
  // which gives Invalid. Only the last runs out of input: it announces an id of 16 bytes and holds
  // two.
  const Case cases[] = {
      {"overflow 1", tiny_map_bytes("01", "05", one_cell), codec::ErrorKind::Invalid},
      {"zone 6", tiny_map_bytes("00", "06", one_cell), codec::ErrorKind::Invalid},
      {"ground short", tiny_map_bytes("00", "00", "00 01 00 01 00 01 00"), codec::ErrorKind::Invalid},
      {"walls long", tiny_map_bytes("00", "00", "01 00 01 00 01 00 02 00 00"), codec::ErrorKind::Invalid},
      {"fringe long", tiny_map_bytes("00", "00", "01 00 01 00 02 00 00 01 00"), codec::ErrorKind::Invalid},
      {"cut short", hex("10 AB AB"), codec::ErrorKind::UnexpectedEnd},
  };
  for (const auto& c : cases) {
    auto r = codec::decode<Map>(c.bytes);
    // The test must stop here if decoding succeeded, because there would be no error to read on
    // the next line.
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().kind, c.error) << c.what;
  }
}

TEST(Map, SmallTypeEncodings) {
  struct Case {
    codec::Bytes got;
    const char* expected;
  };
  // These bytes fix the order of the fields and the numbers of the enum values. Reordering either
  // would break data that is already encoded, even though round trips would still pass.
  const Case cases[] = {
      {codec::encode(TilePos{1, 300}), "01 AC 02"},
      {codec::encode(Layer::Fringe), "02"},
      {codec::encode(movement::Direction::Right), "03"},
      {codec::encode(Overflow::Standard), "00"},
      {codec::encode(SecondFrame{Layer::Object, {2, 3}, 9}), "01 02 03 09"},
      {codec::encode(npc::MonsterSlot{id_of<ids::NpcId>(7), TilePos{1, 2}, movement::Direction::Down}),
       "10 07070707070707070707070707070707 01 01 02 01 01"},
      {codec::encode(Edges{std::nullopt, id_of<ids::MapId>(1), std::nullopt, std::nullopt}),
       "00 01 10 01010101010101010101010101010101 00 00"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, hex(c.expected)) << c.expected;

  EXPECT_TRUE(testing::round_trips(TilePos{65535, 0}));
  EXPECT_TRUE(testing::round_trips(SecondFrame{Layer::Fringe, {7, 8}, 65535}));
  EXPECT_TRUE(testing::round_trips(Edges{id_of<ids::MapId>(1), std::nullopt, id_of<ids::MapId>(2), id_of<ids::MapId>(3)}));
  EXPECT_TRUE(testing::round_trips(npc::MonsterSlot{id_of<ids::NpcId>(1), std::nullopt, movement::Direction::Right}));
  EXPECT_TRUE(testing::round_trips(zone::Zone::Deadly));

  // Each value is one past the last that its type knows. The monster slot after them shows that a
  // bad direction is refused inside a larger value too.
  EXPECT_FALSE(codec::decode<Layer>(hex("03")));
  EXPECT_FALSE(codec::decode<movement::Direction>(hex("04")));
  EXPECT_FALSE(codec::decode<zone::Zone>(hex("06")));
  EXPECT_FALSE(codec::decode<Overflow>(hex("01")));
  EXPECT_FALSE(codec::decode<npc::MonsterSlot>(testing::cat(id_bytes(1), hex("00 01 04"))));
}

TEST(Map, Names) {
  EXPECT_EQ(name(Layer::Ground), "Ground");
  EXPECT_EQ(name(Layer::Object), "Object");
  EXPECT_EQ(name(Layer::Fringe), "Fringe");
  EXPECT_EQ(movement::name(movement::Direction::Up), "Up");
  EXPECT_EQ(movement::name(movement::Direction::Right), "Right");
  EXPECT_EQ(zone::name(zone::Zone::Exp), "Exp");
  EXPECT_EQ(zone::name(zone::Zone::Deadly), "Deadly");
}

TEST(Map, ContentHashIsFnv1a) {
  // No bytes means no rounds, so the result is the starting value of 64-bit FNV-1a. The two hashes
  // below add the step for each byte: first xor, then multiply.
  EXPECT_EQ(content_hash(codec::ByteView{}), 0xcbf29ce484222325ULL);
  const codec::Bytes a = {'a'};
  EXPECT_EQ(content_hash(codec::ByteView(a)), 0xaf63dc4c8601ec8cULL);
  const codec::Bytes foobar = {'f', 'o', 'o', 'b', 'a', 'r'};
  EXPECT_EQ(content_hash(codec::ByteView(foobar)), 0x85944171f73967e8ULL);
  // Over a value: the hash of its encoding.
  const Map map = sample_map();
  EXPECT_EQ(content_hash(map), content_hash(codec::ByteView(codec::encode(map))));
  // A single changed wall flag must reach the hash, which it does through the encoding.
  Map other = map;
  other.walls[0] = true;
  EXPECT_NE(content_hash(map), content_hash(other));
}

}  // namespace
}  // namespace game_core::map
