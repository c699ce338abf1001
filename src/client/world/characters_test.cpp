// The figure component, its animation and frames, and walking my figure with the movement keys.
#include "client/world/characters.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "client/world/world_testing.hpp"

namespace client::characters {
namespace {

using game_core::map::TilePos;
using game_core::movement::Direction;
using protocol::ClientMsg;
using world_testing::WorldView;
using engine::Key;

Character standing_on(std::uint16_t x, std::uint16_t y, Direction facing = Direction::Down) {
  Character c;
  c.x = x;
  c.y = y;
  c.from = c.to = tile_centre(x, y);
  c.facing = facing;
  return c;
}

TEST(Figure, StepsWalkOrJumpFromWhereTheFigureIs) {
  struct Case {
    const char* what;
    float progress_before;  // of a first step from (1, 1) to (2, 1), or none below 0
    std::uint16_t x, y;
    bool run;
    Vec2 from;
    float progress, speed;
  };
  const Case cases[] = {
      {"one tile walks", -1, 2, 1, false, {48, -48}, 0, 4},
      {"running", -1, 1, 2, true, {48, -48}, 0, 6},
      {"a diagonal (45.3) walks", -1, 2, 2, false, {48, -48}, 0, 4},
      {"two tiles jump", -1, 3, 1, false, {112, -48}, 1, 4},
      {"two tiles down jump", -1, 1, 3, true, {48, -112}, 1, 6},
      {"half-way on: from the point reached, 48 away, walks", 0.5f, 3, 1, false, {64, -48}, 0, 4},
      {"half-way back", 0.5f, 1, 1, false, {64, -48}, 0, 4},
      {"three quarters on, then back past the start: 56 away, jumps", 0.75f, 0, 1, false, {16, -48}, 1, 4},
      {"to the tile stood on: length 0, walks", -1, 1, 1, false, {48, -48}, 0, 4},
  };
  for (const Case& c : cases) {
    Character f = standing_on(1, 1);
    if (c.progress_before >= 0) {
      f.step_to(2, 1, false);
      f.progress = c.progress_before;
    }
    f.step_to(c.x, c.y, c.run);
    EXPECT_EQ(f.from, c.from) << c.what;
    EXPECT_EQ(f.to, tile_centre(c.x, c.y)) << c.what;
    EXPECT_EQ((TilePos{f.x, f.y}), (TilePos{c.x, c.y})) << c.what;
    EXPECT_EQ(f.progress, c.progress) << c.what;
    EXPECT_EQ(f.speed, c.speed) << c.what;
  }
}

TEST(Figure, TheLungeGoesOutAndBackTowardsTheFacing) {
  struct Case {
    Direction facing;
    Vec2 peak;  // the offset with 0.1 s left
  };
  const Case cases[] = {{Direction::Up, {0, 8}}, {Direction::Down, {0, -8}}, {Direction::Left, {-8, 0}},
                        {Direction::Right, {8, 0}}};
  for (const Case& c : cases) {
    Character f = standing_on(3, 2, c.facing);
    const Vec2 base = f.to;
    auto offset = [&](float lunge) {
      f.lunge = lunge;
      Vec2 at = f.position();
      return Vec2{at[0] - base[0], at[1] - base[1]};
    };
    const Vec2 start = offset(0.2f), peak = offset(0.1f), end = offset(0.0f);
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(start[i], 0, 1e-4) << int(c.facing);
      EXPECT_NEAR(peak[i], c.peak[i], 1e-4) << int(c.facing);
      EXPECT_EQ(end[i], 0) << int(c.facing);
    }
  }
}

TEST(Figure, AnimateAdvancesClampsAndGivesTheDepth) {
  WorldView w;
  const engine::Entity walker = w.figure(0, 0);
  w.character(walker).step_to(1, 0, false);
  w.character(walker).lunge = 0.2f;
  w.frame();
  w.frame(0.1);
  EXPECT_FLOAT_EQ(w.character(walker).progress, 0.4f);
  EXPECT_FLOAT_EQ(w.character(walker).lunge, 0.1f);
  w.frame(10);  // one long frame
  EXPECT_EQ(w.character(walker).progress, 1.0f);
  EXPECT_EQ(w.character(walker).lunge, 0.0f);

  // Depth: 2.0 - 0.5 × y / H with H the shown map's height × 32, or 1 without rows or map.
  struct Case {
    const char* what;
    std::optional<std::uint16_t> map_height;
    std::uint16_t row;
    float depth;
  };
  const Case cases[] = {
      {"row 0 of 8", 8, 0, 2.03125f},      {"row 7 of 8", 8, 7, 2.46875f},
      {"no map, row 0", std::nullopt, 0, 2.0f + 0.5f * 16},  {"no map, row 2", std::nullopt, 2, 2.0f + 0.5f * 80},
      {"a map of height 0", 0, 2, 2.0f + 0.5f * 80},
  };
  for (const Case& c : cases) {
    if (c.map_height)
      w.show(10, *c.map_height);
    else
      w.shown().map.reset();
    const engine::Entity e = w.figure(4, c.row);
    w.frame(0.016);
    const auto& t = *w.world().get<engine::Transform>(e);
    EXPECT_FLOAT_EQ(t.translation.z, c.depth) << c.what;
    EXPECT_EQ(t.translation.x, 144.0f) << c.what;
    EXPECT_EQ(t.translation.y, -(32.0f * c.row + 16)) << c.what;
    w.world().despawn(e);
  }
}

TEST(Figure, FramesFollowTheStepAndTheLunge) {
  WorldView w;
  struct Case {
    const char* what;
    std::uint16_t look;
    Direction facing;
    float progress, lunge;
    bool large;
    std::uint32_t cell;
  };
  const Case cases[] = {
      {"walking, first half", 5, Direction::Left, 0.49f, 0, false, 67},
      {"walking, at half", 5, Direction::Left, 0.5f, 0, false, 66},
      {"standing", 5, Direction::Left, 1, 0, false, 66},
      {"lunging", 5, Direction::Left, 1, 0.1f, false, 68},
      {"lunging mid-step", 5, Direction::Left, 0.2f, 0.05f, false, 68},
      {"large, standing", 3, Direction::Right, 1, 0, true, 45},
      {"look 65535 lunging: past the sheet, not wrapped", 65535, Direction::Right, 1, 0.1f, false, 786431},
      {"look 0 up standing", 0, Direction::Up, 1, 0, false, 0},
  };
  for (const Case& c : cases) {
    Character f = standing_on(1, 1, c.facing);
    f.look = c.look;
    f.progress = c.progress;
    f.lunge = c.lunge;
    EXPECT_EQ(frame_cell(f), c.cell) << c.what;
    const engine::Entity e = w.world().spawn(f, engine::Sprite::from_atlas({}, {}, 0));
    if (c.large) w.world().insert(e, Large{});
    w.frame();
    EXPECT_EQ(w.world().get<engine::Sprite>(e)->atlas->index, c.cell) << c.what;
    w.world().despawn(e);
  }

  // A step to the tile stood on takes 1 / speed seconds, frame 1 for its first half.
  const engine::Entity me = w.figure(2, 2);
  w.world().insert(me, engine::Sprite::from_atlas({}, {}, 0));
  w.character(me).step_to(2, 2, false);
  w.frame();
  EXPECT_EQ(w.world().get<engine::Sprite>(me)->atlas->index, 4u);  // look 0, Down, mid-step
  w.frame(0.0625);
  EXPECT_EQ(w.world().get<engine::Sprite>(me)->atlas->index, 4u);
  w.frame(0.0625);
  EXPECT_EQ(w.world().get<engine::Sprite>(me)->atlas->index, 3u);
  EXPECT_EQ(w.character(me).progress, 0.5f);
  w.frame(0.125);
  EXPECT_EQ(w.character(me).progress, 1.0f);
}

// move_input: one frame with keys held from a known state. By default I stand on (3, 3) of a
// 10 × 8 map facing down; the case's set-up changes that.
TEST(MoveInput, OneFrameTable) {
  using Setup = std::function<void(WorldView&, engine::Entity me)>;
  const Setup none = [](WorldView&, engine::Entity) {};
  auto at = [](std::uint16_t x, std::uint16_t y) {
    return [x, y](WorldView& w, engine::Entity me) {
      auto& c = w.character(me);
      c = standing_on(x, y, c.facing);
    };
  };
  auto facing = [](Direction d) { return [d](WorldView& w, engine::Entity me) { w.character(me).facing = d; }; };
  auto then = [](Setup a, Setup b) { return [a, b](WorldView& w, engine::Entity me) { a(w, me); b(w, me); }; };
  auto wall = [](std::uint16_t x, std::uint16_t y) {
    return [x, y](WorldView& w, engine::Entity) { w.shown().map->walls[*w.shown().map->index_of(x, y)] = true; };
  };
  auto special = [](game_core::attribute::AttributeKind kind) {
    return [kind](WorldView& w, engine::Entity) { w.shown().map->attributes.push_back({{4, 3}, kind}); };
  };
  auto stun = [](std::chrono::milliseconds left, bool a_stun = true) {
    return [left, a_stun](WorldView& w, engine::Entity) {
      protocol::RunningView view;
      if (a_stun) view.kind = protocol::RunningKind{protocol::RunningKind::Stun{}};
      w.session().effects.push_back({view, *w.now + left});
    };
  };
  auto neighbour_right = [](WorldView& w, engine::Entity) { w.shown().map->edges.right = game_core::ids::MapId{}; };
  const Setup at_right_edge = at(9, 3);
  const game_core::attribute::AttributeKind locked{game_core::attribute::AttributeKind::LockedDoor{}};
  const game_core::attribute::AttributeKind door{game_core::attribute::AttributeKind::Door{}};

  struct Case {
    const char* what;
    std::vector<Key> keys;
    Setup setup;
    std::vector<ClientMsg> sent;
    Direction facing;
    TilePos tile;
    std::vector<TilePos> predicted;
    float speed = 4;
  };
  const ClientMsg up{ClientMsg::Step{Direction::Up, false}};
  const ClientMsg right{ClientMsg::Step{Direction::Right, false}};
  const ClientMsg turn_right{ClientMsg::Turn{Direction::Right}};
  const std::vector<Case> cases = {
      {"W with D walks up", {Key::W, Key::D}, none, {up}, Direction::Up, {3, 2}, {{3, 2}}},
      {"S with A walks down", {Key::A, Key::S}, none, {ClientMsg{ClientMsg::Step{Direction::Down, false}}},
       Direction::Down, {3, 4}, {{3, 4}}},
      {"A walks left", {Key::A}, none, {ClientMsg{ClientMsg::Step{Direction::Left, false}}}, Direction::Left,
       {2, 3}, {{2, 3}}},
      {"Up arrow", {Key::Up, Key::Right}, none, {up}, Direction::Up, {3, 2}, {{3, 2}}},
      {"Down arrow", {Key::Down, Key::Left}, none, {ClientMsg{ClientMsg::Step{Direction::Down, false}}},
       Direction::Down, {3, 4}, {{3, 4}}},
      {"Left arrow", {Key::Left, Key::Right}, none, {ClientMsg{ClientMsg::Step{Direction::Left, false}}},
       Direction::Left, {2, 3}, {{2, 3}}},
      {"Right arrow", {Key::Right}, none, {right}, Direction::Right, {4, 3}, {{4, 3}}},
      {"left Shift runs", {Key::W, Key::LeftShift}, none, {ClientMsg{ClientMsg::Step{Direction::Up, true}}},
       Direction::Up, {3, 2}, {{3, 2}}, 6},
      {"right Shift runs", {Key::RightShift, Key::D}, none, {ClientMsg{ClientMsg::Step{Direction::Right, true}}},
       Direction::Right, {4, 3}, {{4, 3}}, 6},
      {"Shift alone does nothing", {Key::LeftShift}, none, {}, Direction::Down, {3, 3}, {}},
      {"into a wall turns", {Key::D}, wall(4, 3), {turn_right}, Direction::Right, {3, 3}, {}},
      {"into a wall already facing it: nothing", {Key::D}, then(wall(4, 3), facing(Direction::Right)), {},
       Direction::Right, {3, 3}, {}},
      {"no shown map: turns on screen, sends nothing",
       {Key::D}, [](WorldView& w, engine::Entity) { w.shown().map.reset(); }, {}, Direction::Right, {3, 3}, {}},
      {"an unexpired stun: not even a turn", {Key::D}, stun(std::chrono::milliseconds(1)), {}, Direction::Down,
       {3, 3}, {}},
      {"an expired stun walks", {Key::D}, stun(std::chrono::milliseconds(0)), {right}, Direction::Right, {4, 3},
       {{4, 3}}},
      {"another running effect walks", {Key::D}, stun(std::chrono::milliseconds(500), false), {right},
       Direction::Right, {4, 3}, {{4, 3}}},
      {"a pending edge crossing", {Key::D},
       [](WorldView& w, engine::Entity) { w.session().edge_crossing = {{Direction::Up, false}}; }, {},
       Direction::Down, {3, 3}, {}},
      {"held messages", {Key::D},
       [](WorldView& w, engine::Entity) { w.session().held_messages.push_back({}); }, {}, Direction::Down, {3, 3},
       {}},
      {"walking: no new step yet", {Key::D}, [](WorldView& w, engine::Entity me) { w.character(me).progress = 0.99f; },
       {}, Direction::Down, {3, 3}, {}},
      {"a figure on the tile blocks", {Key::D}, [](WorldView& w, engine::Entity) { w.figure(4, 3); }, {turn_right},
       Direction::Right, {3, 3}, {}},
      {"a figure walking onto the tile blocks", {Key::D},
       [](WorldView& w, engine::Entity) { w.character(w.figure(4, 2)).step_to(4, 3, false); }, {turn_right},
       Direction::Right, {3, 3}, {}},
      {"a figure leaving the tile does not", {Key::D},
       [](WorldView& w, engine::Entity) { w.character(w.figure(4, 3)).step_to(5, 3, false); }, {right},
       Direction::Right, {4, 3}, {{4, 3}}},
      {"a locked door blocks", {Key::D}, special(locked), {turn_right}, Direction::Right, {3, 3}, {}},
      {"an open locked door does not", {Key::D},
       then(special(locked), [](WorldView& w, engine::Entity) { w.session().open_doors = {{1, 1}, {4, 3}}; }),
       {right}, Direction::Right, {4, 3}, {{4, 3}}},
      {"a plain door never blocks", {Key::D}, special(door), {right}, Direction::Right, {4, 3}, {{4, 3}}},
      {"an edge with a neighbour: the crossing", {Key::D}, then(at_right_edge, neighbour_right), {right},
       Direction::Right, {9, 3}, {}},
      {"running over the edge", {Key::D, Key::LeftShift}, then(at_right_edge, neighbour_right),
       {ClientMsg{ClientMsg::Step{Direction::Right, true}}}, Direction::Right, {9, 3}, {}},
      {"an edge with a neighbour, a step pending: only a turn", {Key::D},
       then(then(at_right_edge, neighbour_right),
            [](WorldView& w, engine::Entity) { w.session().predicted_steps = {{9, 3}}; }),
       {turn_right}, Direction::Right, {9, 3}, {{9, 3}}},
      {"an edge without a neighbour: a wall", {Key::D}, at_right_edge, {turn_right}, Direction::Right, {9, 3}, {}},
      {"the neighbour is on another side", {Key::D},
       then(at_right_edge, [](WorldView& w, engine::Entity) { w.shown().map->edges.left = game_core::ids::MapId{}; }),
       {turn_right}, Direction::Right, {9, 3}, {}},
      {"no figure of mine", {Key::D}, [](WorldView& w, engine::Entity me) { w.world().remove<Me>(me); }, {},
       Direction::Down, {3, 3}, {}},
      {"two figures of mine", {Key::D},
       [](WorldView& w, engine::Entity) { w.world().insert(w.figure(6, 6), Me{}); }, {}, Direction::Down, {3, 3},
       {}},
  };
  for (const Case& c : cases) {
    WorldView w;
    w.show(10, 8);
    const engine::Entity me = w.figure(3, 3, true);
    c.setup(w, me);
    const auto crossing_before = w.session().edge_crossing;
    const float progress_before = w.character(me).progress;
    for (Key k : c.keys) w.press(k);
    w.frame();
    EXPECT_EQ(w.sent(), c.sent) << c.what;
    const Character& mine = w.character(me);
    EXPECT_EQ(mine.facing, c.facing) << c.what;
    EXPECT_EQ((TilePos{mine.x, mine.y}), c.tile) << c.what;
    EXPECT_EQ(std::vector<TilePos>(w.session().predicted_steps.begin(), w.session().predicted_steps.end()),
              c.predicted)
        << c.what;
    const auto* step = c.sent.empty() ? nullptr : c.sent[0].get_if<ClientMsg::Step>();
    const bool moved = step && !c.predicted.empty() && c.predicted.back() == c.tile;
    EXPECT_EQ(mine.progress, moved ? 0.0f : progress_before) << c.what;  // the frame took no time
    if (moved) {
      EXPECT_EQ(mine.speed, c.speed) << c.what;
    }
    // A step that moves nothing is the edge crossing: set to its direction and run flag.
    const auto crossing = step && !moved ? std::optional(std::pair{step->direction, step->run}) : crossing_before;
    EXPECT_EQ(w.session().edge_crossing, crossing) << c.what;
  }
}

TEST(MoveInput, AWallTurnsOnceThenNothing) {
  WorldView w;
  w.show(10, 8).walls[*w.shown().map->index_of(3, 2)] = true;
  w.figure(3, 3, true);
  w.press(Key::W);
  w.frame();
  EXPECT_EQ(w.sent(), (std::vector<ClientMsg>{ClientMsg{ClientMsg::Turn{Direction::Up}}}));
  for (int i = 0; i < 3; ++i) w.frame(0.1);
  EXPECT_TRUE(w.sent().empty());
}

TEST(MoveInput, AHeldKeyWalksTileAfterTile) {
  WorldView w;
  w.show(10, 8);
  const engine::Entity me = w.figure(1, 1, true);
  w.press(Key::D);
  const ClientMsg step{ClientMsg::Step{Direction::Right, false}};
  w.frame();
  EXPECT_EQ(w.sent(), std::vector<ClientMsg>{step});
  w.frame(0.125);
  w.frame(0.0625);  // still walking
  EXPECT_TRUE(w.sent().empty());
  w.frame(0.0625);  // the step ends in this frame's animation ...
  EXPECT_TRUE(w.sent().empty());
  EXPECT_EQ(w.character(me).progress, 1.0f);
  w.frame();  // ... and the next frame starts the next one
  EXPECT_EQ(w.sent(), std::vector<ClientMsg>{step});
  EXPECT_EQ(w.session().predicted_steps, (std::deque<TilePos>{{2, 1}, {3, 1}}));
  EXPECT_EQ(w.character(me).from, tile_centre(2, 1));
}

TEST(MoveInput, TheEdgeWaitsForThePredictionsConfirmation) {
  WorldView w;
  w.show(10, 8).edges.right = game_core::ids::MapId{};
  const engine::Entity me = w.figure(8, 3, true, Direction::Right);
  w.press(Key::D);
  w.frame();
  EXPECT_EQ(w.sent(), (std::vector<ClientMsg>{ClientMsg{ClientMsg::Step{Direction::Right, false}}}));
  w.frame(0.25);
  w.frame();  // standing at the edge, (9, 3) unconfirmed: already facing right, so nothing
  EXPECT_TRUE(w.sent().empty());
  EXPECT_FALSE(w.session().edge_crossing);

  // The server confirms (9, 3): the batch is applied first in the chain, so this frame crosses.
  w.net.deliver({network::NetEvent::Messages{{protocol::ServerMsg::PlayerMoved{1, {9, 3}, Direction::Right, false}}}});
  w.frame();
  EXPECT_EQ(w.sent(), (std::vector<ClientMsg>{ClientMsg{ClientMsg::Step{Direction::Right, false}}}));
  EXPECT_TRUE(w.session().predicted_steps.empty());
  EXPECT_EQ(w.session().edge_crossing, (std::pair{Direction::Right, false}));
  EXPECT_EQ(w.character(me).x, 9);
  w.frame(0.5);
  EXPECT_TRUE(w.sent().empty());  // no walking until the server answers the crossing
}

}  // namespace
}  // namespace client::characters
