/*
 * Checks tile storage, the ways of inserting a bundle, and the quads that extraction yields. Most
 * tests build a map with spawn_map, then call quads_of, which propagates transforms and extracts
 * as one frame would. The fixture supplies an App with Assets, the plugin and a sheet of four
 * pictures; since a tile shows picture (x + y) mod 4, the expected texture coordinates can be
 * worked out by hand. Tests that need a clean world or warning list create their own.
 */
#include "engine/tilemap.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <sstream>
#include <utility>

#include "engine/app.hpp"
#include "engine/scene.hpp"

namespace engine::tilemap {
namespace {

Image blank(int width, int height) {
  // Four bytes per pixel, all 255, make an opaque white image; only its size matters to these
  // tests.
  return Image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 255)};
}

// Spawns a tile map of `size` whose cell (x, y) shows picture (x + y) mod 4 (none on `hidden`).
Entity spawn_map(World& world, ImageHandle image, TilemapSize size, float tile, float z,
                 std::optional<TilePos> hidden = std::nullopt, Vec3 scale = Vec3::splat(1)) {
  // The map entity must exist before the tiles, because each tile's TilemapId names it. Its bundle
  // goes in last, once the loop has filled the storage.
  Entity map = world.spawn_empty();
  TilemapBundle bundle;
  bundle.size = size;
  bundle.tile_size = {tile, tile};
  bundle.grid_size = {tile, tile};
  bundle.texture = {image};
  bundle.storage = TileStorage(size);
  // For a height of 2 the y is -(32 × 1 + 16) = -48. The test for 0 keeps the unsigned `size.y -
  // 1` from wrapping round to a huge number.
  bundle.transform = Transform{{16, -(32.0f * float(size.y == 0 ? 0 : size.y - 1) + 16), z}, scale};
  for (std::uint32_t y = 0; y < size.y; ++y)
    for (std::uint32_t x = 0; x < size.x; ++x) {
      Entity t = world.spawn_empty();
      TileBundle tb;
      tb.position = {x, y};
      tb.tilemap_id = {map};
      tb.texture_index = {(x + y) % 4};
      tb.visible = {!(hidden && *hidden == TilePos{x, y})};
      tb.insert_into(world, t);
      bundle.storage.set({x, y}, t);
    }
  std::move(bundle).insert_into(world, map);
  return map;
}

std::vector<Quad> quads_of(World& world) {
  // Extraction reads GlobalTransform, so changes to a map's Transform show up only after this
  // step.
  propagate_transforms(world);
  std::vector<Quad> out;
  extract_tilemaps(world, RenderLayers{}, out);
  return out;
}

class TilemapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Assets must be in the world before the sheet is added; extraction also returns at once
    // without them.
    app.insert_resource(Assets("unused"));
    app.add_plugins(TilemapPlugin{});
    // A sheet of 2 × 2 cells of 16 pixels.
    sheet = app.world().resource<Assets>().add_image(blank(32, 32));
  }
  World& world() { return app.world(); }
  App app;
  ImageHandle sheet;
};

TEST(TileStorage, KeepsOneEntityPerCellAndIgnoresCellsOutside) {
  TileStorage s(TilemapSize{3, 2});
  Entity a{7, 0};
  s.set({2, 1}, a);
  // One column too far. Unchecked, it would land on index 3, the cell (0, 1), and show up in
  // entities() below.
  s.set({3, 0}, Entity{8, 0});
  // One row too far: index 6 would lie past the end of the six cells.
  s.set({0, 2}, Entity{9, 0});
  EXPECT_EQ(s.get({2, 1}), a);
  EXPECT_EQ(s.get({1, 1}), std::nullopt);
  EXPECT_EQ(s.get({3, 0}), std::nullopt);
  EXPECT_EQ(s.entities(), std::vector<Entity>{a});
  s.remove({2, 1});
  EXPECT_TRUE(s.entities().empty());
}

