// Walking my figure with the movement keys.
#include "client/world/characters.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "client/world/world_testing.hpp"

namespace client::characters {
namespace {

using game_core::map::TilePos;
using game_core::movement::Direction;
using protocol::ClientMsg;
using world_testing::standing_on;
using world_testing::WorldView;
using engine::Key;

// move_input: one frame with keys held from a known state. By default I stand on (3, 3) of a
// 10 × 8 map facing down; the case's set-up changes that.
TEST(MoveInput, OneFrameTable) {
  using Setup = std::function<void(WorldView&, engine::Entity me)>;
  const Setup none = [](WorldView&, engine::Entity) {};
  // The whole character is replaced by a freshly standing one, so only the facing survives; it is
  // read before the assignment overwrites it.
  auto at = [](std::uint16_t x, std::uint16_t y) {
    return [x, y](WorldView& w, engine::Entity me) {
      auto& c = w.character(me);
      c = standing_on(x, y, c.facing);
    };
  };
  auto facing = [](Direction d) { return [d](WorldView& w, engine::Entity me) { w.character(me).facing = d; }; };
  // Runs a and then b, so b sees what a changed and wins where both set the same thing. Both are
  // captured by value, because the result is stored in the case table after the arguments are
  // gone.
  auto then = [](Setup a, Setup b) { return [a, b](WorldView& w, engine::Entity me) { a(w, me); b(w, me); }; };
  // The result of index_of is dereferenced unchecked, so the tile must lie on the shown map: x
  // from 0 to 9 and y from 0 to 7 here.
  auto wall = [](std::uint16_t x, std::uint16_t y) {
    return [x, y](WorldView& w, engine::Entity) { w.shown().map->walls[*w.shown().map->index_of(x, y)] = true; };
  };
  // The attribute is fixed on (4, 3), the tile right of the starting place, so it only matters to
  // cases that press right from (3, 3).
  auto special = [](game_core::attribute::AttributeKind kind) {
    return [kind](WorldView& w, engine::Entity) { w.shown().map->attributes.push_back({{4, 3}, kind}); };
  };
  // The effect ends at the view's current time plus left. With 1 ms left it still holds the
  // figure; with 0 ms the end equals the current time, and that already counts as expired. Without
  // a_stun the view keeps its default kind, which must not stop walking.
  auto stun = [](std::chrono::milliseconds left, bool a_stun = true) {
    return [left, a_stun](WorldView& w, engine::Entity) {
      protocol::RunningView view;
      if (a_stun) view.kind = protocol::RunningKind{protocol::RunningKind::Stun{}};
      w.session().effects.push_back({view, *w.now + left});
    };
  };
  // Only the presence of a neighbour matters to these cases, so a default id is enough.
  auto neighbour_right = [](WorldView& w, engine::Entity) { w.shown().map->edges.right = game_core::ids::MapId{}; };
  // Column 9 is the last of the 10, so a step right from here leaves the map.
  const Setup at_right_edge = at(9, 3);
  const game_core::attribute::AttributeKind locked{game_core::attribute::AttributeKind::LockedDoor{}};
  const game_core::attribute::AttributeKind door{game_core::attribute::AttributeKind::Door{}};

  // What one frame must produce. The expected progress and edge crossing are not listed; the loop
  // below derives them from sent, predicted and tile.
  struct Case {
    const char* what;
    std::vector<Key> keys;
    Setup setup;
    std::vector<ClientMsg> sent;
    Direction facing;
    TilePos tile;
    // The whole queue after the frame, including steps the set-up put there. That is why the case
    // with a step pending at the edge expects {9, 3} although the frame adds nothing.
    std::vector<TilePos> predicted;
    // Compared only when the step moved the figure, so cases that turn or stay put can leave the
    // walking value.
    float speed = 4;
  };
  const ClientMsg up{ClientMsg::Step{Direction::Up, false}};
  const ClientMsg right{ClientMsg::Step{Direction::Right, false}};
  const ClientMsg turn_right{ClientMsg::Turn{Direction::Right}};
  // Where two directions are held, the first of up, down, left, right wins, whatever the order of
  // pressing: A then S walks down, and Left with Right walks left. Cases with a blocked way expect
  // a turn if the facing changes, and those where input is held back altogether expect the facing
  // to stay Down.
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
    // Both values are taken after the set-up and before the frame, so that a case which starts
    // with a pending crossing or a half-finished step can show that the frame left it alone.
    const auto crossing_before = w.session().edge_crossing;
    const float progress_before = w.character(me).progress;
    for (Key k : c.keys) w.press(k);
    w.frame();
    EXPECT_EQ(w.sent(), c.sent) << c.what;
    const Character& mine = w.character(me);
    EXPECT_EQ(mine.facing, c.facing) << c.what;
    EXPECT_EQ((TilePos{mine.x, mine.y}), c.tile) << c.what;
    // The session keeps the steps in a deque, so they are copied into a vector to compare with the
    // table.
    EXPECT_EQ(std::vector<TilePos>(w.session().predicted_steps.begin(), w.session().predicted_steps.end()),
              c.predicted)
        << c.what;
    // Null when nothing was sent or when the message is a turn; both mean that no step began.
    const auto* step = c.sent.empty() ? nullptr : c.sent[0].get_if<ClientMsg::Step>();
    // A step message alone does not prove movement. Pressing D on (3, 3) sends a step and predicts
    // (4, 3), which is also the new tile, so the figure moved. At (9, 3) with a neighbour the same
    // message goes out, but nothing is predicted and the tile stays, so it is a crossing.
    const bool moved = step && !c.predicted.empty() && c.predicted.back() == c.tile;
    EXPECT_EQ(mine.progress, moved ? 0.0f : progress_before) << c.what;  // the frame took no time
    if (moved) {
      EXPECT_EQ(mine.speed, c.speed) << c.what;
    }
    // A step that moves nothing is the edge crossing: set to its direction and run flag.
    const auto crossing = step && !moved ? std::optional(std::pair{step->direction, step->run}) : crossing_before;
    // Running over the edge must leave {Right, true}. After a turn, an ordinary step or no message
    // the value must be as before, so the pending {Up, false} survives while D is held.
    EXPECT_EQ(w.session().edge_crossing, crossing) << c.what;
  }
}

TEST(MoveInput, AWallTurnsOnceThenNothing) {
  WorldView w;
  // The index is looked up in the map that show() has just put up; the object before the brackets
  // is evaluated before the index inside them.
  w.show(10, 8).walls[*w.shown().map->index_of(3, 2)] = true;
  w.figure(3, 3, true);
  w.press(Key::W);
  w.frame();
  EXPECT_EQ(w.sent(), (std::vector<ClientMsg>{ClientMsg{ClientMsg::Turn{Direction::Up}}}));
  // The key is still held, but the figure now faces the wall, so there is no turn left to send.
  // Reading sent() above also emptied it, so the check below sees only these three frames.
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
  // At speed 4 a tile takes 0.25 s. The three timed frames add up to 0.125 + 0.0625 + 0.0625 =
  // 0.25, and all of these are exact in binary, so progress can be compared with exactly 1.0f.
  w.frame(0.125);
  w.frame(0.0625);  // still walking
  EXPECT_TRUE(w.sent().empty());
  w.frame(0.0625);  // the step ends in this frame's animation ...
  EXPECT_TRUE(w.sent().empty());
  EXPECT_EQ(w.character(me).progress, 1.0f);
  w.frame();  // ... and the next frame starts the next one
  EXPECT_EQ(w.sent(), std::vector<ClientMsg>{step});
  // No server message arrives in this test, so both predictions stay queued, oldest first.
  EXPECT_EQ(w.session().predicted_steps, (std::deque<TilePos>{{2, 1}, {3, 1}}));
  // The second step starts from the centre of the tile the first one reached, so the figure does
  // not jump between tiles.
  EXPECT_EQ(w.character(me).from, tile_centre(2, 1));
}

TEST(MoveInput, TheEdgeWaitsForThePredictionsConfirmation) {
  WorldView w;
  w.show(10, 8).edges.right = game_core::ids::MapId{};
  // One tile short of the edge: the first step is an ordinary predicted one to (9, 3), and only
  // the second would cross.
  const engine::Entity me = w.figure(8, 3, true, Direction::Right);
  w.press(Key::D);
  w.frame();
  EXPECT_EQ(w.sent(), (std::vector<ClientMsg>{ClientMsg{ClientMsg::Step{Direction::Right, false}}}));
  // 0.25 s at speed 4 finishes the step, so from here on only the unconfirmed prediction holds the
  // crossing back.
  w.frame(0.25);
  w.frame();  // standing at the edge, (9, 3) unconfirmed: already facing right, so nothing
  EXPECT_TRUE(w.sent().empty());
  EXPECT_FALSE(w.session().edge_crossing);

  // The server confirms (9, 3): the batch is applied first in the chain, so this frame crosses.
  w.net.deliver({network::NetEvent::Messages{{protocol::ServerMsg::PlayerMoved{1, {9, 3}, Direction::Right, false}}}});
  w.frame();
  EXPECT_EQ(w.sent(), (std::vector<ClientMsg>{ClientMsg{ClientMsg::Step{Direction::Right, false}}}));
  // The confirmation took (9, 3) off the queue, and a crossing adds no prediction of its own,
  // since its target lies on another map.
  EXPECT_TRUE(w.session().predicted_steps.empty());
  EXPECT_EQ(w.session().edge_crossing, (std::pair{Direction::Right, false}));
  EXPECT_EQ(w.character(me).x, 9);
  // Half a second is time enough for two walked tiles, so silence here comes from the pending
  // crossing and not from a step still under way.
  w.frame(0.5);
  EXPECT_TRUE(w.sent().empty());  // no walking until the server answers the crossing
}

}  // namespace
}  // namespace client::characters
