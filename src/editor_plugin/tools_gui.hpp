#pragma once
// Small GUI helpers shared by the map editor panel's rows (panel, pickers, palette, legend).

#include <imgui.h>

#include <string>
#include <string_view>

#include "engine/gui.hpp"

namespace editor_plugin::tools::gui_rows {

inline constexpr std::string_view kWindow = "map_editor";

// Notes something drawn by hand in the recording (tests read it back), always as the panel's.
inline engine::gui::Shown* note(engine::gui::Shown::Kind kind, std::string_view text, ImU32 colour, ImVec2 min,
                                ImVec2 max) {
  engine::gui::Shown* s = engine::gui::note(kind, text, colour, min, max);
  if (s) s->window = std::string(kWindow);
  return s;
}

// A weak label, wrapped at the window's width (the panel's width is fixed).
inline void weak(std::string_view s) {
  engine::gui::text(s, {.colour = engine::gui::look().weak_text, .wrap = true});
}

inline float text_width(std::string_view s) { return ImGui::CalcTextSize(s.data(), s.data() + s.size()).x; }
// The width of a button with this label.
inline float button_width(std::string_view label) { return text_width(label) + ImGui::GetStyle().FramePadding.x * 2; }

// Continues the row with something `width` wide when it fits before the window's right edge;
// otherwise it starts the next line.
inline void same_line_if_fits(float width) {
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  const float x = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
  if (x + width <= right) ImGui::SameLine();
}

inline constexpr float kDragWidth = 80;

// The width of a label and the value drag after it, on one line.
inline float labelled_drag_width(std::string_view label) {
  return text_width(label) + ImGui::GetStyle().ItemSpacing.x + kDragWidth;
}

// A selectable label: a button drawn selected while `selected`.
inline bool choice(std::string_view label, bool selected, std::string_view tip = {}) {
  return engine::gui::button(label, {.selected = selected, .tip = tip});
}

// A value drag of an unsigned field under a fixed id, clamped also when typed into.
template <class T>
bool drag(const char* id, T& value, T min, T max) {
  constexpr ImGuiDataType type = sizeof(T) == 2 ? ImGuiDataType_U16 : ImGuiDataType_U32;
  ImGui::SetNextItemWidth(kDragWidth);
  const bool changed = ImGui::DragScalar(id, type, &value, 1.0f, &min, &max, "%u", ImGuiSliderFlags_AlwaysClamp);
  if (auto* s = gui_rows::note(engine::gui::Shown::Kind::Field, std::to_string(value), ImGui::GetColorU32(ImGuiCol_Text),
                     ImGui::GetItemRectMin(), ImGui::GetItemRectMax()))
    s->name = id + 2;  // without the "##"
  return changed;
}

}  // namespace editor_plugin::tools::gui_rows
