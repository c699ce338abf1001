// The map editor's gate: who may edit the shown map, and when the editor opens and closes.

#include <gtest/gtest.h>

#include "client/session/session.hpp"
#include "client/session/session_testing.hpp"
#include "engine/input.hpp"

namespace client::session {
namespace {

using testing::Harness;
using testing::id_of;
using testing::package_of;
using testing::player_at;
using M = protocol::ServerMsg;
using game_core::ids::GroupId;
using Role = protocol::Role;

// Two answers are checked apart: allowed depends on the role, while lock_reason tells a mapper why
// this particular map can't be changed. A mapper on a map of group 2 may therefore have the editor
// open and still be locked. Players and moderators are not allowed in at all and get no reason.
TEST(SessionEditor, GateByRoleAndMapGroup) {
  const char* other_group = "You may not edit this map: its group isn't one of yours. Ask a developer.";
  const char* no_group = "Only developers and admins may edit maps in no group.";
  struct Case {
    Role role;
    std::optional<std::uint8_t> group;  // of the shown map; absent: no group
    bool allowed;
    const char* lock;
  } cases[] = {
      {Role::Mapper, 1, true, nullptr},       {Role::Mapper, 2, true, other_group},
      {Role::Mapper, std::nullopt, true, no_group}, {Role::Developer, 2, true, nullptr},
      {Role::Admin, std::nullopt, true, nullptr},   {Role::Player, 2, false, nullptr},
      {Role::Moderator, std::nullopt, false, nullptr},
  };
  for (const auto& c : cases) {
    Harness h(c.role);
    // With auto_open set, the editor opens as soon as it is allowed, so open can be compared with
    // allowed.
    h.editor().auto_open = true;
    auto package = package_of(1);
    // The batch below gives the player group 1 alone, so a map of group 1 is the mapper's own and
    // one of group 2 is not.
    if (c.group) package.map.group = id_of<GroupId>(*c.group);
    h.session().map_cache.remember(package);
    h.batch({M::MapGroups{{id_of<GroupId>(1)}}, M::EnteredGame{1},
             M::EnterMap{package.map.id, package.revision(), {player_at(1, 1, 1)}, {}, {}}});
    h.frame();  // the gate sees the state the batch left
    auto& e = h.editor();
    EXPECT_EQ(e.allowed, c.allowed) << int(c.role);
    EXPECT_EQ(e.open, c.allowed) << int(c.role);
    EXPECT_EQ(e.lock_reason, c.lock ? std::optional<std::string>(c.lock) : std::nullopt) << int(c.role);

    // Leaving the playing state closes the editor; a closed editor stays closed while allowed.
    if (c.allowed) {
      // auto_open is still set here, so this shows that it acts when editing becomes allowed and
      // not on each frame.
      e.open = false;
      h.frame();
      EXPECT_FALSE(h.editor().open);
      h.close("bye");
      h.frame();
      h.frame();
      EXPECT_FALSE(h.editor().allowed);
    }
  }
}

// Takes editing away and gives it back by changing the account's role, once for each auto_open
// setting. What counts is the change from not allowed to allowed: that alone may open the editor
// by itself.
TEST(SessionEditor, EditingRegainedOpensAClosedEditorOnlyWithAutoOpen) {
  for (bool auto_open : {false, true}) {
    SCOPED_TRACE(auto_open);
    Harness h(Role::Mapper);
    h.world().insert_resource(engine::Keyboard{});
    // One full key press. The key is released and the keyboard cleared after the frame, so the
    // next frame does not take it for another press and toggle the editor again.
    auto f1 = [&] {
      auto& keys = h.world().resource<engine::Keyboard>();
      keys.press(engine::Key::F1);
      h.frame();
      keys.release(engine::Key::F1);
      keys.clear();
    };
    h.editor().auto_open = auto_open;
    h.enter(1);
    h.frame();
    EXPECT_TRUE(h.editor().allowed);
    EXPECT_EQ(h.editor().open, auto_open);
    // Without auto_open the first F1 opens the editor. With it the editor is open already and F1
    // would close it, so the press is skipped.
    if (!auto_open) f1();
    EXPECT_TRUE(h.editor().open);
    f1();
    h.frame();
    EXPECT_FALSE(h.editor().open) << "closed by F1 stays closed while allowed";

    h.session().account.role = Role::Player;
    h.frame();
    EXPECT_FALSE(h.editor().allowed);
    f1();
    EXPECT_FALSE(h.editor().open) << "F1 does nothing while editing is not allowed";
    // The editor was closed before the role was lost, so if it is open now, auto_open opened it.
    h.session().account.role = Role::Mapper;
    h.frame();
    EXPECT_TRUE(h.editor().allowed);
    EXPECT_EQ(h.editor().open, auto_open);
  }
}

// The lock reason is worked out even before a map is shown, and a missing map counts as one
// without a group.
TEST(SessionEditor, MapperWithoutAShownMapIsLockedAsNoGroup) {
  Harness h(Role::Mapper);
  h.frame();
  EXPECT_EQ(h.editor().lock_reason, "Only developers and admins may edit maps in no group.");
  EXPECT_FALSE(h.editor().allowed);  // not playing
}

}  // namespace
}  // namespace client::session
