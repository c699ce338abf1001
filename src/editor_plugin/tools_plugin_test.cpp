// The editor plugin: its initial state and resources, TALVERI_EDITOR, F1 and hidden layers.

#include "editor_plugin/tools.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "editor_plugin/editor_testing.hpp"
#include "editor_plugin/item_editor.hpp"
#include "editor_plugin/monster_editor.hpp"
#include "editor_plugin/settings.hpp"
#include "editor_plugin/shop_editor.hpp"
#include "engine/gui.hpp"
#include "engine/transform.hpp"

namespace editor_plugin::tools {
namespace {

using testing::EditorApp;
using testing::map_of;

// Sets an environment variable for one scope, or unsets it for a null value, and puts the earlier
// state back at the end, so that one test's setting does not leak into the next.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // Copied into a string, because the pointer from getenv may stop being valid once setenv or
    // unsetenv changes the variable.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  // An empty old_ means the variable was not set before, which is restored by unsetting it rather
  // than by setting it to an empty text.
  ~ScopedVariable() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Kept as a pointer, so the name must outlive this object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(EditorPlugin, StartsWithTheInitialStateAndEmptyResources) {
  // Comes before the app, so that a variable set in the shell running the tests cannot turn
  // auto_open on.
  ScopedVariable unset("TALVERI_EDITOR", nullptr);
  EditorApp a(true);
  const Editor& e = a.editor();
  EXPECT_FALSE(e.open);
  EXPECT_FALSE(e.allowed);
  EXPECT_FALSE(e.auto_open);
  EXPECT_TRUE(e.standalone);
  EXPECT_FALSE(e.lock_reason);
  EXPECT_EQ(e.layer, Layer::Ground);
  EXPECT_EQ(e.brush, Brush::Paint);
  EXPECT_TRUE(e.show_special_tiles);
  EXPECT_EQ(e.heal_vital, game_core::effect::Vital::HP);
  EXPECT_EQ(e.heal_amount, 10u);
  EXPECT_EQ(e.trap_damage, 10u);
  EXPECT_EQ(e.item_count, 1u);
  EXPECT_EQ(e.stroke, 0u);
  EXPECT_EQ(e.hidden, view::LayerFlags{});
  EXPECT_FALSE(e.drag);
  auto& w = a.world();
  EXPECT_TRUE(w.has_resource<view::ShownMap>());
  EXPECT_TRUE(w.has_resource<draft::Draft>());
  EXPECT_TRUE(w.has_resource<settings::SettingsWindow>());
  EXPECT_TRUE(w.has_resource<item_editor::ItemEditorWindow>());
  EXPECT_TRUE(w.has_resource<item_editor::ContentReply>());
  EXPECT_TRUE(w.has_resource<monster_editor::MonsterEditorWindow>());
  EXPECT_TRUE(w.has_resource<shop_editor::ShopEditorWindow>());
  // The choice resources wait for the server's lists; the editor runs without them.
  EXPECT_FALSE(w.has_resource<MapChoices>());
  EXPECT_FALSE(w.has_resource<NpcChoices>());
  EXPECT_FALSE(w.has_resource<settings::SettingsChoices>());
  // Runs the systems once with the choice resources still absent; the check is that the frame
  // completes.
  a.frame();
}

// What counts is whether the variable is set, not what it holds; the null case unsets it.
TEST(EditorPlugin, TalveriEditorSetEvenEmptyOpensByItself) {
  struct Case {
    const char* value;
    bool auto_open;
  } cases[] = {{"", true}, {"1", true}, {nullptr, false}};
  for (const auto& c : cases) {
    // Declared before the app, since auto_open is checked right after construction, without
    // running a frame.
    ScopedVariable v("TALVERI_EDITOR", c.value);
    EditorApp a;
    EXPECT_EQ(a.editor().auto_open, c.auto_open) << (c.value ? c.value : "unset");
  }
}

// One app goes through all the steps, so each expectation builds on the state left by the one
// before.
TEST(EditorPlugin, F1TogglesOnlyWhileAllowedAndTheKeyboardIsFree) {
  EditorApp a;
  a.press(engine::Key::F1);
  EXPECT_FALSE(a.editor().open) << "not allowed";
  a.editor().allowed = true;
  // Another key while allowed, to show that it is F1 that toggles.
  a.press(engine::Key::F2);
  EXPECT_FALSE(a.editor().open);
  a.press(engine::Key::F1);
  EXPECT_TRUE(a.editor().open);
  a.world().resource<engine::gui::GuiWants>().keyboard = true;  // a text field has the keyboard
  a.press(engine::Key::F1);
  EXPECT_TRUE(a.editor().open);
  a.world().resource<engine::gui::GuiWants>().keyboard = false;
  a.press(engine::Key::F1);
  EXPECT_FALSE(a.editor().open);
  // A frame without a new press: if the earlier press were still seen, the editor would open again
  // here.
  a.frame();
  EXPECT_FALSE(a.editor().open) << "only the frame of the press counts";
}

TEST(EditorPlugin, HiddenLayersApplyOnlyWhileOpen) {
  EditorApp a;
  // The map has to be shown before vis is called, because vis looks up the layer entities in
  // shown().drawn.
  a.show(map_of(2, 2));
  auto vis = [&](Layer l) { return *a.world().get<engine::Visibility>(a.shown().drawn->layers[std::size_t(l)]); };
  // Set while the editor is closed, so the flag alone must not hide anything yet.
  a.editor().hidden[std::size_t(Layer::Object)] = true;
  a.frame();
  EXPECT_EQ(vis(Layer::Object), engine::Visibility::Inherited) << "closed";
  a.editor().open = true;
  a.frame();
  EXPECT_EQ(vis(Layer::Object), engine::Visibility::Hidden);
  EXPECT_EQ(vis(Layer::Ground), engine::Visibility::Inherited);
  a.editor().open = false;
  a.frame();
  EXPECT_EQ(vis(Layer::Object), engine::Visibility::Inherited);
  // The flag has not been touched since it was first set: closing shows the layer again but keeps
  // the choice, and opening applies it once more.
  a.editor().open = true;
  a.frame();
  EXPECT_EQ(vis(Layer::Object), engine::Visibility::Hidden);
}

}  // namespace
}  // namespace editor_plugin::tools
