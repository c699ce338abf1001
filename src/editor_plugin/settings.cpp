#include "editor_plugin/settings.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "editor_plugin/tools.hpp"
#include "editor_plugin/tools_gui.hpp"
#include "editor_plugin/view.hpp"
#include "engine/gui.hpp"
#include "engine/gui_widgets.hpp"
#include "game_core/text.hpp"
#include "game_core/zone.hpp"
#include "protocol/client_msg.hpp"
#include "protocol/frame.hpp"

namespace editor_plugin::settings {
namespace {

namespace gui = engine::gui;
using game_core::map_edit::MapSettings;
using game_core::movement::Direction;
using game_core::zone::Zone;

constexpr std::string_view kWindow = "map_settings";

// Text colour of a zone name, with a background only where the text needs one to be readable.
struct ZoneLook {
  ImU32 text;
  std::optional<ImU32> background;
};

ZoneLook zone_look(Zone zone) {
  switch (zone) {
    case Zone::Safe: return {IM_COL32(255, 255, 255, 255), std::nullopt};
    case Zone::Regular: return {IM_COL32(160, 160, 160, 255), std::nullopt};
    case Zone::Exp: return {IM_COL32(204, 85, 0, 255), std::nullopt};
    case Zone::Gold: return {IM_COL32(255, 200, 40, 255), std::nullopt};
    case Zone::Danger: return {IM_COL32(220, 30, 30, 255), std::nullopt};
    // Black text would be lost on a dark window, so this is the one zone that brings its own light
    // background.
    case Zone::Deadly: return {IM_COL32(0, 0, 0, 255), IM_COL32(200, 200, 200, 255)};
  }
  // Reached only by a value outside the enumerators, which then looks like Safe.
  return {IM_COL32(255, 255, 255, 255), std::nullopt};
}

void weak(std::string_view s) { gui::text(s, {.colour = gui::look().weak_text}); }

// Starts a row, writes the label in the first column and leaves the cursor in the second, so the
// caller's next widget lands beside it. It must be called inside an open two-column table.
void label(std::string_view text, std::string_view tip = {}) {
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  gui::text(text);
  if (!tip.empty()) gui::tip(tip);
  ImGui::TableNextColumn();
}

// A value drag over [1, max] of a value the map has: shown and kept as it is (a map may be
// larger than today's bounds) until the user drags or types, which bounds it. A single-value
// range is kept by hand (ImGui clamps a drag only when its minimum is below its maximum).
void drag(const char* id, std::uint16_t& value, std::uint16_t max) {
  max = std::max<std::uint16_t>(max, 1);
  std::uint16_t shown = value;
  if (tools::gui_rows::drag<std::uint16_t>(id, shown, 1, max)) value = std::clamp<std::uint16_t>(shown, 1, max);
}

// The new map's own size, always within the bounds that "Make map" sends.
void bounded_drag(const char* id, std::uint16_t& value, std::uint16_t max) {
  value = std::clamp<std::uint16_t>(value, 1, std::max<std::uint16_t>(max, 1));
  drag(id, value, max);
}

// A strong zone name in its colours at the cursor (the closed combo's and the list's look).
void zone_text(Zone zone) {
  const ZoneLook look = zone_look(zone);
  const std::string_view name = game_core::zone::name(zone);
  ImFont* bold = gui::fonts().bold;
  // The rectangle goes to the draw list before the text, so that the text lies on top of it.
  if (look.background) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    if (bold) ImGui::PushFont(bold);  // the background fits the strong text
    // Takes both ends of the name because a `string_view` need not end in a null character.
    const ImVec2 size = ImGui::CalcTextSize(name.data(), name.data() + name.size());
    if (bold) ImGui::PopFont();
    gui::rect_filled(ImGui::GetWindowDrawList(), at, {at.x + size.x, at.y + size.y}, *look.background, kWindow);
  }
  gui::text(name, {.colour = look.text, .font = bold});
}

void zone_combo(Zone& zone) {
  constexpr float kWidth = 160;
  ImGui::SetNextItemWidth(kWidth);
  const std::string shown(game_core::zone::name(zone));
  const ZoneLook current = zone_look(zone);
  // The closed combo's frame; once open, the last item is the list's, not the combo's.
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max{min.x + kWidth, min.y + ImGui::GetFrameHeight()};
  ImDrawList* list = ImGui::GetWindowDrawList();
  gui::push_combo_fills("##zone");
  if (current.background) ImGui::PushStyleColor(ImGuiCol_FrameBg, *current.background);
  // The closed text is drawn here, in strong text like the list's (ImGui's own is regular).
  const bool open = ImGui::BeginCombo("##zone", "");
  if (current.background) ImGui::PopStyleColor();
  gui::pop_combo_fills();
  ImFont* bold = gui::fonts().bold;
  const ImGuiStyle& style = ImGui::GetStyle();
  list->AddText(bold ? bold : ImGui::GetFont(), ImGui::GetFontSize(),
                {min.x + style.FramePadding.x, min.y + style.FramePadding.y}, current.text, shown.data(),
                shown.data() + shown.size());
  if (current.background) gui::note(gui::Shown::Kind::Rect, {}, *current.background, min, max);
  gui::note(gui::Shown::Kind::Field, shown, current.text, min, max);
  if (!open) return;
  int slot = 0;
  for (const Zone z : game_core::zone::kZones) {
    ImGui::PushID(slot++);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const bool picked = ImGui::Selectable("##z", z == zone);
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(at);
    zone_text(z);
    if (picked) zone = z;
    ImGui::PopID();
  }
  ImGui::EndCombo();
}

// Looks for a name first among the maps the user may edit, then in the full list if there is one,
// and falls back to a short form of the ID. An edge to a map outside both lists therefore still
// shows something.
std::string edge_name(const game_core::ids::MapId& id,
                      const std::vector<std::pair<game_core::ids::MapId, std::string>>& editable,
                      const tools::MapChoices* all) {
  for (const auto& entry : editable)
    if (entry.first == id) return entry.second;
  if (all)
    for (const auto& entry : all->maps)
      if (entry.first == id) return entry.second;
  return game_core::ids::short_form(id);
}

// Returns a reference into `edges`, so assigning to or resetting the result changes the edge
// itself. Right shares the final return, which also gives the function a result after the switch.
std::optional<game_core::ids::MapId>& edge_of(game_core::map::Edges& edges, Direction d) {
  switch (d) {
    case Direction::Up: return edges.up;
    case Direction::Down: return edges.down;
    case Direction::Left: return edges.left;
    case Direction::Right: break;
  }
  return edges.right;
}

}  // namespace

