/*
 * Builds small worlds by hand and checks the quads, transforms and text layouts that the drawing
 * passes make of them. A helper runs transform propagation, text layout and quad extraction for
 * one camera, in that order, so a typical test spawns entities, calls it and compares corners,
 * texture coordinates, colours or depths. The passes are called directly; a real frame runs just
 * once, to see the gizmos cleared. Entities stay in the world until a test despawns them, so a
 * second call within a test also sees what was spawned before the first.
 */
#include "engine/scene.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cfloat>
#include <sstream>

#include "engine/gizmos.hpp"
#include "engine/sprite.hpp"
#include "engine/text2d.hpp"
#include "engine/transform.hpp"
#include "engine/window_plugin.hpp"

namespace engine {
namespace {

// gtest makes a new fixture, and with it a new app and world, for each test, so no entity, asset
// or gizmo carries over from one test to the next.
class Scene : public ::testing::Test {
 protected:
  Scene() { app.add_plugins(DefaultPlugins{WindowSettings{}, "assets", true}); }
  World& world() { return app.world(); }
  Entity camera(Camera2d c = {}, Transform at = {}) { return world().spawn(c, at); }
  // Propagation has to come first, because the view is computed from the camera's GlobalTransform,
  // and layout has to precede extraction, which draws the laid-out glyphs. The list comes back in
  // extraction order, not sorted by depth, and is empty when the camera has no view.
  std::vector<Quad> quads(Entity cam) {
    propagate_transforms(world());
    layout_texts(world(), 1);
    auto view = camera_view(*world().get<Camera2d>(cam), *world().get<GlobalTransform>(cam),
                            world().resource<PrimaryWindow>().geometry());
    std::vector<Quad> out;
    if (view) extract_view(world(), cam, *view, out);
    return out;
  }
  App app;
};

TEST_F(Scene, TranslationScaleAndDepthPassFromParentToChild) {
  Entity parent = world().spawn(Transform{{100, -50, 2}, {0.5f, 0.5f, 0.5f}});
  Entity child = world().spawn(Transform::from_xyz(10, 20, 0.2f));
  Entity grandchild = world().spawn(Transform{{4, 0, 0}, {2, 1, 1}});
  world().add_child(parent, child);
  world().add_child(child, grandchild);
  propagate_transforms(world());
  EXPECT_EQ(*world().get<GlobalTransform>(child), (GlobalTransform{{105, -40, 2.1f}, {0.5f, 0.5f, 0.5f}}));
  EXPECT_EQ(*world().get<GlobalTransform>(grandchild), (GlobalTransform{{107, -40, 2.1f}, {1, 0.5f, 0.5f}}));

  // Moving the parent moves the subtree on the next pass.
  world().get_mut<Transform>(parent)->translation.x = 0;
  // With the parent at x = 0 the same sums give 0 + 5 + 2 = 7, though neither the child nor the
  // grandchild was touched.
  propagate_transforms(world());
  EXPECT_FLOAT_EQ(world().get<GlobalTransform>(grandchild)->translation.x, 7);
}

TEST_F(Scene, HiddenParentsHideInheritingChildren) {
  struct Case {
    Visibility parent, child;
    bool child_drawn;
  };
  // Visible overrides a hidden parent, while Inherited takes the parent's state. The leaf is
  // expected to match its direct parent in each row, so the third row also shows that a hidden
  // grandparent does not reach past a Visible child.
  const Case cases[] = {
      {Visibility::Inherited, Visibility::Inherited, true}, {Visibility::Hidden, Visibility::Inherited, false},
      {Visibility::Hidden, Visibility::Visible, true},      {Visibility::Visible, Visibility::Hidden, false},
  };
  for (const Case& c : cases) {
    Entity p = world().spawn(Transform{}, c.parent);
    Entity ch = world().spawn(Transform{}, c.child);
    Entity leaf = world().spawn(Transform{});  // no Visibility of its own: inherits
    world().add_child(p, ch);
    world().add_child(ch, leaf);
    propagate_transforms(world());
    EXPECT_EQ(world().get<InheritedVisibility>(ch)->visible, c.child_drawn);
    EXPECT_EQ(world().get<InheritedVisibility>(leaf)->visible, c.child_drawn);
  }
}

// The sheet is 64 x 32 with 16 x 16 cells, so cell 5 = 1 * 4 + 1 covers u from 16/64 to 32/64 and
// v from 16/32 to 32/32. Corner 0 is the bottom left and corner 2 the top right; v grows downwards
// in the picture while y grows upwards, which is why v0 is the larger value here.
TEST_F(Scene, AtlasCellsFlipsAndAnchorsGiveTheQuad) {
  auto& assets = world().resource_mut<Assets>();
  Image sheet{64, 32, std::vector<std::uint8_t>(64 * 32 * 4, 255)};
  ImageHandle image = assets.add_image(sheet);
  AtlasLayoutHandle grid = world().resource_mut<AtlasLayouts>().add(AtlasLayout::grid({16, 16}, 4, 2));
  Entity cam = camera();

  // Cell 5: column 1, row 1 (counted from the top left).
  Sprite cell = Sprite::from_atlas(image, grid, 5);
  world().spawn(cell, Transform::from_xyz(0, 0, 1));
  auto q = quads(cam);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_FLOAT_EQ(q[0].corners[0].x, -8);
  EXPECT_FLOAT_EQ(q[0].corners[2].y, 8);
  EXPECT_FLOAT_EQ(q[0].u0, 0.25f);  // left edge of column 1
  EXPECT_FLOAT_EQ(q[0].u1, 0.5f);
  EXPECT_FLOAT_EQ(q[0].v0, 1.0f);   // bottom corners take the bottom of row 1
  EXPECT_FLOAT_EQ(q[0].v1, 0.5f);
  EXPECT_EQ(q[0].texture, image_texture_key(image.id));

  Sprite flipped = cell;
  flipped.flip_x = true;
  flipped.flip_y = true;
  flipped.anchor = Anchor::bottom_center();
  flipped.custom_size = Vec2{30, 2};
  flipped.color = Color::srgb(0.85f, 0.2f, 0.2f);
  // The entity list is copied first, since despawning changes the storage that the loop would
  // otherwise be walking. The camera has no Sprite and survives.
  for (Entity e : std::vector<Entity>(world().find_storage<Sprite>()->entities())) world().despawn(e);
  // The custom size replaces the cell's 16 x 16: 30 wide times the x scale of 2 gives 60, centred
  // on x = 100, so 70 to 130. The height of 2 rises from y = 10 to 12. The flips swap u0 with u1
  // and v0 with v1 and leave the corners alone.
  world().spawn(flipped, Transform{{100, 10, 0}, {2, 1, 1}});
  q = quads(cam);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_FLOAT_EQ(q[0].u0, 0.5f);
  EXPECT_FLOAT_EQ(q[0].u1, 0.25f);
  EXPECT_FLOAT_EQ(q[0].v0, 0.5f);
  EXPECT_FLOAT_EQ(q[0].v1, 1.0f);
  // Bottom-centre anchor: the quad stands on the transform's point; scale widens it.
  EXPECT_FLOAT_EQ(q[0].corners[0].x, 70);
  EXPECT_FLOAT_EQ(q[0].corners[0].y, 10);
  EXPECT_FLOAT_EQ(q[0].corners[2].x, 130);
  EXPECT_FLOAT_EQ(q[0].corners[2].y, 12);
  EXPECT_EQ(q[0].color, flipped.color);
}

// Three sprites, each left out for its own reason: a picture that does not load, cell 8 of a grid
// whose cells run from 0 to 7, and a layer that the default camera does not draw.
TEST_F(Scene, UnloadedPicturesOutOfRangeCellsAndOtherLayersDrawNothing) {
  auto missing = world().resource_mut<Assets>().load_image("no/such.png");
  AtlasLayoutHandle grid = world().resource_mut<AtlasLayouts>().add(AtlasLayout::grid({16, 16}, 4, 2));
  ImageHandle image = world().resource_mut<Assets>().add_image({64, 32, std::vector<std::uint8_t>(64 * 32 * 4)});
  Entity cam = camera();
  Sprite m;
  m.image = missing;
  world().spawn(m, Transform{});
  world().spawn(Sprite::from_atlas(image, grid, 8), Transform{});
  world().spawn(Sprite::sized(white, {4, 4}), Transform{}, RenderLayers::layer(31));
  EXPECT_TRUE(quads(cam).empty());

  // A camera on layer 31 finds the third sprite, so it was the layer and not the sprite itself
  // that kept it out above. The other two are on the default layer and do not count here.
  Camera2d gui;
  gui.layers = RenderLayers::layer(31);
  Entity gui_cam = camera(gui);
  EXPECT_EQ(quads(gui_cam).size(), 1u);
}

// Cells beyond the grid, and cells of a grid larger than its picture, draw nothing and warn
// once per layout however many sprites and frames show them.
TEST_F(Scene, CellsOutsideTheSheetWarnOncePerLayout) {
  // The default logger is shared by the whole process and the sink writes to this local stream, so
  // the previous logger has to be back in place before the stream goes away.
  std::ostringstream log;
  auto previous = spdlog::default_logger();
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("test", std::make_shared<spdlog::sinks::ostream_sink_mt>(log)));
  auto& layouts = world().resource_mut<AtlasLayouts>();
  AtlasLayoutHandle grid = layouts.add(AtlasLayout::grid({16, 16}, 4, 2));
  AtlasLayoutHandle tall = layouts.add(AtlasLayout::grid({16, 16}, 4, 3));  // over a 2-row picture
  ImageHandle image = world().resource_mut<Assets>().add_image({64, 32, std::vector<std::uint8_t>(64 * 32 * 4)});
  Entity cam = camera();
  world().spawn(Sprite::from_atlas(image, grid, 7), Transform{});      // the last cell: drawn
  world().spawn(Sprite::from_atlas(image, grid, 8), Transform{});      // one past the grid
  // The largest index also guards against a bounds check that wraps around. It uses the same
  // layout as the sprite before it, so it must not add a warning of its own.
  world().spawn(Sprite::from_atlas(image, grid, UINT32_MAX), Transform{});
  world().spawn(Sprite::from_atlas(image, tall, 7), Transform{});      // inside the picture: drawn
  world().spawn(Sprite::from_atlas(image, tall, 8), Transform{});      // in the grid, below the picture
  EXPECT_EQ(quads(cam).size(), 2u);
  // The second call stands for another frame: the same sprites are drawn and nothing more may be
  // logged.
  EXPECT_EQ(quads(cam).size(), 2u);
  spdlog::set_default_logger(previous);

