// The "Map editor" window: lock, draft row, window toggles, layers, clear, brushes, brush line,
// the brush's pickers, the special-tile switch, the tile description, the map line and the
// palette.

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fmt/format.h>

#include "editor_plugin/item_editor.hpp"
#include "editor_plugin/monster_editor.hpp"
#include "editor_plugin/settings.hpp"
#include "editor_plugin/shop_editor.hpp"
#include "editor_plugin/tools.hpp"
#include "editor_plugin/tools_gui.hpp"
#include "engine/gui.hpp"
#include "game_core/attribute.hpp"

namespace editor_plugin::tools {

namespace gui = engine::gui;
using gui::Shown;
using gui_rows::choice;
using gui_rows::weak;

namespace {

// Used as both the smallest and the largest width of the window, so only its height can be changed
// by dragging.
constexpr float kWidth = 380;
constexpr ImU32 kRefusal = IM_COL32(235, 90, 80, 255);

std::string_view layer_name(Layer layer) {
  switch (layer) {
    case Layer::Ground: return "Ground";
    case Layer::Object: return "Object";
    case Layer::Fringe: return "Fringe";
  }
  return {};
}

// Gives the name of the first entry whose id matches. With no list, or an id the list lacks, it
// falls back to the id's short form, so describe_tile has something to print even without the
// choices.
template <class List, class Id>
std::string name_in(const List* list, const Id& id) {
  if (list)
    for (const auto& entry : *list)
      if (std::get<0>(entry) == id) return std::get<1>(entry);
  return id.short_form();
}

// The eye that hides and shows one layer.
void eye(Editor& editor, std::size_t i) {
  // Taken before the button is placed, because placing an item moves the cursor and the drawing
  // below is laid out from this corner.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The three eyes use the same "eye" id in one window; the layer's index keeps them apart, as
  // ImGui tells widgets apart by id.
  gui::SlotId slot{int(i)};
  const bool clicked = ImGui::InvisibleButton("eye", {18, 14});
  // Read once, before the click is applied at the end, so the drawing, the tooltip and the
  // recording agree within the frame. A click shows in the picture from the next frame on.
  const bool hidden = editor.hidden[i];
  const ImU32 c = hidden ? gui::look().weak_text : gui::look().strong_text;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 centre{at.x + 9, at.y + 7};
  ImVec2 points[32];
  // The outline is an ellipse of 32 points, 16 wide and 10 high, inside the 18 by 14 button. Point
  // 0 lies 8 to the right of the centre and point 8, a quarter turn on, 5 below it.
  for (int k = 0; k < 32; ++k) {
    const float a = float(k) * 6.2831853f / 32.0f;
    points[k] = {centre.x + 8 * std::cos(a), centre.y + 5 * std::sin(a)};
  }
  list->AddPolyline(points, 32, c, ImDrawFlags_Closed, 1.5f);
  if (hidden)
    list->AddLine({at.x, at.y + 14}, {at.x + 18, at.y}, c, 1.5f);
  else
    list->AddCircleFilled(centre, 2.5f, c);
  const std::string name(layer_name(Layer(i)));
  const std::string tip = hidden ? "Show the " + name + " layer" : "Hide the " + name + " layer while editing";
  if (auto* s = gui_rows::note(Shown::Kind::Button, "eye " + name, c, at, {at.x + 18, at.y + 14})) {
    s->tip = tip;
    s->selected = !hidden;
  }
  // Shapes put on the draw list are not items, so this still asks about the invisible button.
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tip.c_str());
  if (clicked) editor.hidden[i] = !editor.hidden[i];
}

// The combo of special brushes, names in bold in their marker colour.
void special_combo(Editor& editor, bool maps, bool items, bool shops) {
  // Null for a brush that is not a special one, such as Paint; the combo then shows its prompt in
  // the normal text colour and font.
  const SpecialKind* current = special_kind(editor.brush);
  ImFont* bold = gui::fonts().bold;
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Fetched before BeginCombo: while the combo is open the current window is its popup, and the
  // label drawn below would land in that window's list instead of the panel's.
  ImDrawList* list = ImGui::GetWindowDrawList();
  ImGui::SetNextItemWidth(140);
  gui::push_combo_fills("##special-brush");
  // The preview is left empty because BeginCombo would draw it in the current font and text
  // colour; the label is drawn over the box by hand afterwards.
  const bool open = ImGui::BeginCombo("##special-brush", "");
  gui::pop_combo_fills();
  const ImVec2 max{at.x + 140, at.y + ImGui::GetFrameHeight()};
  const std::string_view shown = current ? current->label : "Special tile…";
  const ImU32 colour = current ? opaque_rgba(current->colour) : ImGui::GetColorU32(ImGuiCol_Text);
  ImFont* font = current && bold ? bold : ImGui::GetFont();
  list->AddText(font, ImGui::GetFontSize(), {at.x + style.FramePadding.x, at.y + style.FramePadding.y}, colour,
                shown.data(), shown.data() + shown.size());
  // A brush is offered only when the list its picker needs is there: maps for Warp, items for Item
  // and LockedDoor, shops for Shop. The recording and the popup both ask this, so they name the
  // same entries.
  auto offered = [&](const SpecialKind& k) {
    return (k.brush != Brush::Warp || maps) && ((k.brush != Brush::Item && k.brush != Brush::LockedDoor) || items) &&
           (k.brush != Brush::Shop || shops);
  };
  // The choices are noted with the combo, before the entries' own notes can move it.
  if (Shown* record = gui_rows::note(Shown::Kind::Combo, shown, colour, at, max)) {
    record->name = "special-brush";
    for (const SpecialKind& k : kSpecialKinds)
      if (offered(k)) record->entries.emplace_back(k.label);
  }
  // EndCombo may be called only when BeginCombo returned true, so a closed combo has to leave
  // here.
  if (!open) return;
  for (std::size_t i = 0; i < kSpecialKindCount; ++i) {
    const SpecialKind& k = kSpecialKinds[i];
    if (!offered(k)) continue;
    // The index in the full table serves as the id, so an entry keeps its id when others before it
    // are not offered.
    gui::SlotId slot{int(i)};
    // Saved before the selectable moves the cursor. The selectable has no visible label of its
    // own, and the coloured name is drawn on top of it from this point.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    if (ImGui::Selectable("##entry", editor.brush == k.brush)) editor.brush = k.brush;
    ImGui::GetWindowDrawList()->AddText(bold ? bold : ImGui::GetFont(), ImGui::GetFontSize(), p,
                                        opaque_rgba(k.colour), k.label.data(), k.label.data() + k.label.size());
    gui_rows::note(Shown::Kind::Entry, k.label, opaque_rgba(k.colour), ImGui::GetItemRectMin(),
                   ImGui::GetItemRectMax());
  }
  ImGui::EndCombo();
}

}  // namespace