// Keeps three states apart: no form or another map starts afresh, an untouched form takes the new
// settings, and a changed one keeps the user's values.
void follow(std::optional<SettingsForm>& form, const game_core::ids::MapId& id, const MapSettings& now) {
  if (!form || form->map != id) {
    form = SettingsForm{now, id, now};
    return;
  }
  if (form->read == now) return;
  // The comparison must come before `read` is overwritten, as it is what tells whether the user
  // changed anything. If the label was read as "A" and the map now says "B", a working "A" becomes
  // "B", while a working "X" stays "X".
  if (form->working == form->read) form->working = now;
  form->read = now;
}

void music_row(std::optional<std::string>& music) {
  label("Music", "A file in assets/music/, such as meadow.ogg. Empty for silence.");
  // The field edits a local copy. `music` is written only when the text changes, with outer blanks
  // removed, so a field holding only spaces resets it.
  std::string text = music.value_or("");
  if (gui::text_edit("music", text, {.width = -1}).changed) {
    const std::string_view trimmed = game_core::text::trim(text);
    if (trimmed.empty())
      music.reset();
    else
      music = std::string(trimmed);
  }
}

void edge_choice(Direction direction, game_core::map::Edges& edges, const game_core::ids::MapId& shown,
                 const std::vector<std::pair<game_core::ids::MapId, std::string>>& editable,
                 const tools::MapChoices* all) {
  auto& edge = edge_of(edges, direction);
  const std::string text = edge ? edge_name(*edge, editable, all) : std::string("(none)");
  // `entries` and `targets` run in parallel, with slot 0 meaning no edge. The shown map is skipped
  // in both, so with editable maps A, shown and C, choosing index 2 gives C. The views and
  // pointers refer into `editable`, which must stay unchanged during the call.
  std::vector<std::string_view> entries{"(none)"};
  std::vector<const game_core::ids::MapId*> targets{nullptr};
  // Stays empty when the edge leads to a map that is not offered. The combo then still shows its
  // name through `text`, but no entry is marked.
  std::optional<std::size_t> selected;
  if (!edge) selected = 0;
  for (const auto& entry : editable) {
    if (entry.first == shown) continue;
    if (edge && *edge == entry.first) selected = entries.size();
    entries.push_back(entry.second);
    targets.push_back(&entry.first);
  }
  const std::string id = fmt::format("live-edge-{}", game_core::movement::name(direction));
  if (const auto chosen = gui::combo(id, text, entries, selected, -1)) {
    if (*chosen == 0)
      edge.reset();
    else
      edge = *targets[*chosen];
  }
}

