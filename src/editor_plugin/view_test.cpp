// The shown map, headless: what the spawned layer and tile entities hold.

#include "editor_plugin/view.hpp"

#include <gtest/gtest.h>

#include "editor_plugin/editor_testing.hpp"
#include "engine/app.hpp"
#include "engine/tilemap.hpp"
#include "engine/transform.hpp"

namespace editor_plugin::view {
namespace {

namespace tm = engine::tilemap;
using game_core::attribute::AttributeKind;
using testing::drawn_picture;
using testing::map_of;
using testing::sheet_of;
using testing::Stage;

// A 3 × 2 map: Ground pictures 1 … 6 row by row, an Object picture 9 at (2, 1), no Fringe.
game_core::map::Map small_map() {
  // Cells are stored row by row, so tile (x, y) sits at index y × 3 + x in each layer vector.
  auto m = map_of(3, 2);
  // Starting at 1 keeps picture 0 out of the map: an empty tile also has texture index 0, and the
  // two should not be confused.
  for (std::uint16_t i = 0; i < 6; ++i) m.ground[i] = std::uint16_t(i + 1);
  // Index 5 is 1 × 3 + 2, the last tile, whose Ground picture is 6; the two layers can be told
  // apart there.
  m.object[5] = 9;
  return m;
}

// A map with a plain door (closed 4, open 7) at (1, 0) that also has a second frame 8, a locked
// door at (2, 0) with Object picture 5, and a second Ground frame 3 at (0, 1).
game_core::map::Map door_map() {
  auto m = map_of(3, 2);
  // Indices 1 and 2 lie in row 0, so they are the tiles (1, 0) and (2, 0) that the two attributes
  // below name.
  m.object[1] = 4;
  m.object[2] = 5;
  // The Object cell holds the closed picture, the attribute the open one; a locked door carries no
  // picture of its own to open to.
  m.attributes.push_back({{1, 0}, AttributeKind::Door{7}});
  m.attributes.push_back({{2, 0}, AttributeKind::LockedDoor{}});
  m.set_second_frame(Layer::Object, {1, 0}, 8);
  // Ground has no own picture at (0, 1), so this tile is empty in phase 0 and shows 3 in phase 1.
  m.set_second_frame(Layer::Ground, {0, 1}, 3);
  return m;
}

TEST(ShownMap, LayersArePlacedAndScaledByTheTileSize) {
  // A tile covers 32 world units whatever the sheet's cell size, so the scale is 32 / tile size:
  // 16 gives 2.0 and 32 gives 1.0. Size 0 has no quotient and keeps 1.0.
  struct Case {
    std::uint16_t tile_size;
    float scale;
    bool textured;
  } cases[] = {{32, 1.0f, true}, {16, 2.0f, true}, {0, 1.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tile_size);
    Stage stage;
    ShownMap shown;
    stage([&](auto& cmd) { shown.show(cmd, stage.assets, small_map(), sheet_of(c.tile_size)); });
    ASSERT_TRUE(shown.drawn);
    // Height 2 stays free between Object at 1 and Fringe at 3; the window test puts its figures
    // there.
    const float zs[] = {0.0f, 1.0f, 3.0f};
    for (std::size_t l = 0; l < 3; ++l) {
      const engine::Entity layer = shown.drawn->layers[l];
      const auto* at = stage.world.get<engine::Transform>(layer);
      ASSERT_TRUE(at);
      // The origin is the centre of the bottom left cell, as map rows run down from world y 0
      // while tile-map rows run up: x = 32 / 2 = 16, y = -(32 × (2 - 1) + 16) = -48. The tile size
      // has no part in it.
      EXPECT_EQ(at->translation, (engine::Vec3{16.0f, -48.0f, zs[l]}));
      EXPECT_EQ(at->scale, (engine::Vec3{c.scale, c.scale, 1.0f}));
      EXPECT_EQ(*stage.world.get<tm::TilemapSize>(layer), (tm::TilemapSize{3, 2}));
      const float ts = float(c.tile_size);
      EXPECT_EQ(*stage.world.get<tm::TilemapTileSize>(layer), (tm::TilemapTileSize{ts, ts}));
      EXPECT_EQ(*stage.world.get<tm::TilemapGridSize>(layer), (tm::TilemapGridSize{ts, ts}));
      // With tile size 0 the layer gets a default handle although the sheet image itself was
      // loaded and kept.
      EXPECT_EQ(stage.world.get<tm::TilemapTexture>(layer)->image,
                c.textured ? *shown.sheet : engine::ImageHandle{});
      EXPECT_EQ(*stage.world.get<engine::Visibility>(layer), engine::Visibility::Inherited);
    }
    EXPECT_TRUE(shown.sheet) << "the image handle is kept";

    // Map tile (0, 0) is the cell (0, h - 1), centred at world (16, -16).
    const engine::Entity tile = *shown.drawn->tile(Layer::Ground, 0, 0);
    const auto cell = *stage.world.get<tm::TilePos>(tile);
    EXPECT_EQ(cell, (tm::TilePos{0, 1}));
    EXPECT_EQ(stage.world.get<tm::TilemapId>(tile)->map, shown.drawn->layers[0]);
    EXPECT_EQ(*stage.world.get<tm::TileColor>(tile), (tm::TileColor{engine::white}));
    EXPECT_EQ(*stage.world.get<tm::TileFlip>(tile), tm::TileFlip{});
    // Cell (0, 1) at size 16 lands on x = 16 + 0 × 16 × 2 = 16 and y = -48 + 1 × 16 × 2 = -16.
    // Size 0 is left out because every cell would fall on the layer's origin.
    if (c.tile_size != 0) {
      const auto* at = stage.world.get<engine::Transform>(shown.drawn->layers[0]);
      EXPECT_FLOAT_EQ(at->translation.x + float(cell.x) * float(c.tile_size) * at->scale.x, 16.0f);
      EXPECT_FLOAT_EQ(at->translation.y + float(cell.y) * float(c.tile_size) * at->scale.y, -16.0f);
    }
    // Every tile's own picture; an empty tile is invisible with index 0.
    EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Ground, 2, 1), Picture(6));
    EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Object, 2, 1), Picture(9));
    EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Object, 0, 0), Picture{});
    // Index 0 alone does not mean empty, since 0 is a valid picture too; the visible flag makes
    // the difference.
    EXPECT_EQ(stage.world.get<tm::TileTextureIndex>(*shown.drawn->tile(Layer::Object, 0, 0))->index, 0u);
  }
}

