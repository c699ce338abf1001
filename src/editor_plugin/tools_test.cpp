// The brushes: the edit each one makes on a fixture map.

#include "editor_plugin/tools.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "editor_plugin/editor_testing.hpp"

namespace editor_plugin::tools {
namespace {

using game_core::attribute::AttributeKind;
using game_core::ids::ItemId;
using game_core::ids::MapId;
using game_core::ids::NpcId;
using game_core::ids::ShopId;
using game_core::map_edit::MapEdit;
using testing::drawn_picture;
using testing::id_of;
using testing::map_of;
using testing::sheet_of;
using view::Picture;

// 4 × 3. Ground 5 at (0, 0); a wall with Ground 6 at (1, 0); special tiles: heal (HP, 10) at
// (2, 0), a door locked by item 1 at (3, 0), a warp to map 2 arriving at (1, 1) on (0, 1), a
// sign "hello" at (1, 1); monster slots: one spawning at (2, 1), one anywhere.
game_core::map::Map brush_map() {
  // Cells lie row by row, so in this map of width 4 index 1 is tile (1, 0) and (0, 1) would be
  // index 4.
  auto m = map_of(4, 3);
  m.ground[0] = 5;
  m.ground[1] = 6;
  m.walls[1] = true;
  m.attributes = {{{2, 0}, AttributeKind::Heal{game_core::effect::Vital::HP, 10}},
                  {{3, 0}, AttributeKind::LockedDoor{id_of<ItemId>(1)}},
                  {{0, 1}, AttributeKind::Warp{id_of<MapId>(2), {1, 1}}},
                  {{1, 1}, AttributeKind::Sign{"hello"}}};
  // The fixture starts with two slots, on which the extra_slots numbers in the cases below are
  // based.
  m.monster_slots = {{id_of<NpcId>(1), game_core::map::TilePos{2, 1}, {}}, {id_of<NpcId>(1), std::nullopt, {}}};
  return m;
}

// Shortens the expected edits for brushes that place a special tile.
MapEdit special(std::uint16_t x, std::uint16_t y, AttributeKind kind) {
  return MapEdit::SetAttribute{{x, y}, std::move(kind)};
}

// Each case takes a fresh Editor, sets its brush, applies the case's changes and compares the one
// edit made for tile (x, y). Whatever a case does not set comes from the Editor's defaults: the
// plain trap case expects 10 because trap_damage starts at 10, and "heal like the tile's" makes no
// edit because the default of HP and 10 is what (2, 0) already holds.
TEST(Brushes, EveryBrushOnTheFixtureMap) {
  const auto m = brush_map();
  using E = Editor&;
  // For cases that rely on the defaults alone. The brushes that need a map, item, shop or monster
  // kind make no edit this way, since none is chosen.
  auto none = [](E) {};
  struct Case {
    const char* what;
    Brush brush;
    // Runs after the brush is set, on an editor used by this case only.
    std::function<void(E)> set;
    std::uint16_t x, y;
    // No value means the brush must make no edit. A SetTile carries both picture and wall, so the
    // cases also pin the half that the brush leaves alone: painting 3 on the wall at (1, 0) keeps
    // true, and blocking (0, 0) keeps picture 5.
    std::optional<MapEdit> expected;
    // Two fixture slots plus 27 make 29, where one more monster may still be added; plus 28 they
    // make the full 30, where the brush does nothing.
    std::size_t extra_slots = 0;  // monster slots added to the fixture
  } cases[] = {
      {"paint another picture keeps the wall", Brush::Paint, [](E e) { e.selected_tile = 3; }, 1, 0,
       MapEdit::SetTile{Layer::Ground, {1, 0}, 3, true}},
      {"paint the picture the tile shows", Brush::Paint, [](E e) { e.selected_tile = 5; }, 0, 0, std::nullopt},
      {"paint in second-frame mode", Brush::Paint, [](E e) { e.selected_tile = 5; e.second_frames = true; }, 0, 0,
       MapEdit::SetSecondFrame{Layer::Ground, {0, 0}, 5}},
      {"erase", Brush::Erase, none, 0, 0, MapEdit::SetTile{Layer::Ground, {0, 0}, std::nullopt, false}},
      {"erase an empty tile", Brush::Erase, none, 2, 2, std::nullopt},
      {"fill makes no edit here", Brush::Fill, none, 0, 0, std::nullopt},
      {"rectangle makes no edit here", Brush::Rectangle, none, 0, 0, std::nullopt},
      {"block keeps the picture", Brush::Block, none, 0, 0, MapEdit::SetTile{Layer::Ground, {0, 0}, 5, true}},
      {"block on the Object layer, also in second-frame mode", Brush::Block,
       [](E e) { e.layer = Layer::Object; e.second_frames = true; }, 0, 0,
       MapEdit::SetTile{Layer::Object, {0, 0}, std::nullopt, true}},
      {"block a wall", Brush::Block, none, 1, 0, std::nullopt},
      {"unblock a wall", Brush::Unblock, none, 1, 0, MapEdit::SetTile{Layer::Ground, {1, 0}, 6, false}},
      {"unblock a floor", Brush::Unblock, none, 0, 0, std::nullopt},
      {"warp without a map", Brush::Warp, none, 0, 0, std::nullopt},
      {"warp onto the same warp edits all the same", Brush::Warp,
       [](E e) { e.warp_map = id_of<MapId>(2); e.warp_arrival = {1, 1}; }, 0, 1,
       special(0, 1, AttributeKind::Warp{id_of<MapId>(2), {1, 1}})},
      {"heal like the tile's", Brush::Heal, none, 2, 0, std::nullopt},
      {"heal with another amount", Brush::Heal, [](E e) { e.heal_amount = 20; }, 2, 0,
       special(2, 0, AttributeKind::Heal{game_core::effect::Vital::HP, 20})},
      {"heal with another vital", Brush::Heal, [](E e) { e.heal_vital = game_core::effect::Vital::MP; }, 2, 0,
       special(2, 0, AttributeKind::Heal{game_core::effect::Vital::MP, 10})},
      {"trap", Brush::Trap, none, 0, 0, special(0, 0, AttributeKind::Trap{10})},
      {"item without an item", Brush::Item, none, 0, 0, std::nullopt},
      {"item", Brush::Item, [](E e) { e.item = id_of<ItemId>(1); e.item_count = 3; }, 0, 0,
       special(0, 0, AttributeKind::Item{id_of<ItemId>(1), 3})},
      {"shop without a shop", Brush::Shop, none, 0, 0, std::nullopt},
      {"shop", Brush::Shop, [](E e) { e.shop = id_of<ShopId>(4); }, 0, 0, special(0, 0, AttributeKind::Shop{id_of<ShopId>(4)})},
      {"bank", Brush::Bank, none, 0, 0, special(0, 0, AttributeKind::Bank{})},
      {"locked door without a key", Brush::LockedDoor, none, 0, 0, std::nullopt},
      {"the same locked door", Brush::LockedDoor, [](E e) { e.item = id_of<ItemId>(1); }, 3, 0, std::nullopt},
      {"a locked door with another key", Brush::LockedDoor, [](E e) { e.item = id_of<ItemId>(2); }, 3, 0,
       special(3, 0, AttributeKind::LockedDoor{id_of<ItemId>(2)})},
      {"a door replaces a locked door", Brush::Door, [](E e) { e.selected_tile = 8; }, 3, 0,
       special(3, 0, AttributeKind::Door{8})},
      {"plate", Brush::Plate, [](E e) { e.plate_door = {3, 0}; }, 0, 0, special(0, 0, AttributeKind::Plate{{3, 0}})},
      {"sign of spaces", Brush::Sign, [](E e) { e.sign_text = "   "; }, 0, 0, std::nullopt},
      {"sign of 301 characters", Brush::Sign, [](E e) { e.sign_text = std::string(301, 'a'); }, 0, 0, std::nullopt},
      {"sign of 300 characters", Brush::Sign, [](E e) { e.sign_text = std::string(300, 'a'); }, 0, 0,
       special(0, 0, AttributeKind::Sign{std::string(300, 'a')})},
      {"the same sign", Brush::Sign, [](E e) { e.sign_text = "hello"; }, 1, 1, std::nullopt},
      {"monsters without a kind", Brush::Monsters, none, 0, 0, std::nullopt},
      {"monsters on a spawn tile", Brush::Monsters, [](E e) { e.monster_kind = id_of<NpcId>(2); }, 2, 1, std::nullopt},
      {"monsters; a slot spawning anywhere blocks no tile", Brush::Monsters,
       [](E e) { e.monster_kind = id_of<NpcId>(2); }, 0, 0,
       MapEdit::AddMonsterSlot{id_of<NpcId>(2), game_core::map::TilePos{0, 0}}},
      {"monsters with 29 slots", Brush::Monsters, [](E e) { e.monster_kind = id_of<NpcId>(2); }, 0, 0,
       MapEdit::AddMonsterSlot{id_of<NpcId>(2), game_core::map::TilePos{0, 0}}, 27},
      {"monsters with 30 slots", Brush::Monsters, [](E e) { e.monster_kind = id_of<NpcId>(2); }, 0, 0,
       std::nullopt, 28},
  };
  // Collects the brushes that the table exercises, for the check after the loop.
  std::set<Brush> covered;
  for (const auto& c : cases) {
    Editor editor;
    editor.brush = c.brush;
    c.set(editor);
    // A copy for each case, because the next line grows the slot list.
    auto map = m;
    // The added slots have no spawn tile, so they raise the count without taking the tile being
    // brushed. With extra_slots at 0 the size stays the same and nothing is added.
    map.monster_slots.resize(map.monster_slots.size() + c.extra_slots, {id_of<NpcId>(3), std::nullopt, {}});
    EXPECT_EQ(brush_edit(editor, map, c.x, c.y), c.expected) << c.what;
    covered.insert(c.brush);
  }
  // Fails when a brush has no case in the table, so a new brush needs at least one row above.
  EXPECT_EQ(covered.size(), kBrushes);

  EXPECT_EQ(label(Brush::Paint), "Paint");
  EXPECT_EQ(label(Brush::LockedDoor), "Locked door");
  EXPECT_EQ(label(Brush::Monsters), "Monsters");
  // Pins the numeric values: putting a new brush ahead of these two in the enum would shift them
  // and fail here.
  EXPECT_EQ(int(Brush::Door), 13);
  EXPECT_EQ(int(Brush::Plate), 14);
}

// The clear row asks every frame whether there is anything to clear, and makes the list on
// the click: both must agree.
TEST(ClearRow, AnythingToClearAgreesWithTheList) {
  using game_core::map::Layer;
  // Each change starts from a fresh 3 × 3 map. The last two cases are maps whose data does not fit
  // their size: a second frame at (9, 9), and a picture in a map of no width.
  struct Case {
    const char* what;
    std::function<void(game_core::map::Map&)> change;
  } cases[] = {
      {"an empty map", [](auto&) {}},
      {"one Object picture", [](auto& m) { m.object[5] = 1; }},
      {"a Ground second frame", [](auto& m) { m.set_second_frame(Layer::Ground, {1, 1}, 2); }},
      {"a second frame outside the map", [](auto& m) { m.second_frames.push_back({Layer::Object, {9, 9}, 2}); }},
      {"a width of 0", [](auto& m) {
         // The picture stays in the layer's cells while the width says that there are no tiles.
         // The test does not say which answer is right, only that both functions give the same
         // one.
         m.object[0] = 1;
         m.width = 0;
       }},
  };
  for (const auto& c : cases) {
    auto map = testing::map_of(3, 3);
    c.change(map);
    // Every layer is asked in both modes, not just the one that was changed, so a picture on one
    // layer must not make the two disagree on another.
    for (Layer layer : game_core::map::kLayers)
      for (bool second : {false, true})
        EXPECT_EQ(anything_to_clear(map, layer, second), !MapEdit::clear_layer(map, layer, second).empty())
            << c.what << ", layer " << int(layer) << (second ? ", second frames" : "");
  }
}

}  // namespace
}  // namespace editor_plugin::tools