engine::Outcome settings_window(engine::OptRes<gui::GuiContexts> contexts, engine::Res<view::ShownMap> shown,
                                engine::OptRes<tools::MapChoices> maps, engine::OptRes<SettingsChoices> choices,
                                engine::ResMut<tools::Editor> editor_res, engine::ResMut<SettingsWindow> window_res,
                                engine::MessageWriter<tools::EditorEdit> edits, engine::MessageWriter<MakeMap> make) {
  if (!shown->map || !choices || !std::as_const(editor_res)->open || !std::as_const(window_res)->open)
    return engine::ok();
  if (!contexts || !contexts->primary()) return engine::fail("no primary GUI context");
  SettingsWindow& window = *window_res;
  const game_core::map::Map& map = *shown->map;
  const SettingsChoices& choice = *choices;
  const MapSettings now = MapSettings::of(map);
  follow(window.form, map.id, now);
  MapSettings& working = window.form->working;
  std::uint16_t width = map.width;
  std::uint16_t height = map.height;
  if (window.size && window.size->map == map.id) {
    width = window.size->width;
    height = window.size->height;
  }

  bool open = window.open;
  bool add = false;
  bool reset = false;
  bool make_map = false;
  if (gui::begin_window("Map settings", kWindow, &open, ImGuiWindowFlags_NoResize |
                                                          ImGuiWindowFlags_AlwaysAutoResize)) {
    weak(fmt::format("ID {}", map.id.to_string()));
    if (ImGui::BeginTable("##settings", 2)) {
      label("Label", "For builders: shown in lists and messages.");
      gui::text_edit("label", working.label, {.width = -1});
      label("Name", "For players. Many maps may share one name.");
      gui::text_edit("name", working.name, {.width = -1});
      music_row(working.music);
      label("Max players");
      drag("##max-players", working.max_players, choice.max_players);
      label("Zone", "Whether players may fight here and what dying costs.");
      zone_combo(working.zone);
      label("Size",
            "In tiles. The top-left corner stays; columns and rows come and go on the right and bottom. "
            "Refused if it would cut off a player, a warp landing or the root.");
      drag("##width", width, choice.max_width);
      ImGui::SameLine();
      gui::text("×");
      ImGui::SameLine();
      drag("##height", height, choice.max_height);
      for (const Direction d : {Direction::Up, Direction::Down, Direction::Left, Direction::Right}) {
        label(fmt::format("{} edge", game_core::movement::name(d)));
        edge_choice(d, working.edges, map.id, choice.maps, maps.get());
      }
      ImGui::EndTable();
    }
    weak("Edges are walked both ways: set the other map's matching edge too.");
    weak("An edge may lead only to a map you may edit.");
    const bool changed = working != now || width != map.width || height != map.height;
    add = gui::button("Add to draft", {.enabled = changed});
    ImGui::SameLine();
    reset = gui::button("Reset", {.enabled = changed});
    weak("Send, in the editor, applies them.");
    if (choice.may_make_maps) {
      ImGui::Separator();
      if (window.new_map_width == 0) {
        window.new_map_width = 16;
        window.new_map_height = 12;
      }
      gui::text("New map", {.font = gui::fonts().bold});
      gui::text("Label");
      ImGui::SameLine();
      gui::text_edit("new-map-name", window.new_map_name, {.width = -1, .max_bytes = 1 << 20});
      gui::text("Size");
      ImGui::SameLine();
      bounded_drag("##new-map-width", window.new_map_width, choice.max_width);
      ImGui::SameLine();
      gui::text("×");
      ImGui::SameLine();
      bounded_drag("##new-map-height", window.new_map_height, choice.max_height);
      ImGui::SameLine();
      make_map = gui::button("Make map", {.enabled = !game_core::text::trim(window.new_map_name).empty(),
                                          .tip = "Made at once, in this map's group with its tile sheet, and you are "
                                                 "taken there."});
    }
  }
  ImGui::End();

  if (add) {
    ++editor_res->stroke;
    if (working != now)
      edits.write(tools::EditorEdit{tools::EditorEdit::Map{
          game_core::map_edit::MapEdit(game_core::map_edit::MapEdit::Settings{working})}});
    if (width != map.width || height != map.height)
      edits.write(tools::EditorEdit{tools::EditorEdit::Map{
          game_core::map_edit::MapEdit(game_core::map_edit::MapEdit::Resize{width, height})}});
  }
  if (make_map) {
    MakeMap request{std::string(game_core::text::trim(window.new_map_name)), window.new_map_width,
                    window.new_map_height};
    const protocol::ClientMsg msg(protocol::ClientMsg::MakeMap{request.name, request.width, request.height});
    if (protocol::fits_one_frame(msg).fits) make.write(std::move(request));
  }
  if (add || reset)
    window.size.reset();
  else
    window.size = TypedSize{map.id, width, height};
  if (reset) window.reset();
  if (!open) window.open = false;
  return engine::ok();
}

}  // namespace editor_plugin::settings