TEST(ShownMap, EmptyMapsSpawnThreeTileMapsWithoutTiles) {
  // A zero in either direction is enough to leave no tiles, and each one takes a different path
  // through the row offset below.
  for (auto [w, h] : {std::pair{0, 3}, std::pair{4, 0}}) {
    Stage stage;
    ShownMap shown;
    stage([&](auto& cmd) { shown.show(cmd, stage.assets, map_of(std::uint16_t(w), std::uint16_t(h)), sheet_of(32)); });
    ASSERT_TRUE(shown.drawn);
    EXPECT_TRUE(shown.drawn->tiles.empty());
    // Only the three tile-map entities count here; the world of a stage holds no other entities.
    EXPECT_EQ(stage.world.entity_count(), 3u);
    // Height 3 gives -(32 × 2 + 16) = -80. Height 0 has no last row: h - 1 would be -1 and put the
    // origin at +16, so the row offset counts as 0 and y is -16.
    const float y = h == 0 ? -16.0f : -(32.0f * float(h - 1) + 16.0f);
    EXPECT_EQ(stage.world.get<engine::Transform>(shown.drawn->layers[2])->translation,
              (engine::Vec3{16.0f, y, 3.0f}));
  }
}

TEST(ShownMap, ShowAgainRespawnsAndForgetsTheDoors) {
  Stage stage;
  ShownMap shown;
  stage([&](auto& cmd) { shown.show(cmd, stage.assets, door_map(), sheet_of(32)); });
  stage([&](auto& cmd) { shown.show_open_doors(cmd, {{1, 0}}); });
  EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Object, 1, 0), Picture(7));
  // Copied before the second show, which replaces the drawn record and with it the only list of
  // these entities.
  const auto old_tiles = shown.drawn->tiles;
  const auto old_layers = shown.drawn->layers;

  stage([&](auto& cmd) { shown.show(cmd, stage.assets, door_map(), sheet_of(32)); });
  // Forgetting the list matters: if it still held (1, 0), the same list given again would count as
  // unchanged and the freshly spawned door would stay closed.
  EXPECT_TRUE(shown.open_doors.empty());
  for (auto e : old_tiles) EXPECT_FALSE(stage.world.alive(e));
  for (auto e : old_layers) EXPECT_FALSE(stage.world.alive(e));
  // Three layers with 6 tiles each make 21 entities; old ones left behind would raise the count.
  EXPECT_EQ(stage.world.entity_count(), 3u + 3u * 6u);
  EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Object, 1, 0), Picture(4)) << "drawn closed";
  // The next pass with the server's list draws the door open again.
  stage([&](auto& cmd) { shown.show_open_doors(cmd, {{1, 0}}); });
  EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Object, 1, 0), Picture(7));
}

