// Mouse and keyboard editing: the tile under the pointer, strokes, pick-up, fill, rectangle
// drags, and the undo and layer keys.

#include <algorithm>
#include <cmath>
#include <utility>

#include "editor_plugin/painting.hpp"
#include "editor_plugin/tools.hpp"
#include "engine/camera.hpp"
#include "engine/gizmos.hpp"
#include "engine/transform.hpp"
#include "engine/window_plugin.hpp"
#include "game_core/attribute.hpp"

namespace editor_plugin::tools {

using game_core::map_edit::MapEdit;

namespace {

constexpr engine::Color kHover = engine::Color::srgb(1.0f, 1.0f, 1.0f, 1.0f);

// World y grows upwards while tile rows are counted downwards from the map's top, so the row is
// negated here: tile (2, 1) has its centre at (80, -48). tile_at negates it again on the way back.
engine::Vec2 centre_of(TilePos t) { return {32.0f * t.x + 16.0f, -(32.0f * t.y + 16.0f)}; }

// A range test on the enumerators' values, so it holds only while the special brushes stand
// together in the enum, from Warp to Sign. A brush put between those two is treated as special
// here, and erase_edit would take attributes away for it.
bool special(Brush b) { return std::uint8_t(b) >= std::uint8_t(Brush::Warp) && std::uint8_t(b) <= std::uint8_t(Brush::Sign); }

void write_all(engine::MessageWriter<EditorEdit>& out, std::vector<MapEdit> edits) {
  for (auto& e : edits) out.write(EditorEdit{EditorEdit::Map{std::move(e)}});
}

// The edit of a right-button visit of a tile: what each brush takes away.
std::optional<MapEdit> erase_edit(const Editor& editor, const game_core::map::Map& map, TilePos t) {
  // Any attribute on the tile goes, whatever its kind; it need not match the chosen brush. A tile
  // with none gives no edit, so dragging over plain tiles adds nothing to the draft.
  if (special(editor.brush)) {
    if (!map.attribute_at(t.x, t.y)) return std::nullopt;
    return MapEdit::SetAttribute{t, std::nullopt};
  }
  if (editor.brush == Brush::Monsters) {
    // Only the first slot on this tile is removed in one visit. Where two slots share a tile, the
    // second takes another press.
    for (std::size_t i = 0; i < map.monster_slots.size(); ++i)
      if (map.monster_slots[i].tile == t) return MapEdit::RemoveMonsterSlot{i};
    return std::nullopt;
  }
  return painting::tile_change(map, editor.layer, editor.second_frames, t.x, t.y, std::nullopt);
}

}  // namespace

std::optional<TilePos> tile_at(std::optional<engine::Vec2> world, const game_core::map::Map& map) {
  // The map lies at x from 0 upwards and y from 0 downwards, so a point left of it or above it has
  // no tile. This test also keeps negative values out of the unsigned casts below.
  if (!world || world->x < 0 || world->y > 0) return std::nullopt;
  // Converting a float beyond the target's range to an integer is undefined, so the value is
  // capped before the cast. World (80, -48) gives column 2, row 1; a point far to the right gives
  // 65535, which the comparison with the map's width turns away.
  const auto column = std::min(std::floor(world->x / 32.0f), 65535.0f);
  const auto row = std::min(std::floor(-world->y / 32.0f), 65535.0f);
  const TilePos t{std::uint16_t(column), std::uint16_t(row)};
  if (t.x >= map.width || t.y >= map.height) return std::nullopt;
  return t;
}

void edit_with_mouse(engine::OptRes<engine::MouseButtons> buttons, engine::OptRes<engine::Keyboard> keys,
                     engine::OptRes<engine::PrimaryWindow> window, engine::OptRes<engine::Cursor> cursor,
                     MapCameras cameras, engine::Res<view::ShownMap> shown, engine::ResMut<Editor> editor_res,
                     engine::MessageWriter<EditorEdit> out, engine::OptResMut<engine::Gizmos> gizmos) {
  const auto camera = cameras.single();
  if (!window || !camera) return;
  Editor& editor = *editor_res;
  // Cleared ahead of the returns below, so the panel does not go on describing a tile the pointer
  // has left. It is set again only when no drag is running and the pointer is on a tile.
  editor.hovered.reset();
  if (!editor.open) {
    editor.drag.reset();
    return;
  }
  if (!shown->map) return;
  const game_core::map::Map& map = *shown->map;

  std::optional<engine::Vec2> world;
  if (cursor && cursor->position) {
    const auto& [cam, at] = *camera;
    world = engine::viewport_to_world_2d(cam, at, window->geometry(), *cursor->position);
  }
  const auto tile = tile_at(world, map);
  const auto held = [&](engine::MouseButton b) { return buttons && buttons->held(b); };
  const auto pressed = [&](engine::MouseButton b) { return buttons && buttons->just_pressed(b); };
  const bool left = held(engine::MouseButton::Left);
  const bool right = held(engine::MouseButton::Right);
  const bool went_down = pressed(engine::MouseButton::Left) || pressed(engine::MouseButton::Right);
  const auto outline = [&](engine::Vec2 c, engine::Vec2 size, engine::Color colour) {
    if (gizmos) gizmos->rect_2d(c, size, colour);
  };

  // A drag begun on another map would put its rectangle on tiles never dragged over.
  if (editor.drag && editor.drag->map != map.id) editor.drag.reset();

  // A running drag takes the whole frame: no hover outline and no brush work. While the pointer is
  // off the map the end stays at the last tile it reached, so letting go outside still finishes
  // the rectangle.
  if (editor.drag) {
    Drag& drag = *editor.drag;
    if (tile) drag.end = *tile;
    if (left || right) {
      const engine::Vec2 a = centre_of(drag.start), b = centre_of(drag.end);
      // The extra 32 makes both end tiles count. From (2, 1) to (4, 1) the centre is x = 112 and
      // the size is 96 by 32, three tiles wide; a drag in the opposite direction gives the same
      // box.
      outline({(a.x + b.x) / 2, (a.y + b.y) / 2},
              {std::abs(32.0f * (float(drag.end.x) - float(drag.start.x))) + 32.0f,
               std::abs(32.0f * (float(drag.end.y) - float(drag.start.y))) + 32.0f},
              kSpecialKinds[0].colour);
      return;
    }
    // Copied first, because `drag` refers into the optional that the next line empties.
    const Drag done = drag;
    editor.drag.reset();
    const painting::Value value = done.erase ? painting::Value{} : painting::Value{editor.selected_tile};
    write_all(out, painting::rectangle(map, editor.layer, editor.second_frames, done.start.x, done.start.y,
                                       done.end.x, done.end.y, value));
    return;
  }

  if (!tile) return;
  editor.hovered = tile;
  outline(centre_of(*tile), {32, 32}, kHover);
  if (editor.lock_reason) return;
  // With both buttons up the last tile is forgotten, so pressing again on the same tile counts as
  // a new visit.
  if (!left && !right) {
    editor.last_painted.reset();
    return;
  }
  if (went_down) {
    // Each press starts a new stroke number, and the tiles visited until the next press share it.
    ++editor.stroke;
    editor.last_painted.reset();
  }
  const bool alt = keys && keys->any_held({engine::Key::LeftAlt, engine::Key::RightAlt});
  if (alt) {
    // Holding Alt suspends painting altogether: only the frame of a left press picks up a picture,
    // and the rest of that press does nothing.
    if (!left || !went_down) return;
    if (const auto picture = painting::shown_value(map, editor.layer, editor.second_frames, tile->x, tile->y)) {
      editor.selected_tile = *picture;
      editor.scroll_palette = true;
      if (editor.brush != Brush::Paint && editor.brush != Brush::Fill && editor.brush != Brush::Rectangle)
        editor.brush = Brush::Paint;
    }
    return;
  }
  // A button held still would otherwise write the same edit every frame; each tile is handled once
  // until the pointer moves to another one.
  if (editor.last_painted == tile) return;
  const bool erase = right && !left;
  editor.last_painted = tile;
  switch (editor.brush) {
    case Brush::Rectangle:
      if (went_down) editor.drag = Drag{*tile, *tile, erase, map.id};
      return;
    case Brush::Fill:
      if (went_down)
        write_all(out, painting::fill(map, editor.layer, editor.second_frames, tile->x, tile->y,
                                      erase ? painting::Value{} : painting::Value{editor.selected_tile}));
      return;
    default: {
      auto edit = erase ? erase_edit(editor, map, *tile) : brush_edit(editor, map, tile->x, tile->y);
      if (edit) out.write(EditorEdit{EditorEdit::Map{std::move(*edit)}});
      return;
    }
  }
}

void undo_key(engine::OptRes<engine::Keyboard> keys, engine::Res<Editor> editor,
              engine::MessageWriter<DraftAction> actions) {
  using engine::Key;
  if (!keys || !editor->open) return;
  const bool ctrl = keys->any_held({Key::LeftCtrl, Key::RightCtrl, Key::LeftSuper, Key::RightSuper});
  const bool shift = keys->any_held({Key::LeftShift, Key::RightShift});
  if (!ctrl) return;
  // Shift+Z is tested before plain Z, since the plain test would also match it and Ctrl+Shift+Z
  // would undo.
  if (keys->just_pressed(Key::Y) || (shift && keys->just_pressed(Key::Z)))
    actions.write(DraftAction::Redo);
  else if (keys->just_pressed(Key::Z))
    actions.write(DraftAction::Undo);
}

bool making_chord(engine::OptRes<engine::Keyboard> keys, engine::OptRes<Editor> editor) {
  using engine::Key;
  return keys && editor && editor->open &&
         keys->any_held({Key::LeftCtrl, Key::RightCtrl, Key::LeftSuper, Key::RightSuper, Key::LeftAlt, Key::RightAlt});
}

void layer_keys(engine::OptRes<engine::Keyboard> keys, engine::ResMut<Editor> editor) {
  using engine::Key;
  if (!keys || !std::as_const(editor)->open) return;
  // Of several pressed in one frame the last wins; the keypad's digits do not count.
  if (keys->just_pressed(Key::Digit1)) editor->layer = Layer::Ground;
  if (keys->just_pressed(Key::Digit2)) editor->layer = Layer::Object;
  if (keys->just_pressed(Key::Digit3)) editor->layer = Layer::Fringe;
}

}  // namespace editor_plugin::tools
