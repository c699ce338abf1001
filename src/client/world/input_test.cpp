// The attack and interaction keys, and the world chain that runs the input systems.
#include <gtest/gtest.h>

#include "client/world/combat.hpp"
#include "client/world/ground.hpp"
#include "client/world/world_testing.hpp"
#include "editor_plugin/tools.hpp"
#include "engine/gui.hpp"

namespace client {
namespace {

using engine::Key;
using game_core::movement::Direction;
using protocol::ClientMsg;
using world_testing::WorldView;

const ClientMsg kAttack{ClientMsg::Attack{}};
const ClientMsg kInteract{ClientMsg::Interact{}};
const ClientMsg kTrade{ClientMsg::RequestTrade{}};

// Counts attacks alone, so that other messages sent in the same frames do not matter.
std::size_t attacks(const std::vector<ClientMsg>& sent) {
  return std::size_t(std::count(sent.begin(), sent.end(), kAttack));
}

TEST(AttackInput, HeldControlAttacksEvery105Seconds) {
  for (Key ctrl : {Key::LeftCtrl, Key::RightCtrl}) {
    // A new world for each key: the time of the last attack starts empty, so the first frame
    // attacks without a wait.
    WorldView w;
    w.figure(1, 1, true);
    w.press(ctrl);
    w.frame();  // elapsed 0
    EXPECT_EQ(w.sent(), std::vector<ClientMsg>{kAttack});
    w.frame(1.0);
    EXPECT_TRUE(w.sent().empty());
    w.frame(0.05);  // exactly 1.05 s after the first, compared in 32 bits
    EXPECT_EQ(w.sent(), std::vector<ClientMsg>{kAttack});
    w.frame(1.0);
    // 1.04 s after the second attack, which went out at 1.05 s; the wait runs from the last
    // attack, not from the press.
    w.frame(0.04);
    EXPECT_TRUE(w.sent().empty());
    w.frame(0.01);
    EXPECT_EQ(w.sent(), std::vector<ClientMsg>{kAttack});
    w.release(ctrl);
    // Longer than the wait, so only the release can keep the attack back.
    w.frame(2.0);
    EXPECT_TRUE(w.sent().empty());
  }
}

TEST(AttackInput, WalkingCaptureStunAndRebinding) {
  {
    WorldView w;
    const auto me = w.figure(1, 1, true);
    w.character(me).step_to(2, 1, false);  // walking
    w.press(Key::LeftCtrl);
    w.frame();
    EXPECT_EQ(attacks(w.sent()), 0u) << "walking";
    // At 4 tiles a second, 0.25 s completes the one-tile step.
    w.frame(0.25);  // the step ends in this frame's animation, after the attack key was read
    EXPECT_EQ(attacks(w.sent()), 0u);
    w.frame();
    EXPECT_EQ(attacks(w.sent()), 1u) << "standing again";
  }
  {
    WorldView w;
    w.figure(1, 1, true);
    protocol::RunningView stun;
    stun.kind = protocol::RunningKind{protocol::RunningKind::Stun{}};
    w.session().effects.push_back({stun, *w.now + std::chrono::seconds(5)});
    w.press(Key::LeftCtrl);
    w.frame();
    EXPECT_EQ(attacks(w.sent()), 1u) << "a stun leaves the judging to the server";
  }
  {
    WorldView w;
    w.figure(1, 1, true);
    w.bindings().waiting_for = keys::Action::Hotbar(3);
    w.press(Key::LeftCtrl);
    w.frame();
    EXPECT_EQ(attacks(w.sent()), 0u) << "a key rebind is being captured";
    w.bindings().waiting_for.reset();
    // The key has been held all along, and the blocked frame started no wait, so 0.1 s later the
    // attack goes out without a new press.
    w.frame(0.1);
    EXPECT_EQ(attacks(w.sent()), 1u);
  }
  {
    WorldView w;
    w.figure(1, 1, true);
    ASSERT_TRUE(w.bindings().bind(keys::Action::Attack, SDL_SCANCODE_F));
    w.press(Key::LeftCtrl);
    w.frame();
    EXPECT_EQ(attacks(w.sent()), 0u) << "Ctrl is no longer the attack key";
    w.press(Key::F);
    w.frame(0.1);
    EXPECT_EQ(attacks(w.sent()), 1u) << "the rebound key attacks";
  }
  {
    WorldView w;  // no figure of mine, then two
    w.press(Key::LeftCtrl);
    w.frame();
    // An attack needs exactly one figure that bears Me; with none or with two, nothing is sent.
    w.world().insert(w.figure(1, 1), characters::Me{});
    w.world().insert(w.figure(2, 1), characters::Me{});
    w.frame(0.1);
    EXPECT_EQ(attacks(w.sent()), 0u);
  }
}

TEST(InteractInput, PressesNotHoldsInteractThenTrade) {
  WorldView w;
  w.figure(1, 1, true);
  w.press(Key::Space);
  w.frame();
  EXPECT_EQ(w.sent(), std::vector<ClientMsg>{kInteract});
  w.frame(0.5);
  w.frame(0.5);
  EXPECT_TRUE(w.sent().empty()) << "held, not pressed again";
  w.release(Key::Space);
  // A frame with the key up comes before the next press, which then counts as a new one.
  w.frame(0.1);
  w.press(Key::Space);
  w.press(Key::T);
  w.frame(0.1);
  // The order comes from interact_input, which looks at Interact before Trade, not from the order
  // of the presses.
  EXPECT_EQ(w.sent(), (std::vector<ClientMsg>{kInteract, kTrade}));

  w.release(Key::Space);
  w.release(Key::T);
  w.frame(0.1);
  // Capturing for an action other than these two blocks both all the same.
  w.bindings().waiting_for = keys::Action::Guild;
  w.press(Key::Space);
  w.press(Key::T);
  w.frame(0.1);
  EXPECT_TRUE(w.sent().empty()) << "a key rebind is being captured";
}

// The open map editor's chords are its own: while Ctrl/Cmd or Alt is held with the editor open,
// neither the attack key nor the interaction keys send anything, whatever they are bound to.
TEST(AttackInput, TheOpenEditorsChordsNeitherAttackNorInteract) {
  struct Case {
    const char* what;
    bool editor_open;
    std::vector<Key> held;
    std::vector<ClientMsg> sent;
  };
  // Attack on F, interact on Z, trade on Y: the keys of the undo and redo chords.
  const Case cases[] = {
      {"the rebound keys alone", true, {Key::F, Key::Z, Key::Y}, {kAttack, kInteract, kTrade}},
      {"Ctrl+Z and Ctrl+Y", true, {Key::LeftCtrl, Key::F, Key::Z, Key::Y}, {}},
      {"right Ctrl", true, {Key::RightCtrl, Key::F, Key::Z}, {}},
      {"Cmd", true, {Key::LeftSuper, Key::F, Key::Z, Key::Y}, {}},
      {"Alt, as for a pick-up", true, {Key::LeftAlt, Key::F, Key::Z}, {}},
      {"Ctrl with the editor closed", false, {Key::LeftCtrl, Key::F, Key::Z, Key::Y}, {kAttack, kInteract, kTrade}},
  };
  for (const Case& c : cases) {
    WorldView w;
    w.figure(1, 1, true);
    ASSERT_TRUE(w.bindings().bind(keys::Action::Attack, SDL_SCANCODE_F));
    ASSERT_TRUE(w.bindings().bind(keys::Action::Interact, SDL_SCANCODE_Z));
    ASSERT_TRUE(w.bindings().bind(keys::Action::Trade, SDL_SCANCODE_Y));
    w.world().resource<editor_plugin::tools::Editor>().open = c.editor_open;
    for (Key k : c.held) w.press(k);
    w.frame();
    EXPECT_EQ(w.sent(), c.sent) << c.what;
  }
  // With the default Ctrl, the open editor never attacks; the key attacks again once it closes.
  WorldView w;
  w.figure(1, 1, true);
  auto& editor = w.world().resource<editor_plugin::tools::Editor>();
  editor.open = true;
  w.press(Key::LeftCtrl);
  w.frame();
  w.press(Key::Z);
  w.frame(0.1);
  w.release(Key::Z);
  w.frame(1.5);
  EXPECT_EQ(attacks(w.sent()), 0u);
  editor.open = false;
  w.frame(0.1);
  EXPECT_EQ(attacks(w.sent()), 1u);
}

// The chain: the input systems only while playing and while the GUI leaves the keyboard alone;
// a step predicted in a frame is animated in that frame.
TEST(WorldChain, InputOnlyWhilePlayingAndNotTyping) {
  // One key each for a step, an attack, an interaction and a trade request.
  const std::vector<Key> every_key = {Key::D, Key::LeftCtrl, Key::Space, Key::T};
  struct Case {
    const char* what;
    std::function<void(WorldView&)> setup;
    bool acts;
  };
  const Case cases[] = {
      {"playing", [](WorldView&) {}, true},
      {"choosing a character",
       [](WorldView& w) { w.session().account.state = account::AccountState::ChooseCharacter; }, false},
      {"disconnected", [](WorldView& w) { w.session().account.state = account::AccountState::Disconnected; },
       false},
      {"the GUI wants the keyboard",
       [](WorldView& w) { w.world().insert_resource(engine::gui::GuiWants{false, true}); }, false},
      {"the GUI wants only the pointer",
       [](WorldView& w) { w.world().insert_resource(engine::gui::GuiWants{true, false}); }, true},
  };
  for (const Case& c : cases) {
    WorldView w;
    w.show(10, 8);
    const auto me = w.figure(3, 3, true);
    c.setup(w);
    for (Key k : every_key) w.press(k);
    w.frame(0.1);
    const auto sent = w.sent();
    if (c.acts) {
      // The list also fixes the order of the systems: the step is predicted first, so the attack
      // key, read later in the same frame, finds the figure walking.
      EXPECT_EQ(sent, (std::vector<ClientMsg>{ClientMsg{ClientMsg::Step{Direction::Right, false}}, kInteract, kTrade}))
          << c.what;  // walking: no attack
    } else {
      EXPECT_TRUE(sent.empty()) << c.what;
      // D would have turned the figure right, so its old facing shows that no step was predicted
      // either.
      EXPECT_EQ(w.character(me).facing, Direction::Down) << c.what;
    }
  }
}

TEST(WorldChain, AStepIsAnimatedInTheFrameThatPredictsIt) {
  WorldView w;
  w.show(10, 8);
  const auto me = w.figure(3, 3, true);
  w.frame();
  w.press(Key::D);
  // 0.125 s at 4 tiles a second is half a tile.
  w.frame(0.125);
  EXPECT_EQ(w.character(me).progress, 0.5f);
  const auto& t = *w.world().get<engine::Transform>(me);
  EXPECT_EQ(t.translation.x, 112.0f + 16.0f);  // half-way from (3, 3) to (4, 3)
  // Rows count downwards while y grows upwards: the centre of row 3 is -(3 × 32 + 16) = -112, and
  // a step to the right leaves it alone.
  EXPECT_EQ(t.translation.y, -112.0f);
}

}  // namespace
}  // namespace client