// --- rows

void draft_buttons(const DraftView& draft, engine::MessageWriter<DraftAction>& actions) {
  const std::size_t n = draft.edits;
  // Send, Undo and Discard need waiting edits and no send under way. Redo has its own condition,
  // because after everything has been undone the count is 0 and there can still be something to
  // redo.
  const bool some = n > 0 && !draft.sending;
  if (gui::button(fmt::format("Send {} change{}", n, n == 1 ? "" : "s"), {.enabled = some, .tip = {}}))
    actions.write(DraftAction::Send);
  ImGui::SameLine();
  if (gui::button("Undo", {.enabled = some, .tip = "Ctrl+Z"})) actions.write(DraftAction::Undo);
  ImGui::SameLine();
  if (gui::button("Redo", {.enabled = draft.can_redo && !draft.sending, .tip = "Ctrl+Shift+Z or Ctrl+Y"}))
    actions.write(DraftAction::Redo);
  ImGui::SameLine();
  if (gui::button("Discard all", {.enabled = some, .tip = {}})) actions.write(DraftAction::Discard);

  // The order decides which message wins: a send under way hides an earlier refusal, and a refusal
  // hides the general hints.
  if (draft.sending)
    weak("Sending…");
  else if (draft.refusal)
    gui::text("Not sent: " + *draft.refusal, {.colour = kRefusal, .wrap = true});
  else if (n == 0)
    weak("Edits wait here until you send them, all at once.");
  else
    weak("Only you see these until you send them. Leaving the map throws them away.");
}

