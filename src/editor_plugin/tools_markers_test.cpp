// The markers, read back from the gizmos, and the legend's table.

#include <gtest/gtest.h>
#include <imgui.h>

#include "editor_plugin/editor_testing.hpp"
#include "engine/gizmos.hpp"
#include "game_core/attribute.hpp"

namespace editor_plugin::tools {
namespace {

using engine::Color;
using engine::Gizmos;
using game_core::attribute::AttributeKind;
using testing::EditorApp;
using testing::id_of;
using Kind = Gizmos::Shape::Kind;

// Checks the markers by running frames on an editor app and comparing the shapes left in the
// gizmos with a written-out list, then checks the colour table and the legend rows by calling
// their functions directly. Shape is a plain copy with equality, so whole lists can be compared at
// once, order and count included. The colours are spelled out again here instead of being read
// from the table, so an accidental change there makes a test fail.
struct Shape {
  Kind kind;
  engine::Vec2 centre;
  engine::Vec2 size;
  Color colour;
  bool operator==(const Shape&) const = default;
};

// Gives the shapes in the order they were drawn; call it after app.frame(), since it reads what
// that frame left behind.
std::vector<Shape> drawn(EditorApp& app) {
  std::vector<Shape> out;
  for (const auto& s : app.world().resource<Gizmos>().shapes()) out.push_back({s.kind, s.center, s.size, s.color});
  return out;
}

constexpr Color kEdge = Color::srgb(1.0f, 1.0f, 1.0f, 0.45f);
constexpr Color kWall = Color::srgb(1.0f, 0.25f, 0.2f, 0.8f);
constexpr Color kSpawn = Color::srgb(1.0f, 0.55f, 0.15f, 0.9f);
constexpr Color kDoor = Color::srgb(0.6f, 0.35f, 0.1f, 0.95f);
// A circle's radius reads back in both parts of its size, as the expected shapes below show.
constexpr float kR = 32.0f / 3.0f;

TEST(Markers, EdgeWallsSpecialTilesAndSpawnsInOrder) {
  EditorApp app;
  auto map = testing::map_of(3, 2);
  // Walls are stored row by row, at y * width + x: with three columns, index 2 is (2, 0) and index
  // 3 is (0, 1).
  map.walls[2] = true;      // (2, 0)
  map.walls[3] = true;      // (0, 1)
  // These are not in tile order, and the expected circles follow the list: (1, 1), (0, 0), (2, 1).
  map.attributes.push_back({{1, 1}, AttributeKind::Door{4}});
  map.attributes.push_back({{0, 0}, AttributeKind::LockedDoor{id_of<game_core::ids::ItemId>(1)}});
  map.attributes.push_back({{2, 1}, AttributeKind::Warp{id_of<game_core::ids::MapId>(2), {0, 0}}});
  const auto npc = id_of<game_core::ids::NpcId>(3);
  map.monster_slots.push_back({npc, std::nullopt, std::nullopt});  // anywhere: no marker
  // Two slots share this tile, so the same square is expected twice.
  map.monster_slots.push_back({npc, game_core::map::TilePos{1, 0}, std::nullopt});
  map.monster_slots.push_back({npc, game_core::map::TilePos{1, 0}, std::nullopt});
  app.show(map);

  // The editor has not been opened yet, so even the map's edge must be missing.
  app.frame();
  EXPECT_TRUE(drawn(app).empty()) << "closed";

  app.editor().open = true;
  app.frame();
  // Worked out by hand from 32-unit tiles: the 3 x 2 map is 96 by 64 around (48, -32), and the
  // door on (1, 1) is centred on (48, -48).
  const std::vector<Shape> all{
      {Kind::Rect, {48, -32}, {96, 64}, kEdge},
      {Kind::Rect, {80, -16}, {29, 29}, kWall},
      {Kind::Rect, {16, -48}, {29, 29}, kWall},
      {Kind::Circle, {48, -48}, {kR, kR}, kDoor},
      {Kind::Circle, {16, -16}, {kR, kR}, kDoor},
      {Kind::Circle, {80, -48}, {kR, kR}, Color::srgb(0.3f, 0.8f, 1.0f, 0.9f)},
      {Kind::Rect, {48, -16}, {16, 16}, kSpawn},
      {Kind::Rect, {48, -16}, {16, 16}, kSpawn},
  };
  EXPECT_EQ(drawn(app), all);

  app.editor().show_special_tiles = false;
  app.frame();
  // Turning the markers off leaves only the edge, which does not depend on that setting.
  EXPECT_EQ(drawn(app), std::vector<Shape>{all[0]});

  engine::CommandQueue queue;
  engine::Commands commands(app.world(), queue);
  // Clearing goes through a command queue, so the queue is applied before the next frame is run.
  app.shown().clear(commands);
  queue.apply(app.world());
  // Switched on again so that the empty result can come only from the absent map.
  app.editor().show_special_tiles = true;
  app.frame();
  EXPECT_TRUE(drawn(app).empty()) << "no map";
}

TEST(Markers, EveryKindHasTheColourOfTheTable) {
  using game_core::ids::ItemId;
  // In the order of kSpecialKinds, because the loop uses one index for all the lists. Default
  // values are enough, as the colour depends only on which kind it is.
  const std::pair<AttributeKind, Brush> kinds[] = {
      {AttributeKind::Warp{}, Brush::Warp},     {AttributeKind::Heal{}, Brush::Heal},
      {AttributeKind::Trap{}, Brush::Trap},     {AttributeKind::Item{}, Brush::Item},
      {AttributeKind::Shop{}, Brush::Shop},     {AttributeKind::Bank{}, Brush::Bank},
      {AttributeKind::Door{}, Brush::Door},     {AttributeKind::LockedDoor{}, Brush::LockedDoor},
      {AttributeKind::Plate{}, Brush::Plate},   {AttributeKind::Sign{}, Brush::Sign},
  };
  const Color colours[] = {
      Color::srgb(0.3f, 0.8f, 1.0f, 0.9f),  Color::srgb(1.0f, 0.45f, 0.9f, 0.9f), Color::srgb(0.65f, 1.0f, 0.1f, 0.9f),
      Color::srgb(0.75f, 0.75f, 0.75f, 0.9f), Color::srgb(0.7f, 0.3f, 1.0f, 0.9f), Color::srgb(1.0f, 0.8f, 0.1f, 0.9f),
      kDoor, kDoor, Color::srgb(0.9f, 0.7f, 0.45f, 0.9f), Color::srgb(1.0f, 0.95f, 0.6f, 0.95f),
  };
  const char* labels[] = {"Warp", "Heal", "Trap", "Item", "Shop", "Bank", "Door", "Locked door", "Plate", "Sign"};
  for (std::size_t i = 0; i < 10; ++i) {
    // Goes through special_colour, so a kind sent to the wrong row shows up here even when the
    // table itself, checked next, is right.
    EXPECT_EQ(special_colour(kinds[i].first), colours[i]) << labels[i];
    EXPECT_EQ(kSpecialKinds[i].label, labels[i]);
    EXPECT_EQ(kSpecialKinds[i].brush, kinds[i].second) << labels[i];
    EXPECT_EQ(kSpecialKinds[i].colour, colours[i]) << labels[i];
  }
}

TEST(Markers, TheLegendHasFourteenRowsWithOpaqueDots) {
  // One legend row as marker_key presents it: label and marker word joined, the solid dot colour,
  // and the description.
  struct Row {
    std::string text;
    ImU32 dot;
    std::string_view description;
  };
  // The dots are the marker colours times 255, rounded, with alpha raised to 255. For Warp, 0.3
  // gives 76.5 and so 77, 0.8 gives 204, and 1.0 gives 255.
  const Row expected[] = {
      {"Wall (square)", IM_COL32(255, 64, 51, 255), "Nobody may walk here."},
      {"Warp (circle)", IM_COL32(77, 204, 255, 255), "Stepping on it takes you to another place."},
      {"Heal (circle)", IM_COL32(255, 115, 230, 255), "Gives back HP or MP when stepped on."},
      {"Trap (circle)", IM_COL32(166, 255, 26, 255), "Hurts whoever steps on it."},
      {"Item (circle)", IM_COL32(191, 191, 191, 255), "An item lies here, and comes back at each respawn."},
      {"Shop (circle)", IM_COL32(179, 77, 255, 255), "Facing it opens a shop."},
      {"Bank (circle)", IM_COL32(255, 204, 26, 255), "Facing it opens your bank."},
      {"Door (circle)", IM_COL32(153, 89, 26, 255), "A door: plain, or locked until a key or plate opens it."},
      {"Plate (circle)", IM_COL32(230, 179, 115, 255), "Stepping on it unlocks a door."},
      {"Sign (circle)", IM_COL32(255, 242, 153, 255), "Facing it and pressing interact shows its text."},
      {"Monster (small square)", IM_COL32(255, 140, 38, 255), "Where one of the map's monsters appears."},
      {"Root warp (small circle)", IM_COL32(77, 115, 255, 255), "Where new characters start (one per world)."},
      {"Pointer (outline)", IM_COL32(255, 255, 255, 255), "The tile under the mouse."},
      {"Map edge (thin line)", IM_COL32(255, 255, 255, 255), "The map's own size, which can be smaller than the map area."},
  };
  const auto rows = legend_rows();
  // Must stop the test on failure: the loop runs over rows and would read past the end of expected
  // if there were more than fourteen.
  ASSERT_EQ(rows.size(), 14u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(std::string(rows[i].label) + " (" + std::string(rows[i].word) + ")", expected[i].text);
    EXPECT_EQ(opaque_rgba(rows[i].colour), expected[i].dot) << expected[i].text;
    EXPECT_EQ(rows[i].description, expected[i].description);
  }
}

}  // namespace
}  // namespace editor_plugin::tools
