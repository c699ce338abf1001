// The special-kind table, the markers of walls, special tiles and spawn tiles, and their legend.

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "editor_plugin/tools.hpp"
#include "engine/camera.hpp"
#include "engine/gizmos.hpp"
#include "engine/transform.hpp"
#include "engine/window_plugin.hpp"
#include "editor_plugin/tools_gui.hpp"
#include "engine/gui.hpp"
#include "game_core/attribute.hpp"

namespace editor_plugin::tools {

namespace {

using engine::Color;

// Draws the editor's markers over the shown map and explains their colours in a legend. Both read
// kSpecialKinds: special_colour maps an attribute to its brush and takes the colour of that row,
// while legend_rows turns the rows into text for marker_key. A colour changed in the table
// therefore changes in both places. draw_markers adds shapes to the gizmos, whereas marker_key
// makes ImGui calls and so needs a current ImGui window.
constexpr Color kDoor = Color::srgb(0.6f, 0.35f, 0.1f, 0.95f);
constexpr Color kEdge = Color::srgb(1.0f, 1.0f, 1.0f, 0.45f);
constexpr Color kWall = Color::srgb(1.0f, 0.25f, 0.2f, 0.8f);
constexpr Color kSpawn = Color::srgb(1.0f, 0.55f, 0.15f, 0.9f);
constexpr Color kRootWarp = Color::srgb(0.3f, 0.45f, 1.0f, 0.95f);
// The same white as the hover outline of edit_with_mouse, which has its own constant; change the
// two together.
constexpr Color kPointer = Color::srgb(1.0f, 1.0f, 1.0f, 1.0f);
// Covers both kinds of door, because the legend shows only the plain door's row.
constexpr std::string_view kDoorText = "A door: plain, or locked until a key or plate opens it.";

engine::Vec2 centre_of(TilePos t) { return {32.0f * t.x + 16.0f, -(32.0f * t.y + 16.0f)}; }

}  // namespace

// The order matters: the legend follows it, and edit_with_mouse takes the colour of the first row
// for its rectangle outline.
const SpecialKind kSpecialKinds[kSpecialKindCount] = {
    {Brush::Warp, "Warp", Color::srgb(0.3f, 0.8f, 1.0f, 0.9f), "Stepping on it takes you to another place."},
    {Brush::Heal, "Heal", Color::srgb(1.0f, 0.45f, 0.9f, 0.9f), "Gives back HP or MP when stepped on."},
    {Brush::Trap, "Trap", Color::srgb(0.65f, 1.0f, 0.1f, 0.9f), "Hurts whoever steps on it."},
    {Brush::Item, "Item", Color::srgb(0.75f, 0.75f, 0.75f, 0.9f), "An item lies here, and comes back at each respawn."},
    {Brush::Shop, "Shop", Color::srgb(0.7f, 0.3f, 1.0f, 0.9f), "Facing it opens a shop."},
    {Brush::Bank, "Bank", Color::srgb(1.0f, 0.8f, 0.1f, 0.9f), "Facing it opens your bank."},
    {Brush::Door, "Door", kDoor, kDoorText},
    {Brush::LockedDoor, "Locked door", kDoor, kDoorText},
    {Brush::Plate, "Plate", Color::srgb(0.9f, 0.7f, 0.45f, 0.9f), "Stepping on it unlocks a door."},
    {Brush::Sign, "Sign", Color::srgb(1.0f, 0.95f, 0.6f, 0.95f), "Facing it and pressing interact shows its text."},
};

// Gives null for a brush without a row, such as Paint, so callers passing an arbitrary brush must
// check.
const SpecialKind* special_kind(Brush brush) {
  for (const SpecialKind& k : kSpecialKinds)
    if (k.brush == brush) return &k;
  return nullptr;
}

Color special_colour(const game_core::attribute::AttributeKind& kind) {
  using K = game_core::attribute::AttributeKind;
  // Warp is also the fallback: a kind that none of the tests below matches gets Warp's colour.
  Brush brush = Brush::Warp;
  if (kind.is<K::Heal>()) brush = Brush::Heal;
  else if (kind.is<K::Trap>()) brush = Brush::Trap;
  else if (kind.is<K::Item>()) brush = Brush::Item;
  else if (kind.is<K::Shop>()) brush = Brush::Shop;
  else if (kind.is<K::Bank>()) brush = Brush::Bank;
  else if (kind.is<K::Door>()) brush = Brush::Door;
  else if (kind.is<K::LockedDoor>()) brush = Brush::LockedDoor;
  else if (kind.is<K::Plate>()) brush = Brush::Plate;
  else if (kind.is<K::Sign>()) brush = Brush::Sign;
  // Dereferenced unchecked, which holds as long as every brush assigned above has a row in
  // kSpecialKinds.
  return special_kind(brush)->colour;
}

std::vector<LegendRow> legend_rows() {
  // The wall, nine of the ten special kinds and the four rows added at the end make fourteen.
  std::vector<LegendRow> rows{{"square", "Wall", kWall, "Nobody may walk here."}};
  // A plain and a locked door share one row.
  for (const SpecialKind& k : kSpecialKinds)
    if (k.brush != Brush::LockedDoor) rows.push_back({"circle", k.label, k.colour, k.description});
  rows.push_back({"small square", "Monster", kSpawn, "Where one of the map's monsters appears."});
  rows.push_back({"small circle", "Root warp", kRootWarp, "Where new characters start (one per world)."});
  rows.push_back({"outline", "Pointer", kPointer, "The tile under the mouse."});
  rows.push_back({"thin line", "Map edge", kEdge, "The map's own size, which can be smaller than the map area."});
  return rows;
}

std::uint32_t opaque_rgba(Color c) {
  // Rounds instead of cutting off, so 0.25 gives 63.75 and then 64. The clamp keeps a value above
  // 1 from spilling into the neighbouring channel when the bytes are packed.
  const auto byte = [](float v) { return std::uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  // The colour's own alpha is dropped: markers are translucent over the map, but the legend's dots
  // are solid.
  return IM_COL32(byte(c.r), byte(c.g), byte(c.b), 255);
}

void draw_markers(engine::Res<Editor> editor, engine::Res<view::ShownMap> shown,
                  engine::OptResMut<engine::Gizmos> gizmos_res) {
  if (!editor->open || !shown->map || !gizmos_res) return;
  engine::Gizmos& gizmos = *gizmos_res;
  const game_core::map::Map& map = *shown->map;
  // Drawn before the show_special_tiles check, so the edge stays when the other markers are off. A
  // 3 x 2 map gives a 96 by 64 rectangle around (48, -32).
  gizmos.rect_2d({16.0f * map.width, -16.0f * map.height}, {32.0f * map.width, 32.0f * map.height}, kEdge);
  if (!editor->show_special_tiles) return;
  // At 29 of 32 units each square stays 1.5 clear of its tile's border, so neighbouring walls
  // remain separate squares.
  for (std::uint16_t y = 0; y < map.height; ++y)
    for (std::uint16_t x = 0; x < map.width; ++x)
      if (map.wall(x, y)) gizmos.rect_2d(centre_of({x, y}), {29, 29}, kWall);
  for (const auto& a : map.attributes) gizmos.circle_2d(centre_of(a.pos), 32.0f / 3.0f, special_colour(a.kind));
  // A slot without a fixed tile has no marker, and two slots on one tile draw two squares in the
  // same place.
  for (const auto& slot : map.monster_slots)
    if (slot.tile) gizmos.rect_2d(centre_of(*slot.tile), {16, 16}, kSpawn);
}

void marker_key() {
  namespace gui = engine::gui;
  gui::text("Special tiles", {.colour = std::nullopt, .font = gui::fonts().bold});
  // ImGui wants EndTable only after a BeginTable that returned true, hence the early return.
  if (!ImGui::BeginTable("marker-key", 3, ImGuiTableFlags_SizingFixedFit)) return;
  const ImU32 weak = gui::look().weak_text;
  for (const LegendRow& row : legend_rows()) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    // Read before Dummy, which moves the cursor on. Draw-list shapes take up no layout space, so
    // Dummy reserves the 12 x 12 box that the dot is drawn in.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy({12, 12});
    const ImU32 colour = opaque_rgba(row.colour);
    ImGui::GetWindowDrawList()->AddCircleFilled({at.x + 6, at.y + 6}, 5, colour, 16);
    gui_rows::note(gui::Shown::Kind::Rect, row.label, colour, at, {at.x + 12, at.y + 12});
    ImGui::TableNextColumn();
    gui::text(std::string(row.label) + " (" + std::string(row.word) + ")");
    ImGui::TableNextColumn();
    gui::text(row.description, {.colour = weak});
  }
  ImGui::EndTable();
}

}  // namespace editor_plugin::tools