void layer_rows(Editor& editor) {
  gui::text("Layer");
  for (std::size_t i = 0; i < 3; ++i) {
    // The loop index is the layer's enumerator value, the slot in `hidden`, and one less than the
    // key that chooses it, so the enum's order, the eyes and layer_keys have to stay in step.
    const Layer layer = Layer(i);
    const std::string name(layer_name(layer));
    ImGui::SameLine();
    if (choice(fmt::format("{} {}", i + 1, name), editor.layer == layer,
               fmt::format("Key {}: edit the {} layer.", i + 1, name)))
      editor.layer = layer;
    // No spacing on either side of the eye, so it sits right against its layer's button; the empty
    // item after it adds a gap of 4 before the next pair.
    ImGui::SameLine(0, 0);
    eye(editor, i);
    ImGui::SameLine(0, 0);
    ImGui::Dummy({4, 0});
  }
  gui::text("Frame");
  ImGui::SameLine();
  if (choice("Frame 1", !editor.second_frames, "The layer's own pictures.")) editor.second_frames = false;
  ImGui::SameLine();
  if (choice("Frame 2", editor.second_frames,
             "The layer's second pictures (animation): a tile with one swaps between its two pictures four "
             "times a second."))
    editor.second_frames = true;
}

// Stops at the first picture found, so a filled layer answers at once. An empty one is walked to
// its end, 65025 cells on a 255 by 255 map.
bool anything_to_clear(const game_core::map::Map& map, Layer layer, bool second) {
  if (map.width == 0 || map.height == 0) return false;
  // Second frames are kept as one list for all layers, so both the layer and the position are
  // checked; an entry lying outside the map does not enable the button.
  if (second)
    return std::any_of(map.second_frames.begin(), map.second_frames.end(),
                       [&](const auto& f) { return f.layer == layer && map.contains(f.pos); });
  const auto& cells = map.cells(layer);
  // The smaller of the two counts keeps the walk inside the stored cells and inside the map when
  // their sizes differ.
  const std::size_t n = std::min(cells.size(), map.cell_count());
  return std::any_of(cells.begin(), cells.begin() + std::ptrdiff_t(n), [](const auto& c) { return c.has_value(); });
}

void clear_layer_button(Editor& editor, const game_core::map::Map& map, engine::MessageWriter<EditorEdit>& edits) {
  const std::string label = fmt::format("Clear {} {}", layer_name(editor.layer),
                                        editor.second_frames ? "second frames" : "tiles");
  // Whether there is anything to clear is asked every frame; the list only on the click (a whole
  // layer's list costs more than the rest of the panel).
  if (!gui::button(label, {.enabled = anything_to_clear(map, editor.layer, editor.second_frames), .tip = {}})) return;
  ++editor.stroke;  // the whole clear is one undo step
  for (auto& e : game_core::map_edit::MapEdit::clear_layer(map, editor.layer, editor.second_frames))
    edits.write(EditorEdit{EditorEdit::Map{std::move(e)}});
}

void brush_rows(Editor& editor, bool maps, bool items, bool shops, bool npcs) {
  struct Tool {
    Brush brush;
    std::string_view tip;
  };
  static constexpr Tool kTools[] = {
      {Brush::Paint, "Put the palette's tile on each tile you drag over."},
      {Brush::Erase, "Empty each tile you drag over."},
      {Brush::Fill, "Paint the clicked tile and every joined tile showing the same picture."},
      {Brush::Rectangle, "Press on one corner, let go on the other: every tile between is painted."},
      {Brush::Block, "Make tiles walls: nobody may walk there."},
      {Brush::Unblock, "Make tiles walkable."},
  };
  gui::text("Tiles");
  for (const Tool& t : kTools) {
    const std::string_view name = label(t.brush);
    // Asked before the button is drawn, as it decides whether the button joins the line of the
    // item before it; hence the width is worked out from the label.
    gui_rows::same_line_if_fits(gui_rows::button_width(name));
    if (choice(name, editor.brush == t.brush, t.tip)) editor.brush = t.brush;
  }
  special_combo(editor, maps, items, shops);
  // The Monsters brush is offered only when the NPC choices are there, in the same way as the
  // special brushes that depend on a list.
  if (npcs) {
    ImGui::SameLine();
    if (choice("Monsters", editor.brush == Brush::Monsters)) editor.brush = Brush::Monsters;
  }
}

