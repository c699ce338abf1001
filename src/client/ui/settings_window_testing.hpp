#pragma once
// Test support for the map settings window's tests: a developer in the game with the editor and
// the settings window open, read back through the recording layer.

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "client/ui/ui_testing.hpp"
#include "editor_plugin/settings.hpp"
#include "game_core/map_edit.hpp"

namespace editor_plugin::settings::testing {

using client::ui::testing::Options;
using client::ui::testing::Screen;
using game_core::map_edit::MapEdit;

inline constexpr const char* kWindow = "map_settings";

using client::session::testing::id_of;

// A developer in the game on map 1 (4 x 4) with the editor and the settings window open.
struct MapSettingsWindow : ::testing::Test {
  Screen screen{Options{.role = protocol::Role::Developer}};
  void SetUp() override {
    screen.play();
    screen.harness.editor().open = true;
    map().max_players = 8;
    SettingsChoices choices;
    choices.maps = {{map().id, "Home"}, {id_of<game_core::ids::MapId>(7), "Cave##2"}};
    choices.max_width = 100;
    choices.max_height = 100;
    choices.max_players = 200;
    choices.may_make_maps = true;
    screen.world().insert_resource(std::move(choices));
    window().open = true;
    screen.frame(2);
  }
  game_core::map::Map& map() { return *screen.harness.shown().map; }
  SettingsWindow& window() { return screen.world().resource<SettingsWindow>(); }
  SettingsChoices& choices() { return screen.world().resource<SettingsChoices>(); }
  const engine::gui::Recording& shown() { return screen.shown(); }
  const engine::gui::Shown* combo(std::string_view name) {
    for (const auto* s : shown().all(engine::gui::Shown::Kind::Combo, kWindow))
      if (s->name == name) return s;
    return nullptr;
  }
  // Types `value` into the value drag `name` as a user does: Ctrl+click, type, Enter.
  void type_number(std::string_view name, std::string_view value) {
    const engine::gui::Shown* f = shown().field(name);
    ASSERT_TRUE(f) << name;
    screen.type_number(f->centre(), value);
  }
  std::vector<MapEdit> last_group() {
    const auto& steps = screen.harness.draft().steps;
    return steps.empty() ? std::vector<MapEdit>{} : std::vector<MapEdit>(steps.back().begin(), steps.back().end());
  }
};

}  // namespace editor_plugin::settings::testing
