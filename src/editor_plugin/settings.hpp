#pragma once
// The map settings window: the shown map's properties as a form that joins the draft, and the
// "New map" section that asks for a new map at once.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/system.hpp"
#include "game_core/ids.hpp"
#include "game_core/map_edit.hpp"
#include "game_core/movement.hpp"

namespace engine::gui {
class GuiContexts;
}
namespace editor_plugin::view {
struct ShownMap;
}
namespace editor_plugin::tools {
struct Editor;
struct EditorEdit;
struct MapChoices;
}  // namespace editor_plugin::tools

namespace editor_plugin::settings {

struct SettingsChoices {
  std::vector<std::pair<game_core::ids::MapId, std::string>> maps;  // the maps I may edit
  std::uint16_t max_width = 0;
  std::uint16_t max_height = 0;
  std::uint16_t max_players = 0;
  bool may_make_maps = false;
};

struct MakeMap {
  std::string name;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

struct SettingsForm {
  game_core::map_edit::MapSettings working;  // the user's copy
  game_core::ids::MapId map;
  game_core::map_edit::MapSettings read;  // the map's settings as last read
};

struct TypedSize {
  game_core::ids::MapId map;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

struct SettingsWindow {
  std::string new_map_name;
  std::uint16_t new_map_width = 0;  // 0 until the section is first shown
  std::uint16_t new_map_height = 0;
  std::optional<SettingsForm> form;
  std::optional<TypedSize> size;
  bool open = false;

  // Forgets the form and the typed size; both are read from the map at the next frame.
  void reset() {
    form.reset();
    size.reset();
  }
};

// Brings the form up to date with the map's settings `now` of map `id`: it follows the map
// while the user has not changed it.
void follow(std::optional<SettingsForm>& form, const game_core::ids::MapId& id,
            const game_core::map_edit::MapSettings& now);

// One grid row editing a map's music name; blank text means no music.
void music_row(std::optional<std::string>& music);

// One combo box editing the edge in `direction`.
void edge_choice(game_core::movement::Direction direction, game_core::map::Edges& edges,
                 const game_core::ids::MapId& shown,
                 const std::vector<std::pair<game_core::ids::MapId, std::string>>& editable,
                 const tools::MapChoices* all);

engine::Outcome settings_window(engine::OptRes<engine::gui::GuiContexts> contexts,
                                engine::Res<view::ShownMap> shown, engine::OptRes<tools::MapChoices> maps,
                                engine::OptRes<SettingsChoices> choices, engine::ResMut<tools::Editor> editor,
                                engine::ResMut<SettingsWindow> window,
                                engine::MessageWriter<tools::EditorEdit> edits,
                                engine::MessageWriter<MakeMap> make);

}  // namespace editor_plugin::settings