TEST(ShownMap, ClearKeepsTheImageDoorsPhaseAndHiddenLayers) {
  Stage stage;
  ShownMap shown;
  stage([&](auto& cmd) {
    // No map is drawn yet, so the flags are only stored; the layers spawned by show take them
    // over.
    shown.hide_layers(cmd, {false, true, false});
    shown.show(cmd, stage.assets, door_map(), sheet_of(32));
    shown.show_open_doors(cmd, {{1, 0}});
  });
  shown.phase = 1;
  const auto image = shown.sheet;
  stage([&](auto& cmd) { shown.clear(cmd); });
  EXPECT_FALSE(shown.map);
  EXPECT_FALSE(shown.tile_sheet);
  EXPECT_FALSE(shown.drawn);
  // Layers and tiles are both gone, so clear has to despawn before it drops the drawn record that
  // names them.
  EXPECT_EQ(stage.world.entity_count(), 0u);
  EXPECT_EQ(shown.sheet, image);
  EXPECT_EQ(shown.open_doors, (std::vector<TilePos>{{1, 0}}));
  EXPECT_EQ(shown.phase, 1);
  EXPECT_EQ(shown.hidden, (LayerFlags{false, true, false}));
  stage([&](auto& cmd) { shown.clear(cmd); });  // twice is harmless
}

TEST(ShownMap, OpenDoorsRedrawOnlyChangedDoorTiles) {
  Stage stage;
  ShownMap shown;
  stage([&](auto& cmd) { shown.show(cmd, stage.assets, door_map(), sheet_of(32)); });
  // Both tiles are listed, but only the plain door has an open picture; the locked one falls back
  // to its own picture 5.
  stage([&](auto& cmd) { shown.show_open_doors(cmd, {{1, 0}, {2, 0}}); });
  EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Object, 1, 0), Picture(7)) << "plain door open";
  EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Object, 2, 0), Picture(5)) << "a locked door has no open picture";
  // The same tiles in another order: stored, nothing redrawn.
  EXPECT_EQ(stage.commands_of([&](auto& cmd) { shown.show_open_doors(cmd, {{2, 0}, {1, 0}}); }), 0u);
  // The new order is stored even though no command was queued, so the next comparison runs against
  // the latest list.
  EXPECT_EQ(shown.open_doors, (std::vector<TilePos>{{2, 0}, {1, 0}}));
  EXPECT_EQ(stage.commands_of([&](auto& cmd) { shown.show_open_doors(cmd, {{2, 0}, {1, 0}}); }), 0u);
  // In phase 1 the open door keeps its open picture, the locked door shows its second frame
  // rule (none listed: its own picture).
  shown.phase = 1;
  // Only (2, 0) leaves the list, so it is the tile redrawn, now by the rules of phase 1.
  stage([&](auto& cmd) { shown.show_open_doors(cmd, {{1, 0}}); });
  EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Object, 2, 0), Picture(5));
  // Door (1, 0) was not redrawn by the call above, so its picture on screen would prove nothing
  // about phase 1; the rule is asked directly.
  EXPECT_EQ(shown_tile(*shown.map, Layer::Object, 1, 0, 1, shown.open_doors), Picture(7));
  // Now (1, 0) leaves the list and is redrawn in phase 1, where its second frame 8 comes before
  // its closed picture 4.
  stage([&](auto& cmd) { shown.show_open_doors(cmd, {}); });
  EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Object, 1, 0), Picture(8)) << "closed: its second frame";
}