std::string brush_line(const Editor& editor) {
  const std::string on = fmt::format("on {}, {}", layer_name(editor.layer), editor.second_frames ? "frame 2" : "frame 1");
  const unsigned tile = editor.selected_tile;
  std::string left;
  std::string_view right = "right-click erases";
  switch (editor.brush) {
    case Brush::Paint: left = fmt::format("Painting tile {} {}", tile, on); break;
    case Brush::Erase: left = fmt::format("Erasing {}", on); break;
    case Brush::Fill: left = fmt::format("Filling with tile {} {}", tile, on); break;
    case Brush::Rectangle: left = fmt::format("Rectangles of tile {} {}", tile, on); break;
    case Brush::Block: left = "Making walls"; break;
    case Brush::Unblock: left = "Taking walls away"; break;
    case Brush::Monsters:
      left = "Placing monsters' spawn tiles";
      right = "right-click removes a spawn tile";
      break;
    default:
      // Every brush without a case of its own must be in the table of special kinds, because the
      // result of special_kind is used without a null test. A new brush that is not a special tile
      // needs its own case above.
      left = fmt::format("Putting {} tiles", special_kind(editor.brush)->label);
      right = "right-click removes a special tile";
      break;
  }
  return fmt::format("{} · {} · Alt-click picks up a tile · 1–3 choose the layer", left, right);
}

std::string describe_tile(std::optional<TilePos> tile, const game_core::map::Map& map, const ItemChoices* items,
                          const ShopChoices* shops) {
  using K = game_core::attribute::AttributeKind;
  if (!tile) return "Point at a tile to see it here";
  const unsigned x = tile->x, y = tile->y;
  const auto* attribute = map.attribute_at(tile->x, tile->y);
  if (!attribute) return fmt::format("({}, {})", x, y);
  const K& kind = attribute->kind;
  // Missing choices become null lists, for which name_in prints the id instead of a name.
  const auto* item_list = items ? &items->items : nullptr;
  const auto* shop_list = shops ? &shops->shops : nullptr;
  if (const auto* w = kind.get_if<K::Warp>())
    return fmt::format("({}, {}): warp to {} ({}, {})", x, y, w->map.to_string(), w->arrival.x, w->arrival.y);
  if (const auto* h = kind.get_if<K::Heal>())
    return fmt::format("({}, {}): heals {} {}", x, y, h->amount, h->vital == game_core::effect::Vital::HP ? "HP" : "MP");
  if (const auto* t = kind.get_if<K::Trap>()) return fmt::format("({}, {}): trap, {} HP", x, y, t->damage);
  if (const auto* i = kind.get_if<K::Item>())
    return fmt::format("({}, {}): {} × {} on the ground", x, y, i->count, name_in(item_list, i->item));
  if (const auto* s = kind.get_if<K::Shop>()) return fmt::format("({}, {}): opens {}", x, y, name_in(shop_list, s->shop));
  if (kind.is<K::Bank>()) return fmt::format("({}, {}): opens the bank", x, y);
  if (const auto* l = kind.get_if<K::LockedDoor>())
    return fmt::format("({}, {}): locked door, opened by {}", x, y, name_in(item_list, l->key));
  if (const auto* p = kind.get_if<K::Plate>())
    return fmt::format("({}, {}): plate, unlocks the door at ({}, {})", x, y, p->door.x, p->door.y);
  if (const auto* d = kind.get_if<K::Door>()) return fmt::format("({}, {}): door, opens to tile {}", x, y, d->open_tile);
  // The kinds tested above have all returned, so what is left is taken to be a sign and the
  // pointer is used untested. A new attribute kind has to be handled before this line.
  const auto& text = kind.get_if<K::Sign>()->text;
  std::string_view first(text);
  // Only the first line of the sign is shown. Without a line break find gives npos and the whole
  // text stays; "Hi\r\nthere" is cut to "Hi\r", and the next line drops the "\r".
  first = first.substr(0, first.find('\n'));
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  return fmt::format("({}, {}): sign, \"{}\"", x, y, first);
}

