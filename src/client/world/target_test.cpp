// Targeting by click, the target marker, and the sprites of items on the ground.
#include "client/world/target.hpp"

#include <gtest/gtest.h>

#include "client/world/ground.hpp"
#include "client/world/world_testing.hpp"
#include "engine/gui.hpp"
#include "engine/scene.hpp"

namespace client::target {
namespace {

using engine::Entity;
using protocol::ClientMsg;
using protocol::Who;
using world_testing::WorldView;

// A 40 × 30 map with me on tile (0, 0), so that the view shows world (0, 0) at the window's top
// left: tile (x, y) lies under window point (32x + 16, 32y + 16).
struct Targeting : ::testing::Test {
  // The client's own cameras are needed, since click_to_target gives up without a single
  // MapCamera.
  WorldView w{{.cameras = true}};
  // My figure is player 1, so the players that tests add with figure() get the ids 2, 3 and so on.
  Entity me = w.figure(0, 0, true);
  Targeting() {
    w.show(40, 30);
    w.frame();
    w.frame();  // the camera has followed me
    // Empties the list of sent messages, so that the first click returns just what it caused.
    w.sent();
  }
  // Adds a standing monster and lists it in the session, where figure_on looks for it;
  // WorldView::figure makes players only. Equal from and to keep it drawn on its tile.
  Entity monster(protocol::MonsterId id, std::uint16_t x, std::uint16_t y) {
    const Entity e = w.world().spawn(characters::Character{}, engine::Transform{});
    auto& c = w.character(e);
    c.x = x;
    c.y = y;
    c.from = c.to = characters::tile_centre(x, y);
    w.session().monsters[id] = e;
    return e;
  }
  // A left click at a window point (logical pixels); what went out.
  std::vector<ClientMsg> click(engine::Vec2 at) {
    // Press and release go into separate frames: the press counts as just pressed in the first,
    // and the release in the second lets the next click count as a new press.
    auto& input = w.world().resource_mut<engine::InputEvents>();
    input.cursor_moved(at);
    input.button(engine::MouseButton::Left, true);
    w.frame();
    w.world().resource_mut<engine::InputEvents>().button(engine::MouseButton::Left, false);
    w.frame();
    return w.sent();
  }
  // Comparing whole lists also checks that exactly one message went out.
  static std::vector<ClientMsg> set_target(std::optional<Who> who) { return {ClientMsg{ClientMsg::SetTarget{who}}}; }
};

TEST_F(Targeting, AClickOnAFiguresTileAsksForItOrClearsIt) {
  const Entity player = w.figure(5, 3);  // player 2
  monster(9, 5, 3);
  w.figure(7, 1);  // player 3
  EXPECT_EQ(click({5 * 32 + 16, 3 * 32 + 16}), set_target(Who::monster(9))) << "the monster before the player";
  EXPECT_FALSE(w.session().target) << "nothing changes until the server answers";
  // The test stands in for the server's answer here, since the click itself leaves the target
  // alone.
  w.session().target = Who::monster(9);
  // Window point (162, 126) is near a corner of the tile, which covers x 160 to 191 and y 96 to
  // 127, so the hit does not depend on the centre.
  EXPECT_EQ(click({5 * 32 + 2, 3 * 32 + 30}), set_target(std::nullopt)) << "the target again clears it";
  // Clicking a figure other than the target must ask for that one and not clear.
  EXPECT_EQ(click({7 * 32 + 16, 1 * 32 + 16}), set_target(Who::player(3))) << "another figure";
  EXPECT_EQ(w.session().target, Who::monster(9));
  w.world().despawn(player);
  w.session().players.erase(2);
}

TEST_F(Targeting, AWalkingFigureIsOnTheTileItWalksTo) {
  const Entity e = monster(4, 2, 2);
  // step_to sets the figure's tile to (3, 2) at once, while progress 0.25 says that it has walked
  // just a quarter of the way.
  w.character(e).step_to(3, 2, false);
  w.character(e).progress = 0.25f;
  EXPECT_EQ(click({2 * 32 + 16, 2 * 32 + 16}), std::vector<ClientMsg>{}) << "the tile it left";
  EXPECT_EQ(click({3 * 32 + 16, 2 * 32 + 16}), set_target(Who::monster(4)));
}

TEST_F(Targeting, ClicksThatNameNoFigure) {
  monster(1, 1, 1);
  struct Case {
    const char* what;
    engine::Vec2 at;
  };
  const Case cases[] = {
      {"an empty tile", {3 * 32 + 16, 5 * 32 + 16}},
      {"right of the view, over the window's panels", {600, 48}},
      {"the filler right of x = 800", {850, 48}},
      {"below the view", {48, 400}},
  };
  for (const Case& c : cases) EXPECT_EQ(click(c.at), std::vector<ClientMsg>{}) << c.what;

  // Only the left button, and only while neither the editor nor the GUI holds the pointer.
  auto& input = w.world().resource_mut<engine::InputEvents>();
  // Window point (48, 48) is the centre of the monster's tile, so if nothing is sent here, the
  // button is the reason.
  input.cursor_moved({48, 48});
  input.button(engine::MouseButton::Right, true);
  w.frame();
  EXPECT_TRUE(w.sent().empty()) << "the right button";
  // The same point is clicked three times from here on and one condition changes each time, which
  // ties each silence to that condition.
  w.world().resource_mut<editor_plugin::tools::Editor>().open = true;
  EXPECT_EQ(click({48, 48}), std::vector<ClientMsg>{}) << "the editor is open";
  w.world().resource_mut<editor_plugin::tools::Editor>().open = false;
  w.world().insert_resource(engine::gui::GuiWants{true, false});
  EXPECT_EQ(click({48, 48}), std::vector<ClientMsg>{}) << "the GUI wants the pointer";
  w.world().insert_resource(engine::gui::GuiWants{false, false});
  // With the editor closed and the GUI not asking for the pointer, the same click works again.
  EXPECT_EQ(click({48, 48}), set_target(Who::monster(1)));
}

TEST_F(Targeting, LeftOfANarrowMapIsNoTile) {
  // The map is 320 × 256 units. With margins of 96 on both sides and 64 above and below, it sits
  // in the middle of a 512 × 384 view.
  w.show(10, 8);  // centred: world x 0 lies at window x 96
  monster(1, 0, 0);
  w.frame();
  // Window x 90 is world x −6, which would round down to column −1, so it has to be refused before
  // it becomes an unsigned tile number.
  EXPECT_EQ(click({90, 160}), std::vector<ClientMsg>{}) << "left of the map";
  EXPECT_EQ(click({96 + 16, 64 + 16}), set_target(Who::monster(1)));
}

TEST_F(Targeting, AtScaleTwoTheSameLogicalPointPicksTheSameTile) {
  monster(1, 5, 3);
  // The cursor stays in logical pixels. Were it divided by the scale again, (176, 112) would
  // become (88, 56) and pick tile (2, 1).
  w.world().resource_mut<engine::PrimaryWindow>().scale_factor = 2;
  w.frame();
  EXPECT_EQ(click({5 * 32 + 16, 3 * 32 + 16}), set_target(Who::monster(1)));
}

TEST_F(Targeting, TheMarkerIsTwoGoldOutlinesOnTheTargetAsDrawn) {
  const Entity e = monster(3, 4, 4);
  auto& c = w.character(e);
  c.facing = game_core::movement::Direction::Up;
  // The lunge moves the drawn figure off its tile's centre, so a marker placed by tile would miss
  // the position compared below.
  c.lunge = 0.1f;  // the peak: 8 units up
  w.session().target = Who::monster(3);
  w.frame();
  // The lunge is animated in the same frame; the marker takes the figure where it is drawn.
  const characters::Vec2 at = w.character(e).position();
  const auto& shapes = w.world().resource<engine::Gizmos>().shapes();
  ASSERT_EQ(shapes.size(), 2u);
  const engine::Color gold = engine::Color::srgb(1.0f, 0.85f, 0.2f);
  const engine::Vec2 sizes[] = {{32, 32}, {30, 30}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(shapes[i].kind, engine::Gizmos::Shape::Kind::Rect);
    EXPECT_EQ(shapes[i].center, (engine::Vec2{at[0], at[1]}));
    EXPECT_EQ(shapes[i].size, sizes[i]);
    EXPECT_EQ(shapes[i].color, gold);
  }
  // Tile row 4 has its centre at y −144; world y grows upwards, so 8 units up is −136, the greater
  // number.
  EXPECT_GT(at[1], -(4 * 32 + 16)) << "pushed up by the lunge";

  // No monster 4 was added, so draw_marker finds no figure. The shapes of the frame before must be
  // gone as well for the list to be empty.
  w.session().target = Who::monster(4);
  w.frame();
  EXPECT_TRUE(w.world().resource<engine::Gizmos>().shapes().empty()) << "a target the session does not list";
}

TEST(GroundItems, AnItemSpriteOnItsTileAndPicturesPastTheSheet) {
  WorldView w({.sheets = true});
  w.frame();
  const Entity camera = w.world().spawn(engine::Camera2d{}, engine::Transform{});
  struct Case {
    std::uint16_t picture;
    std::size_t drawn;
  };
  // The items sheet has 7 × 87 = 609 cells: 608 is the last picture, 609 the first one past it.
  const Case cases[] = {{0, 1}, {608, 1}, {609, 0}, {65535, 0}};
  for (const Case& c : cases) {
    protocol::GroundItemInfo info;
    info.pos = {2, 3};
    info.item.picture = c.picture;
    // with_commands applies the queue before it returns, so the entity can be read at once.
    const Entity e = w.with_commands([&](engine::Commands& commands) { return ground::spawn(commands, w.sheets(), info); });
    EXPECT_EQ(*w.world().get<engine::Sprite>(e),
              engine::Sprite::from_atlas(w.sheets().items.image, w.sheets().items.layout, c.picture));
    // Tile (2, 3) has its centre at (2 × 32 + 16, −(3 × 32 + 16)) = (80, −112).
    EXPECT_EQ(*w.world().get<engine::Transform>(e), engine::Transform::from_xyz(80, -112, 1.9f));
    engine::propagate_transforms(w.world());
    std::vector<engine::Quad> quads;
    // The view spans x 0 to 640 and y −480 to 0, which includes the item; a count of zero
    // therefore comes from its cell and not from its place.
    engine::extract_view(w.world(), camera, engine::CameraView{0, 640, -480, 0, {}, {640, 480}}, quads);
    EXPECT_EQ(quads.size(), c.drawn) << c.picture;
    w.world().despawn(e);
  }
}

}  // namespace
}  // namespace client::target