TEST(ShownMap, ShownTileRules) {
  const auto m = door_map();
  // Tile (0, 1) is no door; it is listed to show that the open list has no effect on the Ground
  // layer.
  const std::vector<TilePos> open{{1, 0}, {2, 0}, {0, 1}};
  // The outside cases need x and y checked one by one: (3, 0) would give index 0 × 3 + 3 = 3,
  // which is the valid tile (0, 1), while (0, 2) gives 6, one past the end.
  struct Case {
    const char* what;
    Layer layer;
    std::uint16_t x, y;
    std::uint8_t phase;
    Picture expected;
  } cases[] = {
      {"open door, phase 0", Layer::Object, 1, 0, 0, 7},
      {"open door, phase 1", Layer::Object, 1, 0, 1, 7},
      {"open locked door", Layer::Object, 2, 0, 0, 5},
      {"door list on another layer", Layer::Ground, 0, 1, 0, std::nullopt},
      {"second frame in phase 1", Layer::Ground, 0, 1, 1, 3},
      {"own picture in phase 1 without a second frame", Layer::Object, 2, 0, 1, 5},
      {"outside the map", Layer::Object, 3, 0, 0, std::nullopt},
      {"outside the map, phase 1", Layer::Object, 0, 2, 1, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shown_tile(m, c.layer, c.x, c.y, c.phase, open), c.expected) << c.what;
}

TEST(ShownMap, SetTileStoresPictureAndWallAndRedrawsTheTile) {
  Stage stage;
  ShownMap shown;
  stage([&](auto& cmd) { EXPECT_FALSE(shown.set_tile(cmd, Layer::Ground, 0, 0, 1, false)) << "no map"; });
  stage([&](auto& cmd) { shown.show(cmd, stage.assets, small_map(), sheet_of(32)); });
  // x = 3 equals the width and is refused before anything is stored: no command is queued and the
  // wall flag asked for is not set on another tile.
  EXPECT_EQ(stage.commands_of([&](auto& cmd) { EXPECT_FALSE(shown.set_tile(cmd, Layer::Ground, 3, 0, 1, true)); }), 0u);
  EXPECT_EQ(shown.map->walls, std::vector<bool>(6, false));

  // Tile (1, 1) is index 1 × 3 + 1 = 4; clearing its picture 5 must also reset the texture index
  // to 0.
  stage([&](auto& cmd) { EXPECT_TRUE(shown.set_tile(cmd, Layer::Ground, 1, 1, std::nullopt, true)); });
  EXPECT_EQ(shown.map->ground[4], std::nullopt);
  EXPECT_TRUE(shown.map->walls[4]);
  const auto e = *shown.drawn->tile(Layer::Ground, 1, 1);
  EXPECT_FALSE(stage.world.get<tm::TileVisible>(e)->visible);
  EXPECT_EQ(stage.world.get<tm::TileTextureIndex>(e)->index, 0u);
  // The wall flag belongs to the tile and not to a layer, so this Fringe edit takes away the wall
  // set by the Ground edit above.
  stage([&](auto& cmd) { EXPECT_TRUE(shown.set_tile(cmd, Layer::Fringe, 1, 1, 12, false)); });
  EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Fringe, 1, 1), Picture(12));
  EXPECT_FALSE(shown.map->walls[4]);
}

TEST(ShownMap, RedrawNeedsMapSheetAndImage) {
  struct Case {
    const char* what;
    bool map, tile_sheet, image;
  } cases[] = {
      {"no map", false, true, true},
      {"no tile sheet", true, false, true},
      {"no image", true, true, false},
  };
  for (const auto& c : cases) {
    Stage stage;
    ShownMap shown;
    stage([&](auto& cmd) { shown.show(cmd, stage.assets, small_map(), sheet_of(32)); });
    // The map is drawn completely first and one of the three parts is taken away afterwards, so
    // that there are layers a redraw could wrongly despawn.
    if (!c.map) shown.map.reset();
    if (!c.tile_sheet) shown.tile_sheet.reset();
    if (!c.image) shown.sheet.reset();
    const auto layers = shown.drawn->layers;
    // Zero commands shows that redraw checks its needs before despawning; otherwise the old layers
    // would go with nothing to replace them.
    EXPECT_EQ(stage.commands_of([&](auto& cmd) { shown.redraw(cmd); }), 0u) << c.what;
    EXPECT_EQ(shown.drawn->layers, layers) << c.what;
  }
}