// --- the window

engine::Outcome panel(engine::OptRes<gui::GuiContexts> contexts, engine::OptResMut<gui::GuiImages> images,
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
                      engine::ResMut<shop_editor::ShopEditorWindow> shop_window, engine::ResMut<Editor> editor_res,
                      engine::MessageWriter<EditorEdit> edits, engine::MessageWriter<DraftAction> actions) {
  if (!std::as_const(editor_res)->open) return engine::ok();
  // Not having a map, its sheet or the sheet's image is no error: the panel is left out for this
  // frame and tried again on the next.
  if (!shown->map || !shown->tile_sheet || !shown->sheet) return engine::ok();
  Editor& editor = *editor_res;
  const game_core::map::Map& map = *shown->map;
  const protocol::TileSheet& sheet = *shown->tile_sheet;

  // The sheet image is registered once per image.
  if (!editor.sheet_texture || editor.sheet_texture->first != *shown->sheet) {
    if (!images) return engine::fail("no GUI image registry");
    editor.sheet_texture = std::pair{*shown->sheet, static_cast<void*>(images->add(*shown->sheet))};
  }
  // Has to come before the first ImGui call below, since ImGui's functions need a context to work
  // on.
  if (!contexts || !contexts->primary()) return engine::fail("no primary GUI context");

  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  // The pivot (1, 0) makes this the place of the window's top right corner. On a screen 1280 wide
  // the panel reaches from 892 to 1272, and setting it every frame keeps it there when the
  // screen's size changes.
  ImGui::SetNextWindowPos({screen.x - 8, 8}, ImGuiCond_Always, {1, 0});
  ImGui::SetNextWindowSize({kWidth, 640}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSizeConstraints({kWidth, 0}, {kWidth, FLT_MAX});
  if (gui::begin_window("Map editor", gui_rows::kWindow, nullptr, ImGuiWindowFlags_NoMove)) {
    if (editor.lock_reason) {
      gui::text(*editor.lock_reason, {.colour = kRefusal, .wrap = true});
      ImGui::Separator();
    }
    // DraftView is filled by position: number of edits, whether redo is possible, whether a send
    // is under way, and the refusal.
    draft_buttons({draft->edit_count(), !draft->undone.empty(), draft->in_flight.has_value(), draft->refusal},
                  actions);
    if (settings_choices) {
      if (choice("Map settings…", settings->open)) settings->open = !settings->open;
    }
    ImGui::Separator();
    if (item_catalogue || monster_catalogue || shop_catalogue) {
      bool first = true;
      const auto toggle = [&](std::string_view label, bool& open) {
        // Only the second and later buttons join the line, so a missing catalogue leaves no gap:
        // without items, Monsters… starts the row and Shops… follows it.
        if (!first) ImGui::SameLine();
        first = false;
        if (choice(label, open)) open = !open;
      };
      if (item_catalogue) toggle("Items…", item_window->open);
      if (monster_catalogue) toggle("Monsters…", monster_window->open);
      if (shop_catalogue) toggle("Shops…", shop_window->open);
      ImGui::Separator();
    }
    // Drawn before the clear button and the brush line, so a layer or frame chosen in this frame
    // is already the one they name and act on.
    layer_rows(editor);
    clear_layer_button(editor, map, edits);
    brush_rows(editor, bool(maps), bool(items), bool(shops), bool(npcs));
    gui::text(brush_line(editor), {.colour = std::nullopt, .font = gui::fonts().oblique, .wrap = true});

    // The current brush's rows.
    switch (editor.brush) {
      case Brush::Warp: warp_target(editor.warp_map, editor.warp_arrival, maps.get()); break;
      case Brush::Heal:
      case Brush::Trap: tile_effect(editor.brush, editor.heal_vital, editor.heal_amount, editor.trap_damage); break;
      case Brush::Item: item_picker(editor.item, editor.item_count, items.get()); break;
      case Brush::Shop: shop_picker(editor.shop, shops.get()); break;
      // Shares `item` with the Item brush, so an item picked for one is also the key of the other.
      case Brush::LockedDoor: key_picker(editor.item, items.get()); break;
      case Brush::Door:
        gui::text(fmt::format("Opens to tile {} (the palette's selected tile).", editor.selected_tile),
                  {.wrap = true});
        weak("Paint the closed door on the Object layer; pick the open one in the palette, then put the door.");
        break;
      case Brush::Plate:
        gui::text("Unlocks the door at x");
        ImGui::SameLine();
        // The type is given because the limits are plain int literals, and T could not be deduced
        // from them together with the field.
        gui_rows::drag<std::uint16_t>("##plate-x", editor.plate_door.x, 0, 65535);
        gui_rows::same_line_if_fits(gui_rows::labelled_drag_width("y"));
        gui::text("y");
        ImGui::SameLine();
        gui_rows::drag<std::uint16_t>("##plate-y", editor.plate_door.y, 0, 65535);
        weak("Save checks that a door is there.");
        break;
      case Brush::Sign: sign_rows(editor.sign_text); break;
      case Brush::Monsters: monster_list(editor.monster_kind, editor.stroke, npcs.get(), map, edits); break;
      default: break;
    }

    ImGui::Checkbox("Show special tiles", &editor.show_special_tiles);
    // Noted after the checkbox has run, so the rectangle is the checkbox's own and `selected`
    // already holds the value a click has just set.
    if (auto* s = gui_rows::note(Shown::Kind::Button, "Show special tiles", ImGui::GetColorU32(ImGuiCol_Text),
                                 ImGui::GetItemRectMin(), ImGui::GetItemRectMax()))
      s->selected = editor.show_special_tiles;
    ImGui::SameLine();
    // The click is ignored; the button is there to be pointed at, and hovering it opens the key to
    // the markers.
    gui::button("?", {.small = true, .tip = {}});
    if (ImGui::IsItemHovered()) {
      ImGui::BeginTooltip();
      marker_key();
      ImGui::EndTooltip();
    }
    // The hovered tile is the one edit_with_mouse left behind, so during a rectangle drag this
    // line shows the general hint.
    weak(describe_tile(editor.hovered, map, items.get(), shops.get()));
    ImGui::Separator();
    weak("Map " + map.describe());

    // The palette.
    void* texture = editor.sheet_texture->second;
    selected_tile(texture, cell_rect(sheet, editor.selected_tile), editor.selected_tile, editor.scroll_palette);
    // Stays null when there are no groups or none under this map's sheet name. Otherwise it points
    // into the resource, with no copy of the list made.
    const std::vector<game_core::tile_group::TileGroup>* sheet_groups = nullptr;
    if (groups)
      for (const auto& [name, list] : groups->groups)
        if (name == map.tile_sheet) {
          sheet_groups = &list;
          break;
        }
    auto group = palette_group_choice(editor.palette_group, sheet_groups, sheet);
    // A picture picked up from the map may not be in the chosen group. With a group of 4 and 5 and
    // a picked 9, the group is dropped, both the stored choice and this frame's list, so the grid
    // gets the whole sheet and the picked tile has a place in it.
    if (editor.scroll_palette && group &&
        std::find(group->begin(), group->end(), editor.selected_tile) == group->end()) {
      editor.palette_group.reset();
      group.reset();
    }
    palette_grid(texture, sheet, group ? &*group : nullptr, editor.selected_tile, editor.brush, editor.scroll_palette);
  }
  // Called whether or not the window's contents were drawn: ImGui wants an End for each begun
  // window, also when it is collapsed.
  ImGui::End();
  return engine::ok();
}

}  // namespace editor_plugin::tools
