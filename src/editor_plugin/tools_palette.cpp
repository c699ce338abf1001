// The tile palette: the selected picture, the group choice and the virtualised grid of the
// sheet's pictures, cut into bands. Picture numbers and row counts are reckoned in 64 bits: a
// sheet's rows × bands can pass what an int holds.

#include <imgui.h>

#include <algorithm>
#include <climits>
#include <fmt/format.h>

#include "editor_plugin/tools.hpp"
#include "editor_plugin/tools_gui.hpp"
#include "engine/gui.hpp"

namespace editor_plugin::tools {

namespace gui = engine::gui;

namespace {

constexpr ImU32 kYellow = IM_COL32(255, 255, 0, 255);
constexpr float kCell = 28;
// The distance from one row's top to the next: a 28 pixel cell plus the 2 pixels of item spacing
// that palette_grid pushes. The clipper and palette_scroll both count in this unit, so the three
// values must change together.
constexpr float kPitch = 30;
// One past the largest picture number a std::uint16_t holds.
constexpr std::uint64_t kPictures = 65536;

// Keeps a zero in a sheet's header fields from becoming a divisor.
std::uint64_t at_least_1(std::uint16_t v) { return std::max<std::uint64_t>(v, 1); }
// Columns left over by the division belong to no band: 11 columns in 2 bands give a width of 5.
// More bands than columns would give 0, which is raised to 1.
std::uint64_t band_width(const protocol::TileSheet& s) { return std::max<std::uint64_t>(s.columns / at_least_1(s.bands), 1); }

void outline(ImVec2 min, ImVec2 max) {
  ImGui::GetWindowDrawList()->AddRect({min.x - 1, min.y - 1}, {max.x + 1, max.y + 1}, kYellow, 0, 0, 2);
  gui_rows::note(gui::Shown::Kind::Rect, "selected", kYellow, {min.x - 1, min.y - 1}, {max.x + 1, max.y + 1});
}

}  // namespace

// The picture's rectangle as fractions of the texture. On a sheet of 10 columns and 3 rows,
// picture 17 is column 7 of row 1, so u runs from 0.7 to 0.8 and v from 1/3 to 2/3.
CellRect cell_rect(const protocol::TileSheet& sheet, std::uint32_t picture) {
  const std::uint64_t cols = at_least_1(sheet.columns), rows = at_least_1(sheet.rows);
  const double column = double(picture % cols), row = double(picture / cols);
  return {float(column / double(cols)), float(row / double(rows)), float((column + 1) / double(cols)),
          float((row + 1) / double(rows))};
}

std::uint64_t palette_rows(const protocol::TileSheet& sheet, const std::vector<std::uint16_t>* group) {
  const std::uint64_t w = band_width(sheet);
  // Rounds up so that a short last row counts: 7 tiles at width 3 give (7 + 2) / 3 = 3. An empty
  // group gives 0.
  if (group) return (group->size() + w - 1) / w;
  // The bands are stacked one under another, each as high as the sheet. The sheet's rows are not
  // raised to 1 here, so a sheet without rows has an empty palette.
  return std::uint64_t(sheet.rows) * at_least_1(sheet.bands);
}

std::vector<std::uint16_t> palette_row(const protocol::TileSheet& sheet, const std::vector<std::uint16_t>* group,
                                       std::uint64_t row) {
  const std::uint64_t w = band_width(sheet);
  std::vector<std::uint16_t> out;
  if (group) {
    for (std::uint64_t k = 0; k < w && row * w + k < group->size(); ++k) out.push_back((*group)[row * w + k]);
    return out;
  }
  const std::uint64_t rows = at_least_1(sheet.rows);
  // The remainder is the image row and the quotient is the band. With 10 columns, 3 rows and 2
  // bands, row 4 is image row 1 of band 1 and starts at 1 × 10 + 1 × 5 = 15.
  const std::uint64_t first = (row % rows) * sheet.columns + (row / rows) * w;
  // Stopping at kPictures keeps the cast from wrapping round to low picture numbers.
  for (std::uint64_t k = 0; k < w && first + k < kPictures; ++k) out.push_back(std::uint16_t(first + k));
  return out;
}

// The inverse of palette_row. Without a group it is plain arithmetic, and a column that no band
// covers gives a row past the palette's end, for which palette_grid caps the scroll.
std::optional<std::uint64_t> palette_row_of(const protocol::TileSheet& sheet, const std::vector<std::uint16_t>* group,
                                            std::uint16_t picture) {
  const std::uint64_t w = band_width(sheet);
  if (group) {
    // A picture listed twice in a group is found at its first place.
    const auto it = std::find(group->begin(), group->end(), picture);
    if (it == group->end()) return std::nullopt;
    return std::uint64_t(it - group->begin()) / w;
  }
  const std::uint64_t cols = at_least_1(sheet.columns), rows = at_least_1(sheet.rows);
  return (picture % cols) / w * rows + picture / cols;
}

double palette_scroll(std::uint64_t row, float height) {
  // Puts the row in the middle of the visible area: row 4 in a height of 180 gives 120 − 75 = 45.
  // Rows near the top would come out negative and stay at 0.
  return std::max(0.0, double(row) * kPitch - (double(height) - kPitch) / 2);
}

void selected_tile(void* texture, CellRect rect, std::uint16_t tile, bool& scroll_palette) {
  gui::image(texture, {40, 40}, {{rect.u0, rect.v0}, {rect.u1, rect.v1}});
  outline(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  ImGui::SameLine();
  ImGui::BeginGroup();
  gui::text(fmt::format("Selected: tile {}", tile));
  // This raises the flag and leaves the scrolling to palette_grid, which knows the rows and clears
  // the flag.
  if (gui::button("Show in palette", {.tip = "Scroll the palette to this tile"})) scroll_palette = true;
  ImGui::EndGroup();
}

std::optional<std::vector<std::uint16_t>> palette_group_choice(
    std::optional<std::string>& group, const std::vector<game_core::tile_group::TileGroup>* groups,
    const protocol::TileSheet& sheet) {
  if (!groups || groups->empty()) return std::nullopt;
  gui::text("Group");
  ImGui::SameLine();
  std::vector<std::string_view> names{"All"};
  std::optional<std::size_t> selected;
  if (!group) selected = 0;
  for (const auto& g : *groups) {
    // "All" holds index 0, so names.size() before the append is this group's own index, one more
    // than its place in the list. The first of two equal names wins, as in the lookup below.
    if (group && !selected && g.name == *group) selected = names.size();
    names.emplace_back(g.name);
  }
  const std::string_view shown = group ? std::string_view(*group) : "All";
  if (auto chosen = gui::combo("palette-group", shown, names, selected, 180))
    group = *chosen == 0 ? std::nullopt : std::optional<std::string>((*groups)[*chosen - 1].name);
  if (!group) return std::nullopt;
  for (const auto& g : *groups)
    if (g.name == *group) return sheet.group_tiles(g);
  group.reset();  // the list names no such group: all pictures
  return std::nullopt;
}

void palette_grid(void* texture, const protocol::TileSheet& sheet, const std::vector<std::uint16_t>* group,
                  std::uint16_t& selected, Brush& brush, bool& scroll_palette) {
  const float h = std::max(ImGui::GetContentRegionAvail().y, 180.0f);
  const std::uint64_t rows = palette_rows(sheet, group);
  // The clipper counts rows in an int.
  const int shown_rows = int(std::min<std::uint64_t>(rows, INT_MAX));
  // ImGui wants EndChild even when BeginChild returns false. Leaving here keeps scroll_palette
  // set, so the request waits for a frame in which the grid is drawn.
  if (!ImGui::BeginChild("palette-grid", {0, h}, false)) {
    ImGui::EndChild();
    return;
  }
  if (scroll_palette) {
    scroll_palette = false;
    if (const auto row = palette_row_of(sheet, group, selected))
      ImGui::SetScrollY(float(std::min(palette_scroll(*row, h), double(shown_rows) * kPitch)));
  }
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {2, 2});
  ImGuiListClipper clipper;
  clipper.Begin(shown_rows, kPitch);
  while (clipper.Step()) {
    for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
      bool first = true;
      for (std::uint16_t p : palette_row(sheet, group, std::uint64_t(r))) {
        if (!first) ImGui::SameLine();
        first = false;
        const CellRect c = cell_rect(sheet, p);
        gui::SlotId slot(p);
        // Taken before the button, which moves the cursor; the picture, note and outline are all
        // placed from it.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const bool clicked = ImGui::InvisibleButton("cell", {kCell, kCell});
        ImGui::GetWindowDrawList()->AddImage(texture, at, {at.x + kCell, at.y + kCell}, {c.u0, c.v0}, {c.u1, c.v1});
        const std::string name = fmt::format("Tile {}", p);
        if (auto* s = gui_rows::note(gui::Shown::Kind::Button, name, 0, at, {at.x + kCell, at.y + kCell}))
          s->tip = name;
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", name.c_str());
        if (p == selected) outline(at, {at.x + kCell, at.y + kCell});
        // Picking a tile also switches to Paint, whatever brush was in use.
        if (clicked) {
          selected = p;
          brush = Brush::Paint;
        }
      }
      if (first) ImGui::Dummy({kCell, kCell});  // an empty row keeps its height
    }
  }
  ImGui::PopStyleVar();
  ImGui::EndChild();
}

}  // namespace editor_plugin::tools