  std::string text = log.str();
  auto count = [&](std::string_view what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  // Three bad sprites over two passes make six rejected draws but two lines, one per layout. The
  // line for the first grid names cell 8, the bad sprite spawned first.
  EXPECT_EQ(count("lies outside its sheet"), 2u) << text;
  EXPECT_EQ(count("sprite cell 8 lies outside its sheet (4 x 2 cells"), 1u) << text;
  EXPECT_EQ(count("sprite cell 8 lies outside its sheet (4 x 3 cells"), 1u) << text;
}

// Green and blue share depth 1 and keep their spawn order; red at depth 3 moves from first to
// last.
TEST_F(Scene, QuadsSortByDepthKeepingOrderForEqualDepth) {
  Entity cam = camera();
  world().spawn(Sprite::sized(Color::srgb(1, 0, 0), {4, 4}), Transform::from_xyz(0, 0, 3));
  world().spawn(Sprite::sized(Color::srgb(0, 1, 0), {4, 4}), Transform::from_xyz(0, 0, 1));
  world().spawn(Sprite::sized(Color::srgb(0, 0, 1), {4, 4}), Transform::from_xyz(0, 0, 1));
  auto q = quads(cam);
  sort_by_depth(q);
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0].color.g, 1);
  EXPECT_EQ(q[1].color.b, 1);
  EXPECT_EQ(q[2].color.r, 1);