TEST(ShownMap, RedrawAfterAResizeDrawsKeptDoorsOpen) {
  Stage stage;
  ShownMap shown;
  stage([&](auto& cmd) {
    shown.hide_layers(cmd, {true, false, false});
    shown.show(cmd, stage.assets, door_map(), sheet_of(16));
    shown.show_open_doors(cmd, {{1, 0}});
  });
  // Set by hand so that the return to 0 can be seen: a redraw spawns each tile with its own
  // picture, which is the state of phase 0.
  shown.phase = 1;
  const auto old_layers = shown.drawn->layers;
  // This changes the map record only; the entities still match 3 × 2 until redraw runs.
  ASSERT_TRUE(shown.map->resize(5, 4));
  stage([&](auto& cmd) { shown.redraw(cmd); });
  EXPECT_FALSE(stage.world.alive(old_layers[0]));
  // 5 × 4 is 20 tiles in each of the three layers, 63 entities in all.
  EXPECT_EQ(stage.world.entity_count(), 3u + 3u * 20u);
  EXPECT_EQ(shown.phase, 0);
  EXPECT_EQ(shown.open_doors, (std::vector<TilePos>{{1, 0}}));
  // Unlike show, redraw keeps the open doors, and it has to draw them open itself: passing the
  // same list to show_open_doors would change nothing.
  EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Object, 1, 0), Picture(7));
  EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Object, 4, 3), Picture{});
  EXPECT_EQ(*stage.world.get<engine::Visibility>(shown.drawn->layers[0]), engine::Visibility::Hidden);
  // The origin moves with the new height: four rows put the bottom row's centre at -(32 × 3 + 16)
  // = -112.
  EXPECT_EQ(stage.world.get<engine::Transform>(shown.drawn->layers[0])->translation.y, -(32.0f * 3 + 16));
  EXPECT_EQ(stage.world.get<engine::Transform>(shown.drawn->layers[0])->scale.x, 2.0f);
}

TEST(ShownMap, HideLayersSetsVisibilityOnlyWhenTheFlagsChange) {
  Stage stage;
  ShownMap shown;
  stage([&](auto& cmd) { shown.show(cmd, stage.assets, small_map(), sheet_of(32)); });
  // A new ShownMap hides no layer, so all-false flags are no change.
  EXPECT_EQ(stage.commands_of([&](auto& cmd) { shown.hide_layers(cmd, {}); }), 0u);
  stage([&](auto& cmd) { shown.hide_layers(cmd, {false, true, false}); });
  // The layer entity is looked up on each call, so the helper still works after a later show has
  // replaced the entities.
  auto vis = [&](std::size_t l) { return *stage.world.get<engine::Visibility>(shown.drawn->layers[l]); };
  EXPECT_EQ(vis(0), engine::Visibility::Inherited);
  EXPECT_EQ(vis(1), engine::Visibility::Hidden);
  EXPECT_EQ(stage.commands_of([&](auto& cmd) { shown.hide_layers(cmd, {false, true, false}); }), 0u);
  stage([&](auto& cmd) { shown.show(cmd, stage.assets, small_map(), sheet_of(32)); });
  EXPECT_EQ(vis(1), engine::Visibility::Hidden) << "a new map takes the hidden flags";
  stage([&](auto& cmd) { shown.hide_layers(cmd, {}); });
  EXPECT_EQ(vis(1), engine::Visibility::Inherited);
}

