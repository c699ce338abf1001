/*
 * Turns brush strokes, form edits and draft buttons into changes of the shown map, and registers
 * the editor's systems. Edits arrive as `EditorEdit` messages, are pushed onto the draft, and are
 * applied to the shown map only if the draft took them. Undo and redo work by replaying: the
 * draft's base map is copied, its remaining steps are applied again and the result is shown. Send
 * hands the batch on as `SendEdits` after checking that it fits one frame. The stale-draft check,
 * the edits and the draft actions run in that order, so that edits are not pushed onto another
 * map's draft.
 */
#include "editor_plugin/tools.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "editor_plugin/item_editor.hpp"
#include "editor_plugin/monster_editor.hpp"
#include "editor_plugin/painting.hpp"
#include "editor_plugin/settings.hpp"
#include "editor_plugin/shop_editor.hpp"
#include "engine/app.hpp"
#include "engine/camera.hpp"
#include "engine/gizmos.hpp"
#include "engine/gui.hpp"
#include "engine/transform.hpp"
#include "engine/window_plugin.hpp"
#include "game_core/attribute.hpp"
#include "protocol/client_msg.hpp"
#include "protocol/frame.hpp"

namespace editor_plugin::tools {

using game_core::attribute::AttributeKind;
using game_core::map_edit::MapEdit;

namespace {

// At 29 slots one more may be added; at 30 the brush yields no edit.
constexpr std::size_t kMaxMonsterSlots = 30;

// Indexed by the value of `Brush`, so the order must match the enumerators. A name missing at the
// end would leave an empty label rather than fail to compile.
constexpr std::string_view kLabels[kBrushes] = {
    "Paint", "Erase", "Fill", "Rectangle", "Block", "Unblock", "Warp", "Heal", "Trap",
    "Item", "Shop", "Bank", "Locked door", "Door", "Plate", "Sign", "Monsters",
};

}  // namespace

std::string_view label(Brush brush) {
  const auto i = std::size_t(brush);
  // A value past the last brush gives an empty label instead of reading beyond the table.
  return i < kBrushes ? kLabels[i] : std::string_view{};
}

void Editor::lock(std::optional<std::string> reason) {
  // Assigns only when the reason differs, so calling it again with the same one does nothing.
  if (lock_reason != reason) lock_reason = std::move(reason);
}

// --- brushes

std::optional<MapEdit> special_edit(const game_core::map::Map& map, std::uint16_t x, std::uint16_t y,
                                    AttributeKind kind) {
  // Painting over a tile that already holds the same attribute gives no edit, which keeps empty
  // steps out of the draft.
  if (const auto* held = map.attribute_at(x, y); held && held->kind == kind) return std::nullopt;
  return MapEdit::SetAttribute{{x, y}, std::move(kind)};
}

// Works out the edit one brush makes on one tile, without changing the map. An empty result means
// there is nothing to do: the tile is already so, or the brush still lacks a choice such as an
// item, shop or monster kind.
std::optional<MapEdit> brush_edit(const Editor& editor, const game_core::map::Map& map,
                                  std::uint16_t x, std::uint16_t y) {
  const bool wall = map.wall(x, y);
  const auto picture = map.tile(editor.layer, x, y);
  auto special = [&](AttributeKind kind) { return special_edit(map, x, y, std::move(kind)); };
  switch (editor.brush) {
    case Brush::Paint:
      return painting::tile_change(map, editor.layer, editor.second_frames, x, y, editor.selected_tile);
    case Brush::Erase:
      return painting::tile_change(map, editor.layer, editor.second_frames, x, y, std::nullopt);
    case Brush::Fill:
    // These two give no edit for a single tile here.
    case Brush::Rectangle:
      return std::nullopt;
    case Brush::Block:
      if (wall) return std::nullopt;
      // `SetTile` carries both picture and wall, so the present picture of the layer is passed
      // along and only the wall flag changes. Unblock does the same with false.
      return MapEdit::SetTile{editor.layer, {x, y}, picture, true};
    case Brush::Unblock:
      if (!wall) return std::nullopt;
      return MapEdit::SetTile{editor.layer, {x, y}, picture, false};
    case Brush::Warp:
      // Always an edit, even where the same warp lies.
      if (!editor.warp_map) return std::nullopt;
      return MapEdit::SetAttribute{{x, y}, AttributeKind::Warp{*editor.warp_map, editor.warp_arrival}};
    case Brush::Heal:
      return special(AttributeKind::Heal{editor.heal_vital, editor.heal_amount});
    case Brush::Trap:
      return special(AttributeKind::Trap{editor.trap_damage});
    case Brush::Item:
      if (!editor.item) return std::nullopt;
      return special(AttributeKind::Item{*editor.item, editor.item_count});
    case Brush::Shop:
      if (!editor.shop) return std::nullopt;
      return special(AttributeKind::Shop{*editor.shop});
    case Brush::Bank:
      return special(AttributeKind::Bank{});
    case Brush::LockedDoor:
      if (!editor.item) return std::nullopt;
      return special(AttributeKind::LockedDoor{*editor.item});
    case Brush::Door:
      return special(AttributeKind::Door{editor.selected_tile});
    case Brush::Plate:
      return special(AttributeKind::Plate{editor.plate_door});
    case Brush::Sign:
      // A text with a problem makes no edit, so an invalid sign never gets into the draft through
      // this brush.
      if (game_core::attribute::sign_text_problem(editor.sign_text)) return std::nullopt;
      return special(AttributeKind::Sign{editor.sign_text});
    case Brush::Monsters: {
      if (!editor.monster_kind || map.monster_slots.size() >= kMaxMonsterSlots) return std::nullopt;
      // A tile holds at most one monster slot, whatever its kind, so a second click on it adds
      // nothing.
      const TilePos here{x, y};
      if (std::any_of(map.monster_slots.begin(), map.monster_slots.end(),
                      [&](const auto& slot) { return slot.tile == here; }))
        return std::nullopt;
      return MapEdit::AddMonsterSlot{*editor.monster_kind, here};
    }
  }
  return std::nullopt;
}

// --- showing the draft

void redraw_draft(engine::Commands& commands, engine::Assets& assets, view::ShownMap& shown,
                  const draft::Draft& draft) {
  if (!draft.base) return;
  // Starts from a copy of the base and replays every step, oldest group first. With groups {A, B}
  // and {C} the map is the base with A, B and C applied; once C is undone, only A and B are. No
  // edit needs an inverse, and the base itself stays untouched.
  game_core::map::Map map = *draft.base;
  for (const auto& group : draft.steps)
    for (const auto& edit : group) edit.apply(map);
  if (!shown.tile_sheet) return;
  // Copied because the sheet belongs to `shown`, the very object whose `show` is then given a
  // sheet to take over.
  protocol::TileSheet sheet = *shown.tile_sheet;
  shown.show(commands, assets, std::move(map), std::move(sheet));
}

// Applies one edit to the shown map and redraws as little as the edit allows. Returns whether
// anything changed.
bool show_edit(engine::Commands& commands, view::ShownMap& shown, const MapEdit& edit) {
  if (const auto* set = edit.get_if<MapEdit::SetTile>())
    return shown.set_tile(commands, set->layer, set->pos.x, set->pos.y, set->tile, set->wall);
  if (!shown.map) return false;
  auto& map = *shown.map;
  if (const auto* second = edit.get_if<MapEdit::SetSecondFrame>()) {
    // The map is changed first, since `shown_tile` reads it to pick the picture for the current
    // animation phase and open doors. Without a drawn map the edit still counts as a change.
    if (!map.set_second_frame(second->layer, second->pos, second->tile)) return false;
    if (shown.drawn)
      shown.drawn->set_tile(commands, second->layer, second->pos.x, second->pos.y,
                            view::shown_tile(map, second->layer, second->pos.x, second->pos.y,
                                             shown.phase, shown.open_doors));
    return true;
  }
  // Special tiles, monster slots and settings need no drawing: the markers are drawn anew
  // every frame.
  const bool changed = edit.apply(map);
  // A resize changes the map's dimensions, so updating single tiles is not enough and the whole
  // map is redrawn.
  if (changed && edit.is<MapEdit::Resize>()) shown.redraw(commands);
  return changed;
}

// --- systems

void toggle(engine::OptRes<engine::Keyboard> keys, engine::ResMut<Editor> editor) {
  // `allowed` is read through `as_const`, so the editor is accessed mutably only when the key is
  // really pressed.
  if (std::as_const(editor)->allowed && keys && keys->just_pressed(engine::Key::F1))
    editor->open = !editor->open;
}

void show_layers(engine::Res<Editor> editor, engine::ResMut<view::ShownMap> shown,
                 engine::Commands& commands) {
  // Hidden layers apply only while the editor is open. Closing it falls back to default flags but
  // keeps the user's choice in `editor->hidden` for the next time.
  const view::LayerFlags flags = editor->open ? editor->hidden : view::LayerFlags{};
  // Compared first, so the layers are touched only when the flags differ and not on every run.
  if (flags != std::as_const(shown)->hidden) shown->hide_layers(commands, flags);
}

void end_stale_draft(engine::Res<view::ShownMap> shown, engine::ResMut<draft::Draft> draft) {
  const auto& base = std::as_const(draft)->base;
  // A draft's steps belong to its base map. If that map is no longer shown, or another one is, the
  // whole draft is dropped, including its undo steps.
  if (base && (!shown->map || shown->map->id != base->id)) *draft = draft::Draft{};
}

void draft_edits(engine::Commands& commands, engine::MessageReader<EditorEdit> edits,
                 engine::Res<Editor> editor, engine::ResMut<view::ShownMap> shown,
                 engine::ResMut<draft::Draft> draft, engine::Local<std::uint32_t> last_stroke) {
  for (const EditorEdit& message : edits.read()) {
    const MapEdit& edit = std::get<EditorEdit::Map>(message.value).edit;
    if (!std::as_const(shown)->map) continue;
    // Edits with the same stroke number share a group. If a form raises it from 4 to 5 and writes
    // two edits, the first opens a group and the second joins it. `last_stroke` moves on only
    // after an accepted push, so when the first edit of a stroke is refused, the next one still
    // opens the group.
    const bool new_group = editor->stroke != *last_stroke;
    // A refused push (in flight, or the draft is full) drops the edit without a word.
    if (!draft->push(*shown->map, edit, new_group)) continue;
    *last_stroke = editor->stroke;
    // Shown only after the push, which is given the map as it was before this edit. A refused edit
    // therefore never appears on screen.
    show_edit(commands, *shown, edit);
  }
}

void draft_actions(engine::Commands& commands, engine::ResMut<engine::Assets> assets,
                   engine::MessageReader<DraftAction> actions, engine::ResMut<view::ShownMap> shown,
                   engine::ResMut<draft::Draft> draft_res, engine::MessageWriter<SendEdits> sends) {
  draft::Draft& draft = *draft_res;
  for (DraftAction action : actions.read()) {
    switch (action) {
      case DraftAction::Send: {
        // Empty when the draft has nothing it can send, and then no message is written.
        auto batch = draft.send();
        if (!batch) break;
        // A batch over one frame would end the connection and lose the draft with the
        // reconnect: it stays here, unsent, until some of it is undone.
        protocol::ClientMsg message{protocol::ClientMsg::EditMap{std::move(*batch)}};
        const protocol::FrameFit fit = protocol::fits_one_frame(message);
        if (!fit.fits) {
          // `send` has already marked the batch as in flight. As it is not going out, the mark is
          // taken back; otherwise the draft would go on refusing new edits while waiting for an
          // answer.
          draft.in_flight.reset();
          draft.refusal = fmt::format(
              "they make a message of {} bytes, over the {}-byte limit; undo some of them first.",
              fit.payload_size, protocol::kFrameLimit);
          break;
        }
        // The batch was moved into the message to be measured, so it is moved out again here. The
        // pointer cannot be null, since the message was built as an `EditMap` just above.
        sends.write(SendEdits{std::move(message.get_if<protocol::ClientMsg::EditMap>()->edits)});
        break;
      }
      case DraftAction::Undo:
        // A map is rebuilt only if there was a step to undo; redo below works the same way.
        if (draft.undo()) redraw_draft(commands, *assets, *shown, draft);
        break;
      case DraftAction::Redo:
        if (draft.redo()) redraw_draft(commands, *assets, *shown, draft);
        break;
      case DraftAction::Discard:
        draft.discard();
        redraw_draft(commands, *assets, *shown, draft);
        break;
    }
  }
}

// --- the plugin

void EditorPlugin::build(engine::App& app) {
  Editor editor;
  // Only the variable's presence counts; its value is not read.
  editor.auto_open = std::getenv("TALVERI_EDITOR") != nullptr;
  editor.standalone = standalone;
  app.insert_resource(std::move(editor));

  // Systems such as `settings_window` and `draft_edits` take several of these as plain `Res` or
  // `ResMut`, so they must exist before the first run. Catalogues and choices are taken as
  // `OptRes` and are not created here.
  app.init_resource<view::ShownMap>()
      .init_resource<draft::Draft>()
      .init_resource<settings::SettingsWindow>()
      .init_resource<item_editor::ItemEditorWindow>()
      .init_resource<item_editor::ContentReply>()
      .init_resource<monster_editor::MonsterEditorWindow>()
      .init_resource<shop_editor::ShopEditorWindow>();

  app.add_message<item_editor::SaveContent>()
      .add_message<EditorEdit>()
      .add_message<DraftAction>()
      .add_message<SendEdits>()
      .add_message<settings::MakeMap>();

  // While a GUI widget is using the keyboard or the pointer, the matching editor input is held
  // back, so typing in a field does not also trigger editor keys and clicking a window does not
  // paint the map behind it.
  const auto keyboard_free = !engine::condition(engine::gui::wants_keyboard_input);
  const auto pointer_free = !engine::condition(engine::gui::wants_pointer_input);
  // Only the three draft systems are chained: a stale draft must be gone before edits are pushed,
  // and a Send or Undo in the same run then includes those edits.
  app.add_systems(engine::Update, engine::system(toggle).run_if(keyboard_free),
                  engine::system(undo_key).run_if(keyboard_free),
                  engine::system(layer_keys).run_if(keyboard_free), show_layers,
                  engine::system(edit_with_mouse).run_if(pointer_free),
                  engine::chain(end_stale_draft, draft_edits, draft_actions), draw_markers,
                  view::animate_tiles);

  // Chained so that the panel and the windows run one after another in a fixed order, each seeing
  // the state the ones before it left.
  app.add_systems(engine::GuiPass,
                  engine::chain(panel, settings::settings_window, item_editor::item_editor_window,
                                monster_editor::monster_editor_window,
                                shop_editor::shop_editor_window));
}

}  // namespace editor_plugin::tools
