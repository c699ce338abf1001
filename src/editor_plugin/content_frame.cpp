/*
 * Draws the shared parts of the catalogue editor windows with Dear ImGui and prepares what they
 * show. Rows pass through listed, which filters and sorts them, to list_rows, which turns a click
 * back into a catalogue index, while columns sets that list beside the form. Field widgets write
 * an edit straight into the caller's value and return whether it changed. Nothing is stored here
 * between calls, but ImGui's stacks are shared, so begin_grid and begin_fields need their matching
 * ends.
 */
#include "editor_plugin/content_frame.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/gui.hpp"
#include "game_core/text.hpp"
#include "protocol/client_msg.hpp"
#include "protocol/frame.hpp"

namespace editor_plugin::content {

// Wraps the save in the client message that would carry it and measures that, so the limit covers
// the whole message. form_buttons shows a returned text as a failure and sends nothing.
std::optional<std::string> too_large(const SaveContent& save) {
  game_core::content_edit::ContentEdit edit;
  std::visit([&](const auto& v) { edit = game_core::content_edit::ContentEdit(v); }, save.value);
  const protocol::FrameFit fit = protocol::fits_one_frame(protocol::ClientMsg(protocol::ClientMsg::ContentEdit{std::move(edit)}));
  if (fit.fits) return std::nullopt;
  return fmt::format("This record makes a message of {} bytes, over the {}-byte limit; shorten its texts.",
                     fit.payload_size, protocol::kFrameLimit);
}

namespace {

// A printf format of the number and the suffix, the suffix's "%" escaped.
std::string format_of(const char* number, std::string_view suffix) {
  // ImGui reads the result as a printf format, where a bare % would start another conversion: "%u"
  // with the suffix "%" becomes "%u%%" and shows 50 as 50%.
  std::string out = number;
  for (char c : suffix) {
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

// The type must match T, and spec must match both, since DragScalar reads and writes v through an
// untyped pointer.
template <class T>
bool drag(std::string_view id, ImGuiDataType type, const char* spec, T& value, T lo, T hi, std::string_view suffix,
          float width) {
  const std::string label = "##" + std::string(id);
  const std::string format = format_of(spec, suffix);
  if (width > 0) ImGui::SetNextItemWidth(width);
  T v = value;  // a stored value out of range stays until edited
  const bool changed = ImGui::DragScalar(label.c_str(), type, &v, 1.0f, &lo, &hi, format.c_str(),
                                         ImGuiSliderFlags_AlwaysClamp);
  // Writing back only on a change keeps a form that is merely shown equal to its stored record, so
  // Form::changed stays false.
  if (changed) value = std::clamp(v, lo, hi);
  // The rectangle calls refer to the last item, so this has to follow the drag directly.
  if (auto* s = engine::gui::note(engine::gui::Shown::Kind::Field, std::to_string(value), 0, ImGui::GetItemRectMin(),
                                  ImGui::GetItemRectMax()))
    s->name = std::string(id);
  return changed;
}

}  // namespace

bool number(std::string_view id, std::uint8_t& value, std::uint8_t lo, std::uint8_t hi, std::string_view suffix,
            float width) {
  return drag(id, ImGuiDataType_U8, "%u", value, lo, hi, suffix, width);
}
bool number(std::string_view id, std::uint16_t& value, std::uint16_t lo, std::uint16_t hi, std::string_view suffix,
            float width) {
  return drag(id, ImGuiDataType_U16, "%u", value, lo, hi, suffix, width);
}
bool number(std::string_view id, std::uint32_t& value, std::uint32_t lo, std::uint32_t hi, std::string_view suffix,
            float width) {
  return drag(id, ImGuiDataType_U32, "%u", value, lo, hi, suffix, width);
}
bool number(std::string_view id, std::uint64_t& value, std::uint64_t lo, std::uint64_t hi, std::string_view suffix,
            float width) {
  return drag(id, ImGuiDataType_U64, "%llu", value, lo, hi, suffix, width);
}

bool check(std::string_view id, std::string_view label, bool& value) {
  const std::string imgui_label = std::string(label) + "##" + std::string(id);
  const bool changed = ImGui::Checkbox(imgui_label.c_str(), &value);
  if (auto* s = engine::gui::note(engine::gui::Shown::Kind::Button, label, ImGui::GetColorU32(ImGuiCol_Text),
                                  ImGui::GetItemRectMin(), ImGui::GetItemRectMax())) {
    s->name = std::string(id);
    s->selected = value;
  }
  return changed;
}

// Neighbouring cells add up their padding: spacing 8 by 4 gives each cell 4 by 2, so two cells lie
// 4 + 4 = 8 apart. On false the style is already popped, so end_grid belongs only after true.
bool begin_grid(std::string_view id, ImVec2 spacing) {
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {spacing.x / 2, spacing.y / 2});
  const std::string label = "##" + std::string(id);
  const bool open = ImGui::BeginTable(label.c_str(), 2, ImGuiTableFlags_SizingFixedFit);
  if (!open) ImGui::PopStyleVar();
  if (open) ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
  if (open) ImGui::TableSetupColumn("control", ImGuiTableColumnFlags_WidthStretch);
  return open;
}

void end_grid() {
  ImGui::EndTable();
  ImGui::PopStyleVar();
}

void grid_label(std::string_view label, std::string_view tip) {
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  // Lowers the plain text to the baseline of framed controls, so it lines up with the widget
  // beside it.
  ImGui::AlignTextToFramePadding();
  engine::gui::text(label);
  if (!tip.empty()) engine::gui::tip(tip);
  ImGui::TableSetColumnIndex(1);
}

void note_image(std::string_view what) {
  auto& r = engine::gui::recording();
  // note_text may add nothing, as when recording is off; without the size check an earlier item
  // would change its kind, or back() would run on an empty list.
  const std::size_t before = r.items.size();
  engine::gui::note_text(what, 0);
  if (r.items.size() > before) r.items.back().kind = engine::gui::Shown::Kind::Rect;
}

void weak(std::string_view s) {
  engine::gui::TextLook look;
  look.colour = engine::gui::look().weak_text;
  engine::gui::text(s, look);
}
void strong(std::string_view s) {
  engine::gui::TextLook look;
  look.colour = engine::gui::look().strong_text;
  look.font = engine::gui::fonts().bold;
  engine::gui::text(s, look);
}

std::optional<std::size_t> choice(std::string_view id, std::string_view shown, const std::vector<std::string>& names,
                                  float width) {
  std::vector<std::string_view> entries(names.begin(), names.end());
  return engine::gui::combo(id, shown, entries, std::nullopt, width);
}

// An empty filter matches every name; "AX" keeps both "Axe" and "Pickaxe". Byte order puts "Zinc"
// before "apple". Each row keeps its index through the filter and the sort, which list_rows relies
// on.
std::vector<Row> listed(std::vector<Row> rows, std::string_view filter, bool show_retired) {
  const std::string needle = game_core::text::lower(filter);
  std::erase_if(rows, [&](const Row& row) {
    if (row.retired && !show_retired) return true;
    return !needle.empty() && game_core::text::lower(row.name).find(needle) == std::string::npos;
  });
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
  return rows;
}

engine::gui::ButtonLook enabled(bool on, std::string_view tip) {
  engine::gui::ButtonLook look;
  look.enabled = on;
  look.tip = tip;
  return look;
}

engine::gui::ButtonLook small() {
  engine::gui::ButtonLook look;
  look.small = true;
  return look;
}

engine::gui::EditLook edit_look(float width, std::size_t max_bytes, std::string_view hint) {
  engine::gui::EditLook look;
  look.width = width;
  look.max_bytes = max_bytes;
  look.hint = hint;
  return look;
}

void list_head(std::string& filter, bool& show_retired) {
  engine::gui::text_edit("filter", filter, edit_look(-1, 1024, "Filter by name"));
  check("show retired", "Show retired", show_retired);
}

std::optional<std::size_t> list_rows(const std::vector<Row>& rows) {
  ImGui::Separator();
  std::optional<std::size_t> clicked;
  if (ImGui::BeginChild("rows", {0, 0}, false)) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Row& row = rows[i];
      const std::string label = row.retired ? row.name + " (retired)" : row.name;
      // A click gives the catalogue index, not i: when the list shows catalogue rows 4 and 7 in
      // that order, clicking the second gives 7.
      if (engine::gui::selectable(int(i), label, row.selected)) clicked = row.index;
      engine::gui::tip(row.tip);
    }
  }
  ImGui::EndChild();
  return clicked;
}

void columns(std::string_view window, float list_width, const std::function<void()>& list, const std::function<void()>& form) {
  if (ImGui::BeginChild("list", {list_width, 0}, false)) list();
  ImGui::EndChild();
  ImGui::SameLine();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float height = ImGui::GetContentRegionAvail().y;
  engine::gui::rect_filled(ImGui::GetWindowDrawList(), at, {at.x + 1, at.y + height},
                           ImGui::GetColorU32(ImGuiCol_Separator), window);
  // The line is only painted; the dummy reserves its width in the layout, so the form starts to
  // the right of it.
  ImGui::Dummy({1, height});
  ImGui::SameLine();
  if (ImGui::BeginChild("form", {0, 0}, false)) form();
  ImGui::EndChild();
}

void begin_fields() {
  // With 400 points left the fields get 340, with 50 they get 1: ImGui would size the child from
  // the remaining space if the height were zero or negative.
  const float height = std::max(ImGui::GetContentRegionAvail().y - 60, 1.0f);
  ImGui::BeginChild("fields", {0, height}, false);
}

void end_fields() {
  ImGui::EndChild();
  ImGui::Separator();
}

}  // namespace editor_plugin::content