TEST(ShownMap, SheetProblemsWarnOncePerMap) {
  struct Case {
    const char* what;
    protocol::TileSheet sheet;
    const char* warning;
    bool image_kept;
  } cases[] = {
      {"path leaving the asset folder", sheet_of(32, "../secret.png"), "is not a file of the asset folder", false},
      {"tile size 0", sheet_of(0), "tiles of size 0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Set up ahead of the first show, so that its warning is among those counted.
    testing::Warnings warnings;
    Stage stage;
    ShownMap shown;
    // Three rounds of show and redraw on the same map give one warning, because the map's id is
    // remembered in warned.
    for (int i = 0; i < 3; ++i) {
      stage([&](auto& cmd) { shown.show(cmd, stage.assets, small_map(), c.sheet); });
      // A refused path leaves no image, so redraw does nothing in that case; with tile size 0 the
      // image exists and redraw does respawn the layers.
      ASSERT_TRUE(shown.sheet || !c.image_kept);
      stage([&](auto& cmd) { shown.redraw(cmd); });
    }
    EXPECT_EQ(warnings.count(c.warning), 1);
    EXPECT_EQ(shown.sheet.has_value(), c.image_kept);
    EXPECT_EQ(stage.world.get<tm::TilemapTexture>(shown.drawn->layers[0])->image, engine::ImageHandle{});
    // The map record and the layers work all the same.
    stage([&](auto& cmd) { EXPECT_TRUE(shown.set_tile(cmd, Layer::Ground, 0, 0, 40, false)); });
    EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Ground, 0, 0), Picture(40));
    // Another map warns again.
    stage([&](auto& cmd) { shown.show(cmd, stage.assets, map_of(2, 2, 9), c.sheet); });
    EXPECT_EQ(warnings.count(c.warning), 2);
  }
}

TEST(ShownMap, SheetPathsInsideTheAssetFolder) {
  // Segments are judged whole: "a..b.png" passes because ".." is only part of a name, and "tiles/"
  // fails because it ends in an empty segment.
  struct Case {
    const char* path;
    bool inside;
  } cases[] = {
      {"tiles/outside.png", true}, {"a.png", true},        {"", false},
      {"/etc/passwd", false},      {"../a.png", false},    {"tiles/../../a.png", false},
      {"./a.png", false},          {"tiles//a.png", false}, {"tiles/", false},
      {"c:\\a.png", false},        {"tiles\\a.png", false}, {"a..b.png", true},
  };
  for (const auto& c : cases) EXPECT_EQ(inside_asset_folder(c.path), c.inside) << c.path;
  // The length is given because a view made from the plain literal would stop at the NUL and see
  // just "a", an accepted path.
  EXPECT_FALSE(inside_asset_folder(std::string_view("a\0b", 3)));
}

TEST(AnimateTiles, PhaseFlipsEvery250MsAndRedrawsOnlyListedTiles) {
  engine::App app;
  app.world().init_resource<ShownMap>();
  app.add_systems(engine::Update, animate_tiles);
  auto& time = app.world().resource_mut<engine::Time>();
  // With manual time the real time between two updates does not count, so the steps below can stop
  // just short of 250 ms.
  time.set_manual(true);
  engine::CommandQueue queue;
  engine::Assets assets("no-assets");
  {
    // These commands are recorded outside any schedule, so the queue has to be applied by hand
    // before the tile entities can be looked up.
    engine::Commands cmd(app.world(), queue);
    app.world().resource_mut<ShownMap>().show(cmd, assets, door_map(), sheet_of(32));
  }
  queue.apply(app.world());
  auto& shown = app.world().resource_mut<ShownMap>();
  const auto& w = app.world();
  const auto unlisted = *shown.drawn->tile(Layer::Ground, 2, 1);
  // The tick of the last change is kept; comparing pictures could not reveal a rewrite with the
  // same value.
  const auto unlisted_tick = w.ticks<tm::TileTextureIndex>(unlisted)->changed;

  // The advances add up to 0, 0.249, 0.25 and 0.5 seconds: the phase turns to 1 on reaching 0.25
  // and back to 0 at 0.5. Each step lists what Ground (0, 1) and the door at (1, 0) show then.
  struct Step {
    double advance;
    std::uint8_t phase;
    Picture ground_01, object_10;
  } steps[] = {{0.0, 0, std::nullopt, 4}, {0.249, 0, std::nullopt, 4}, {0.001, 1, 3, 8}, {0.25, 0, std::nullopt, 4}};
  for (const auto& s : steps) {
    app.world().resource_mut<engine::Time>().advance(s.advance);
    app.update();
    EXPECT_EQ(shown.phase, s.phase) << app.world().resource<engine::Time>().elapsed();
    EXPECT_EQ(drawn_picture(w, shown, Layer::Ground, 0, 1), s.ground_01);
    EXPECT_EQ(drawn_picture(w, shown, Layer::Object, 1, 0), s.object_10);
  }
  EXPECT_EQ(w.ticks<tm::TileTextureIndex>(unlisted)->changed, unlisted_tick) << "a tile without a second frame";
}

}  // namespace
}  // namespace editor_plugin::view