// Every form gives the entity the whole bundle; an rvalue bundle hands over its tile storage
// instead of copying it, an lvalue one keeps its own.
TEST(TilemapBundle, EachFormInsertsEveryPartAndOnlyRvaluesGiveUpTheirStorage) {
  using Insert = void (*)(TilemapBundle&, World&, Commands&, Entity);
  // The lambdas capture nothing, so they convert to the plain function pointer, and all share one
  // signature even where a form ignores the world or the commands. `moved` says whether the
  // bundle's storage should be empty afterwards.
  const struct {
    const char* what;
    Insert insert;
    bool moved;
  } cases[] = {
      {"a copy into the world", [](TilemapBundle& b, World& w, Commands&, Entity e) { b.insert_into(w, e); }, false},
      {"a copy by command",
       [](TilemapBundle& b, World&, Commands& c, Entity e) {
         // insert_into takes a non-const reference, so the entity's commands need a named
         // variable.
         auto entity = c.entity(e);
         b.insert_into(entity);
       },
       false},
      {"moved into the world",
       [](TilemapBundle& b, World& w, Commands&, Entity e) { std::move(b).insert_into(w, e); }, true},
      {"moved by command",
       [](TilemapBundle& b, World&, Commands& c, Entity e) {
         auto entity = c.entity(e);
         std::move(b).insert_into(entity);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World world;
    CommandQueue queue;
    Commands commands(world, queue);
    const Entity map = world.spawn_empty();
    TilemapBundle bundle;
    bundle.size = {3, 2};
    bundle.tile_size = {16, 8};
    bundle.grid_size = {32, 24};
    bundle.texture = {ImageHandle{5}};
    bundle.storage = TileStorage(bundle.size);
    bundle.storage.set({2, 1}, Entity{7, 1});
    bundle.storage.set({0, 0}, Entity{8, 2});
    bundle.transform = Transform::from_xyz(1, 2, 3);
    bundle.visibility = Visibility::Hidden;
    // Taken before the insertion, since the rvalue forms leave the bundle's storage without tiles.
    const std::vector<Entity> tiles = bundle.storage.entities();

    c.insert(bundle, world, commands, map);
    // The command forms reach the world only here; for the direct forms the queue is empty and
    // this changes nothing.
    queue.apply(world);

    // Fatal, because the following lines dereference the component.
    ASSERT_NE(world.get<TileStorage>(map), nullptr);
    EXPECT_EQ(world.get<TileStorage>(map)->entities(), tiles);
    EXPECT_EQ(world.get<TileStorage>(map)->get({2, 1}), (Entity{7, 1}));
    EXPECT_EQ(*world.get<TilemapSize>(map), (TilemapSize{3, 2}));
    EXPECT_EQ(*world.get<TilemapTileSize>(map), (TilemapTileSize{16, 8}));
    EXPECT_EQ(*world.get<TilemapGridSize>(map), (TilemapGridSize{32, 24}));
    EXPECT_EQ(*world.get<TilemapType>(map), TilemapType::Square);
    EXPECT_EQ(*world.get<TilemapTexture>(map), (TilemapTexture{ImageHandle{5}}));
    EXPECT_EQ(world.get<Transform>(map)->translation, (Vec3{1, 2, 3}));
    EXPECT_EQ(*world.get<Visibility>(map), Visibility::Hidden);
    // Checks both directions: an rvalue bundle gave its tiles away, and an lvalue one still has
    // them.
    EXPECT_EQ(bundle.storage.entities().empty(), c.moved);
  }
}

TEST_F(TilemapTest, CellsLandOnTheirTilesWithTheirAtlasCells) {
  // A 2 × 2 map scaled so that a 16-pixel tile covers 32 world units, rows flipped as the map
  // view does: cell (x, h - 1 - y) draws map tile (x, y).
  Entity map = spawn_map(world(), sheet, {2, 2}, 16, 1.0f, std::nullopt, {2, 2, 1});
  auto& t = *world().get_mut<Transform>(map);
  // The same place spawn_map computes for a height of 2, spelled out because the expected corners
  // follow from it.
  t.translation = {16, -48, 1.0f};
  std::vector<Quad> quads = quads_of(world());
  ASSERT_EQ(quads.size(), 4u);

  // Cell (0, 1) = map tile (0, 0): centred on (16, -16), 32 wide, atlas cell 1 (top right).
  const Quad& q = quads[2];
  // Cell (0, 1) spans x from -8 to 8 and y from 8 to 24 in map units. Doubled and moved by (16,
  // -48), that is 0 to 32 and -32 to 0. Corner 0 is the bottom left and corner 2 the top right.
  EXPECT_FLOAT_EQ(q.corners[0].x, 0);
  EXPECT_FLOAT_EQ(q.corners[0].y, -32);
  EXPECT_FLOAT_EQ(q.corners[2].x, 32);
  EXPECT_FLOAT_EQ(q.corners[2].y, 0);
  // Picture 1 is column 1 of row 0 in the 2 × 2 sheet, so u runs from 0.5 to 1 and v from 0 to
  // 0.5.
  EXPECT_FLOAT_EQ(q.u0, 0.5f);
  EXPECT_FLOAT_EQ(q.u1, 1.0f);
  EXPECT_FLOAT_EQ(q.v1, 0.0f);  // top corners take the top of the picture
  EXPECT_FLOAT_EQ(q.v0, 0.5f);
  EXPECT_FLOAT_EQ(q.z, 1.0f);
  // Cell (1, 1): picture 2, the bottom left cell of the sheet.
  EXPECT_FLOAT_EQ(quads[3].u0, 0.0f);
  // Picture 2 is in row 1, whose upper edge is at v = 1 × 0.5.
  EXPECT_FLOAT_EQ(quads[3].v1, 0.5f);
  for (const Quad& each : quads) EXPECT_EQ(each.texture, image_texture_key(sheet.id));
}

TEST_F(TilemapTest, HiddenTilesFlipsColoursAndHiddenLayers) {
  Entity map = spawn_map(world(), sheet, {2, 1}, 16, 0, TilePos{1, 0});
  Entity first = *world().get<TileStorage>(map)->get({0, 0});
  world().insert(first, TileFlip{true, true}, TileColor{Color::srgb(1, 0, 0)});
  std::vector<Quad> quads = quads_of(world());
  ASSERT_EQ(quads.size(), 1u);  // the hidden tile is left out
  // Picture 0 spans 0 to 0.5 both ways. Flipped in x, u runs from 0.5 down to 0; flipped in y, the
  // bottom corners take v = 0 instead of 0.5.
  EXPECT_FLOAT_EQ(quads[0].u0, 0.5f);
  EXPECT_FLOAT_EQ(quads[0].u1, 0.0f);
  EXPECT_FLOAT_EQ(quads[0].v0, 0.0f);
  EXPECT_EQ(quads[0].color, Color::srgb(1, 0, 0));

  // A texture index past the atlas draws nothing for that tile.
  *world().get_mut<TileTextureIndex>(first) = {4};
  // Index 4 falls in row 4 / 2 = 2, and the sheet has only rows 0 and 1.
  EXPECT_TRUE(quads_of(world()).empty());
  *world().get_mut<TileTextureIndex>(first) = {3};
  // Index 3 is the last picture of the sheet; the count is 1 because the other tile is still
  // hidden.
  EXPECT_EQ(quads_of(world()).size(), 1u);

  *world().get_mut<Visibility>(map) = Visibility::Hidden;
  // Extraction looks at InheritedVisibility, not Visibility, so the change counts only through the
  // propagation in quads_of.
  EXPECT_TRUE(quads_of(world()).empty());
  *world().get_mut<Visibility>(map) = Visibility::Inherited;
  // Visibility is restored first, so that the layers alone can be what hides the map.
  world().insert(map, RenderLayers::layer(31));
  EXPECT_TRUE(quads_of(world()).empty());  // not on the camera's layers
}

TEST_F(TilemapTest, EachLayerIsOneBatchBetweenLayersOfOtherTextures) {
  ImageHandle other = world().resource<Assets>().add_image(blank(32, 32));
  spawn_map(world(), sheet, {5, 4}, 16, 0.0f);
  spawn_map(world(), sheet, {5, 4}, 16, 3.0f);
  // Spawned last but with a depth between the other two, so the sort has to move its quads.
  spawn_map(world(), other, {5, 4}, 8, 1.0f);
  propagate_transforms(world());
  std::vector<Quad> quads;
  extract_tilemaps(world(), RenderLayers{}, quads);
  // Three maps of 5 × 4 = 20 tiles each.
  ASSERT_EQ(quads.size(), 60u);
  // The renderer sorts by depth (stably) and draws each run of one texture in one call.
  std::stable_sort(quads.begin(), quads.end(), [](const Quad& a, const Quad& b) { return a.z < b.z; });
  int runs = 0;
  // A run ends where the texture or the depth changes. Sorted, the depths are 0, 1 and 3 with the
  // textures sheet, other, sheet, which makes three runs; a map whose tiles were split up would
  // add more. The test for i == 0 comes first so that quads[i - 1] is never read before the start.
  for (std::size_t i = 0; i < quads.size(); ++i)
    if (i == 0 || quads[i].texture != quads[i - 1].texture || quads[i].z != quads[i - 1].z) ++runs;
  EXPECT_EQ(runs, 3);
}

TEST_F(TilemapTest, MapsOfZeroSizeDrawNothing) {
  spawn_map(world(), sheet, {0, 0}, 16, 0);
  // A width without any rows also has no cells, so the storage is empty and there is nothing to
  // walk.
  spawn_map(world(), sheet, {3, 0}, 16, 0);
  EXPECT_TRUE(quads_of(world()).empty());
}

TEST_F(TilemapTest, UndrawableTileSizeIsOneWarningAndNothingDrawn) {
  struct Case {
    const char* what;
    float tile;
    int width, height;
  };
  // The first case fails the tile size check. In the second, 16 / 32 truncates to 0 columns, and
  // in the third to 0 rows; the other side is large enough each time, so each axis is tested by
  // itself.
  const Case cases[] = {{"tile size 0", 0, 32, 32},
                        {"image narrower than a tile", 32, 16, 64},
                        {"image lower than a tile", 32, 64, 16}};
  for (const Case& c : cases) {
    // A new App for each case starts with an empty TilemapWarnings, so an earlier case can't
    // silence the warning expected here.
    App local;
    local.insert_resource(Assets("unused"));
    local.add_plugins(TilemapPlugin{});
    ImageHandle image = local.world().resource<Assets>().add_image(blank(c.width, c.height));
    spawn_map(local.world(), image, {3, 3}, c.tile, 0);

    std::ostringstream log;
    // The logger is global. It has to be put back before `log` goes out of scope, because the sink
    // writes into that stream.
    auto previous = spdlog::default_logger();
    spdlog::set_default_logger(
        std::make_shared<spdlog::logger>("test", std::make_shared<spdlog::sinks::ostream_sink_mt>(log)));
    std::size_t drawn = 0;
    // Three frames, since a single one couldn't show that the warning isn't repeated.
    for (int frame = 0; frame < 3; ++frame) drawn += quads_of(local.world()).size();
    spdlog::set_default_logger(previous);

    EXPECT_EQ(drawn, 0u) << c.what;
    std::string text = log.str();
    // The logger ends each message with a newline, so counting newlines counts messages.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.what << ": " << text;
    EXPECT_THAT(text, ::testing::HasSubstr("is not drawn")) << c.what;
  }
}

}  // namespace
}  // namespace engine::tilemap
