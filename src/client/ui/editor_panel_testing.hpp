#pragma once
// Test support for the map editor panel's tests: a developer in the game with the editor open,
// read back through the recording layer.

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <utility>

#include "client/session/session.hpp"
#include "client/ui/ui_testing.hpp"

namespace editor_plugin::tools::testing {

inline constexpr const char* kWindow = "map_editor";
inline constexpr ImU32 kRefusal = IM_COL32(235, 90, 80, 255);

using client::session::testing::id_of;

// A developer in the game on map 1 (4 x 4) with the editor open.
struct Panel : ::testing::Test {
  client::ui::testing::Screen screen{client::ui::testing::Options{.role = protocol::Role::Developer}};
  void SetUp() override {
    screen.play();
    editor().open = true;
    screen.frame();
  }
  Editor& editor() { return screen.harness.editor(); }
  game_core::map::Map& map() { return *screen.harness.shown().map; }
  const engine::gui::Recording& shown() { return screen.shown(); }
  bool has(std::string_view text) { return shown().has_text(text, kWindow); }
  const engine::gui::Shown* button(std::string_view label) { return shown().button(label, kWindow); }
  template <class T>
  void insert(T value) { screen.world().insert_resource(std::move(value)); }
};

}  // namespace editor_plugin::tools::testing
