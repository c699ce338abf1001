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
#include "engine/math.hpp"
#include "engine/query.hpp"
#include "engine/system.hpp"
#include "game_core/effect.hpp"
#include "game_core/ids.hpp"
#include "game_core/map_edit.hpp"
#include "game_core/tile_group.hpp"

namespace engine {
class App;
class Gizmos;
struct Camera2d;
struct GlobalTransform;
struct PrimaryWindow;
namespace gui {
class GuiContexts;
class GuiImages;
}  // namespace gui
}  // namespace engine
namespace editor_plugin::settings {
struct SettingsChoices;
struct SettingsWindow;
}  // namespace editor_plugin::settings
namespace editor_plugin::item_editor {
struct ItemCatalogue;
struct ItemEditorWindow;
}  // namespace editor_plugin::item_editor
namespace editor_plugin::monster_editor {
struct MonsterCatalogue;
struct MonsterEditorWindow;
}  // namespace editor_plugin::monster_editor
namespace editor_plugin::shop_editor {
struct ShopCatalogue;
struct ShopEditorWindow;
}  // namespace editor_plugin::shop_editor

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
  game_core::ids::MapId map;  // the map it began on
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
// --- mouse and keys

// The map tile under a world point: none left of or above the map, or at or beyond its size.
std::optional<TilePos> tile_at(std::optional<engine::Vec2> world, const game_core::map::Map& map);

using MapCameras =
    engine::Query<const engine::Camera2d, const engine::GlobalTransform, engine::With<view::MapCamera>>;
// Outlines the tile under the pointer and turns presses and drags into edits by the brush.
void edit_with_mouse(engine::OptRes<engine::MouseButtons> buttons, engine::OptRes<engine::Keyboard> keys,
                     engine::OptRes<engine::PrimaryWindow> window, engine::OptRes<engine::Cursor> cursor,
                     MapCameras cameras, engine::Res<view::ShownMap> shown, engine::ResMut<Editor> editor,
                     engine::MessageWriter<EditorEdit> edits, engine::OptResMut<engine::Gizmos> gizmos);
// Ctrl/Cmd+Z undoes; Ctrl/Cmd+Shift+Z and Ctrl/Cmd+Y redo.
void undo_key(engine::OptRes<engine::Keyboard> keys, engine::Res<Editor> editor,
              engine::MessageWriter<DraftAction> actions);
// 1, 2 and 3 of the main row choose the edited layer.
void layer_keys(engine::OptRes<engine::Keyboard> keys, engine::ResMut<Editor> editor);
// Whether a chord of the open editor is being made: Ctrl/Cmd (undo and redo) or Alt (picking
// up) is held. A run condition: the game's attack and interaction keys keep still meanwhile.
bool making_chord(engine::OptRes<engine::Keyboard> keys, engine::OptRes<Editor> editor);

// --- markers

// A special brush's label and marker colour, in the order the panel lists them.
struct SpecialKind {
  Brush brush;
  std::string_view label;
  engine::Color colour;
  std::string_view description;  // the legend's
};
inline constexpr std::size_t kSpecialKindCount = 10;
extern const SpecialKind kSpecialKinds[kSpecialKindCount];
// The entry of a special brush (Warp … Sign); null for the others.
const SpecialKind* special_kind(Brush brush);
// The marker colour of a special tile of this kind.
engine::Color special_colour(const game_core::attribute::AttributeKind& kind);

// One row of the legend: "{label} ({word})", a dot in the colour, and the description.
struct LegendRow {
  std::string_view word;
  std::string_view label;
  engine::Color colour;
  std::string_view description;
};
std::vector<LegendRow> legend_rows();
// The colour as opaque 8-bit sRGB.
std::uint32_t opaque_rgba(engine::Color colour);

// Draws the map edge, walls, special tiles and spawn tiles of the shown map while the editor is
// open.
void draw_markers(engine::Res<Editor> editor, engine::Res<view::ShownMap> shown,
                  engine::OptResMut<engine::Gizmos> gizmos);
// The legend of the markers, drawn into the current GUI region.
void marker_key();

// --- the panel