  // Depths of every sign and size, each tagged with its place in the list: the result is the
  // stable order by depth (-0 and 0 are one depth).
  const float depths[] = {3, -1, FLT_MAX, 0, -0.0f, 2.5f, -1, -1000, 1e-30f, 3, 70000, -0.5f, 2.5f, 0};
  std::vector<Quad> list;
  for (float z : depths) {
    Quad quad;
    quad.z = z;
    quad.texture = std::uint32_t(list.size());
    list.push_back(quad);
  }
  // The list grows to 314 quads with many equal depths, so a sort that mixes up equals would show.
  // The tags go on counting, which keeps each one unique.
  for (std::size_t i = 0; i < 300; ++i) {
    Quad again = list[i * 7 % 14];
    again.texture = std::uint32_t(list.size());
    list.push_back(again);
  }
  std::vector<Quad> expected = list;
  std::stable_sort(expected.begin(), expected.end(), [](const Quad& a, const Quad& b) { return a.z < b.z; });
  sort_by_depth(list);
  ASSERT_EQ(list.size(), expected.size());
  // Tags are compared rather than depths, because two swapped quads of equal depth would look the
  // same by z.
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].texture, expected[i].texture) << i;
}

TEST_F(Scene, GizmosAreDrawnOnTopByLayerZeroCamerasOnly) {
  Entity map = camera();
  Camera2d gui;
  gui.order = 1;
  gui.layers = RenderLayers::layer(31);
  Entity gui_cam = camera(gui);
  auto& gizmos = world().resource_mut<Gizmos>();
  gizmos.rect_2d({16, -16}, {32, 32}, Color::srgb(1, 0.85f, 0.2f));
  gizmos.circle_2d({0, 0}, 10, Color::srgb(0.3f, 0.8f, 1, 0.9f));
  auto q = quads(map);
  // The rectangle gives one quad per edge and the circle 32 segments. The rectangle was added
  // first, so its edges are quads 0 to 3, which the area sum below relies on.
  EXPECT_EQ(q.size(), 4u + 32u);
  for (const Quad& g : q) EXPECT_GT(g.z, 1e30f);
  // The edges lie inside the rectangle and cover its border once: corners are not blended twice.
  float area = 0;
  for (int i = 0; i < 4; ++i)
    area += (q[i].corners[2].x - q[i].corners[0].x) * (q[i].corners[2].y - q[i].corners[0].y);
  // The border is one unit wide: 1024 - 900 = 124. Four full-length edges of 32 x 1 would overlap
  // at the corners and sum to 128.
  EXPECT_FLOAT_EQ(area, 32 * 32 - 30 * 30);
  EXPECT_TRUE(quads(gui_cam).empty());

  // Gizmos last one frame.
  app.update();
  EXPECT_TRUE(world().resource<Gizmos>().shapes().empty());
}

