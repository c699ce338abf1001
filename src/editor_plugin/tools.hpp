#pragma once
// The map editor: its state, the brushes and the edits they make, the lists it chooses from,
// the messages it writes, the draft systems and the plugin that adds them all.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "editor_plugin/draft.hpp"
#include "editor_plugin/view.hpp"
#include "engine/assets.hpp"
#include "engine/commands.hpp"
#include "engine/input.hpp"
#include "engine/system.hpp"
#include "game_core/effect.hpp"
#include "game_core/ids.hpp"
#include "game_core/map_edit.hpp"
#include "game_core/tile_group.hpp"

namespace engine {
class App;
}

namespace editor_plugin::tools {

using game_core::map::Layer;
using game_core::map::TilePos;

// What a click or drag on the map does.
enum class Brush : std::uint8_t {
  Paint, Erase, Fill, Rectangle, Block, Unblock,
  Warp, Heal, Trap, Item, Shop, Bank, LockedDoor, Door, Plate, Sign,
  Monsters,
};
inline constexpr std::size_t kBrushes = 17;
// The label the panel shows: "Paint" … "Locked door" … "Monsters".
std::string_view label(Brush brush);

struct Drag {
  TilePos start;
  TilePos end;
  bool erase = false;
  bool operator==(const Drag&) const = default;
};

struct Editor {
  bool open = false;        // the panel and windows are drawn, mouse editing and markers work
  bool allowed = false;     // the session allows map editing
  bool auto_open = false;   // opens by itself whenever editing becomes allowed
  bool standalone = false;  // runs without a session, which then never gates it
  std::optional<std::string> lock_reason;  // why the shown map may not be edited
  Layer layer = Layer::Ground;
  bool second_frames = false;  // edits go to the layers' second pictures
  view::LayerFlags hidden{};   // layers hidden while the editor is open
  Brush brush = Brush::Paint;
  std::uint16_t selected_tile = 0;
  bool scroll_palette = false;  // one-shot: the palette scrolls to the selected tile
  std::optional<std::string> palette_group;  // absent: all tiles
  // The tile sheet image registered with the GUI for the palette, with its GUI texture id.
  std::optional<std::pair<engine::ImageHandle, void*>> sheet_texture;
  bool show_special_tiles = true;
  std::optional<game_core::ids::MapId> warp_map;
  TilePos warp_arrival;
  game_core::effect::Vital heal_vital = game_core::effect::Vital::HP;
  std::uint32_t heal_amount = 10;
  std::uint32_t trap_damage = 10;
  std::optional<game_core::ids::ItemId> item;  // also the key of the Locked door brush
  std::uint32_t item_count = 1;
  std::optional<game_core::ids::ShopId> shop;
  TilePos plate_door;
  std::string sign_text;
  std::optional<game_core::ids::NpcId> monster_kind;
  std::uint32_t stroke = 0;  // raised for every action that undoes as one step
  std::optional<TilePos> hovered;
  std::optional<TilePos> last_painted;
  std::optional<Drag> drag;

  // Replaces the lock reason unless it is the same.
  void lock(std::optional<std::string> reason);
};

// The choice resources, inserted by the online session from the server's editor lists.
struct MapChoices {
  std::vector<std::pair<game_core::ids::MapId, std::string>> maps;
};
struct PaletteGroups {
  std::vector<std::pair<std::string, std::vector<game_core::tile_group::TileGroup>>> groups;
};
struct NpcChoices {
  std::vector<std::tuple<game_core::ids::NpcId, std::string>> npcs;
};
struct ItemChoices {
  std::vector<std::tuple<game_core::ids::ItemId, std::string, bool>> items;  // bool: stacks
};
struct ShopChoices {
  std::vector<std::tuple<game_core::ids::ShopId, std::string>> shops;
};

// Every edit the editor's UI makes, for the draft.
struct EditorEdit {
  struct Map {
    game_core::map_edit::MapEdit edit;
  };
  std::variant<Map> value;
};

enum class DraftAction : std::uint8_t { Send = 0, Undo = 1, Redo = 2, Discard = 3 };

// The whole draft, sent at once.
struct SendEdits {
  std::vector<game_core::map_edit::MapEdit> edits;
};

// The edit the editor's brush makes on tile (x, y) of the map, if any.
std::optional<game_core::map_edit::MapEdit> brush_edit(const Editor& editor,
                                                       const game_core::map::Map& map,
                                                       std::uint16_t x, std::uint16_t y);
// Sets the special tile at (x, y) unless the tile holds that very one.
std::optional<game_core::map_edit::MapEdit> special_edit(const game_core::map::Map& map,
                                                         std::uint16_t x, std::uint16_t y,
                                                         game_core::attribute::AttributeKind kind);

// Shows the draft's base with every pending edit on top.
void redraw_draft(engine::Commands& commands, engine::Assets& assets, view::ShownMap& shown,
                  const draft::Draft& draft);
// Shows one edit on the shown map; whether the shown map changed.
bool show_edit(engine::Commands& commands, view::ShownMap& shown,
               const game_core::map_edit::MapEdit& edit);

// Systems.
void toggle(engine::OptRes<engine::Keyboard> keys, engine::ResMut<Editor> editor);
void show_layers(engine::Res<Editor> editor, engine::ResMut<view::ShownMap> shown,
                 engine::Commands& commands);
void end_stale_draft(engine::Res<view::ShownMap> shown, engine::ResMut<draft::Draft> draft);
void draft_edits(engine::Commands& commands, engine::MessageReader<EditorEdit> edits,
                 engine::Res<Editor> editor, engine::ResMut<view::ShownMap> shown,
                 engine::ResMut<draft::Draft> draft, engine::Local<std::uint32_t> last_stroke);
void draft_actions(engine::Commands& commands, engine::ResMut<engine::Assets> assets,
                   engine::MessageReader<DraftAction> actions, engine::ResMut<view::ShownMap> shown,
                   engine::ResMut<draft::Draft> draft, engine::MessageWriter<SendEdits> sends);
// Keyboard and mouse editing, the markers and the panel come with the editor's later parts.
void undo_key();
void layer_keys();
void edit_with_mouse();
void draw_markers();
void panel();

// Inserts the editor's state, creates its other resources, registers its messages and adds
// its update systems and its GUI chain.
struct EditorPlugin {
  bool standalone = false;
  void build(engine::App& app);
};

}  // namespace editor_plugin::tools