// The "Map editor" window; an error while there is no primary GUI context.
engine::Outcome panel(engine::OptRes<engine::gui::GuiContexts> contexts, engine::OptResMut<engine::gui::GuiImages> images,
                      engine::Res<view::ShownMap> shown, engine::OptRes<MapChoices> maps,
                      engine::OptRes<NpcChoices> npcs, engine::OptRes<ItemChoices> items,
                      engine::OptRes<ShopChoices> shops, engine::Res<draft::Draft> draft,
                      engine::OptRes<settings::SettingsChoices> settings_choices,
                      engine::OptRes<PaletteGroups> groups, engine::ResMut<settings::SettingsWindow> settings,
                      engine::OptRes<item_editor::ItemCatalogue> item_catalogue,
                      engine::ResMut<item_editor::ItemEditorWindow> item_window,
                      engine::OptRes<monster_editor::MonsterCatalogue> monster_catalogue,
                      engine::ResMut<monster_editor::MonsterEditorWindow> monster_window,
                      engine::OptRes<shop_editor::ShopCatalogue> shop_catalogue,
                      engine::ResMut<shop_editor::ShopEditorWindow> shop_window, engine::ResMut<Editor> editor,
                      engine::MessageWriter<EditorEdit> edits, engine::MessageWriter<DraftAction> actions);

// The rows of the panel, each drawn into the current window.
struct DraftView {
  std::size_t edits = 0;  // in all groups
  bool can_redo = false;
  bool sending = false;
  std::optional<std::string> refusal;
};
void draft_buttons(const DraftView& draft, engine::MessageWriter<DraftAction>& actions);
void layer_rows(Editor& editor);
// Whether MapEdit::clear_layer would give any edit.
bool anything_to_clear(const game_core::map::Map& map, Layer layer, bool second);
void clear_layer_button(Editor& editor, const game_core::map::Map& map, engine::MessageWriter<EditorEdit>& edits);
void brush_rows(Editor& editor, bool maps, bool items, bool shops, bool npcs);
// "{left} · {right} · Alt-click picks up a tile · 1–3 choose the layer".
std::string brush_line(const Editor& editor);
// What the panel says of the hovered tile.
std::string describe_tile(std::optional<TilePos> tile, const game_core::map::Map& map, const ItemChoices* items,
                          const ShopChoices* shops);

// --- the brush pickers

void warp_target(std::optional<game_core::ids::MapId>& map, TilePos& arrival, const MapChoices* maps);
void tile_effect(Brush brush, game_core::effect::Vital& vital, std::uint32_t& amount, std::uint32_t& damage);
void item_picker(std::optional<game_core::ids::ItemId>& item, std::uint32_t& count, const ItemChoices* items);
void key_picker(std::optional<game_core::ids::ItemId>& item, const ItemChoices* items);
void shop_picker(std::optional<game_core::ids::ShopId>& shop, const ShopChoices* shops);
// "The sign says:", the text field and the sign check line.
void sign_rows(std::string& text);
void monster_list(std::optional<game_core::ids::NpcId>& kind, std::uint32_t& stroke, const NpcChoices* npcs,
                  const game_core::map::Map& map, engine::MessageWriter<EditorEdit>& edits);

// --- the tile palette

// Texture coordinates of a picture's cell, from (u0, v0) to (u1, v1).
struct CellRect {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  bool operator==(const CellRect&) const = default;
};
CellRect cell_rect(const protocol::TileSheet& sheet, std::uint32_t picture);
// The palette's rows: all pictures of the sheet, or (group given) the group's picture list.
std::uint64_t palette_rows(const protocol::TileSheet& sheet, const std::vector<std::uint16_t>* group);
std::vector<std::uint16_t> palette_row(const protocol::TileSheet& sheet, const std::vector<std::uint16_t>* group,
                                       std::uint64_t row);
// The row that shows the picture; none when the group lacks it.
std::optional<std::uint64_t> palette_row_of(const protocol::TileSheet& sheet,
                                            const std::vector<std::uint16_t>* group, std::uint16_t picture);
// The scroll offset that brings a row of an area `height` high to its middle.
double palette_scroll(std::uint64_t row, float height);

void selected_tile(void* texture, CellRect rect, std::uint16_t tile, bool& scroll_palette);
// The chosen group's pictures, when one is chosen and listed.
std::optional<std::vector<std::uint16_t>> palette_group_choice(
    std::optional<std::string>& group, const std::vector<game_core::tile_group::TileGroup>* groups,
    const protocol::TileSheet& sheet);
void palette_grid(void* texture, const protocol::TileSheet& sheet, const std::vector<std::uint16_t>* group,
                  std::uint16_t& selected, Brush& brush, bool& scroll_palette);

// Inserts the editor's state, creates its other resources, registers its messages and adds
// its update systems and its GUI chain.
struct EditorPlugin {
  bool standalone = false;
  void build(engine::App& app);
};

}  // namespace editor_plugin::tools