TEST_F(Scene, TextSpansJoinInChildOrderWithTheirColours) {
  Entity cam = camera();
  Text2d label;
  label.text = "<G> ";
  label.font_size = 22;
  label.color = Color::srgb(0.1f, 0.5f, 0.1f);
  label.anchor = Anchor::bottom_center();
  Entity e = world().spawn(label, Transform{});
  Entity name = world().spawn(TextSpan{"Ann", 22, Color::srgb(1, 0, 0)});
  world().add_child(e, name);
  auto q = quads(cam);
  ASSERT_EQ(q.size(), 6u);  // "<G>" and "Ann"; spaces have no picture
  EXPECT_EQ(q[0].color, label.color);
  EXPECT_EQ(q[5].color, (Color::srgb(1, 0, 0)));
  ASSERT_TRUE(world().get<TextLayoutInfo>(e));
  // A copy, because the layout pass rewrites the component when the span's text changes and the
  // old width is needed for comparison at the end.
  const TextLayoutInfo info = *world().get<TextLayoutInfo>(e);
  EXPECT_GT(info.size.x, 30);
  // Anchored bottom centre: the block stands on the origin, centred.
  float lowest = 1e9f, left = 1e9f, right = -1e9f;
  for (const Quad& g : q) {
    lowest = std::min(lowest, g.corners[0].y);
    left = std::min(left, g.corners[0].x);
    right = std::max(right, g.corners[2].x);
  }
  // The sum of the left and right edges is twice the distance of their middle from x = 0, so a
  // tolerance of 3 lets the visible glyphs sit up to 1.5 units off centre.
  EXPECT_GE(lowest, -0.01f);
  EXPECT_NEAR(left + right, 0, 3);

  // A new colour shows without a new layout; a changed span changes the layout.
  world().get_mut<TextSpan>(name)->color = Color::srgb(0, 0, 1);
  EXPECT_EQ(quads(cam)[5].color, (Color::srgb(0, 0, 1)));
  world().get_mut<TextSpan>(name)->text = "Annabel";
  // Called for its layout pass; the quads themselves are not needed.
  quads(cam);
  EXPECT_GT(world().get<TextLayoutInfo>(e)->size.x, info.size.x);
}

// Five letters give ten quads, the five shadows first, so quad 0 is the shadow of the glyph in
// quad 5. It is shifted 2 to the right and, as y points up, 2 down.
TEST_F(Scene, ShadowDrawsBehindEachGlyph) {
  Entity cam = camera();
  Text2d t;
  t.text = "Dodge";
  t.shadow = TextShadow{};
  world().spawn(t, Transform::from_xyz(0, 0, 4));
  auto q = quads(cam);
  ASSERT_EQ(q.size(), 10u);
  EXPECT_EQ(q[0].color, (Color::srgb(0, 0, 0, 0.75f)));
  EXPECT_FLOAT_EQ(q[0].corners[0].x - q[5].corners[0].x, 2);
  EXPECT_FLOAT_EQ(q[0].corners[0].y - q[5].corners[0].y, -2);
}

}  // namespace
}  // namespace engine
