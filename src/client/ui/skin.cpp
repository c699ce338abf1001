/*
 * Gives the GUI its colours and square shapes by writing one palette to two places: ImGui's style
 * and the look that the engine's GUI helpers use. The apply system fails while there is no primary
 * context and leaves its flag unset, so a later run tries again. After the theme has been written
 * once, further runs leave both places alone. Many colours stand in both tables, such as the text
 * colour 217, 210, 195, and must be changed in both to stay alike.
 */
#include "client/ui/skin.hpp"

namespace client::skin {

namespace {

// Opaque colour from components of 0 to 255; IM_COL32 shifts them into place without clamping, so
// a larger one would spill into its neighbour.
constexpr ImU32 rgb(int r, int g, int b) { return IM_COL32(r, g, b, 255); }
// The style's table holds floats from 0 to 1, so 217 becomes about 0.85. Entries that need
// transparency are written as ImVec4 directly, since this form is always opaque.
ImVec4 colour(int r, int g, int b) { return ImGui::ColorConvertU32ToFloat4(rgb(r, g, b)); }

}  // namespace

void torchlit(ImGuiStyle& style, engine::gui::Look& look) {
  // Widget states: stroke, text, fill.
  look.inactive = {rgb(90, 68, 38), rgb(217, 210, 195), rgb(42, 39, 35)};
  look.hovered = {rgb(154, 118, 66), rgb(240, 217, 168), rgb(58, 52, 43)};
  look.active = {rgb(232, 163, 61), rgb(232, 163, 61), rgb(74, 61, 42)};
  // An open combo pairs the stroke and text of the hovered state with the fill of the active one.
  look.open = {rgb(154, 118, 66), rgb(240, 217, 168), rgb(74, 61, 42)};
  look.selection_fill = rgb(107, 74, 26);
  look.selection_stroke = rgb(232, 163, 61);
  look.link = rgb(232, 163, 61);
  look.weak_text = rgb(140, 134, 122);
  look.strong_text = rgb(240, 217, 168);
  look.shadow = rgb(0, 0, 0);
  look.shadow_offset = {2, 2};

  style.WindowRounding = 0;
  style.ChildRounding = 0;
  style.FrameRounding = 0;
  style.PopupRounding = 0;
  style.ScrollbarRounding = 0;
  style.GrabRounding = 0;
  style.TabRounding = 0;
  style.WindowBorderSize = 1;
  style.PopupBorderSize = 1;
  // ImGui has a single border colour for windows and frames alike, so the strokes that vary by
  // widget state are kept in the look.
  style.FrameBorderSize = 0;

  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = colour(217, 210, 195);
  c[ImGuiCol_TextDisabled] = colour(140, 134, 122);
  c[ImGuiCol_WindowBg] = colour(28, 27, 25);
  // Fully transparent, so a child area shows the background of the window it lies in.
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = colour(28, 27, 25);
  c[ImGuiCol_Border] = colour(154, 118, 66);
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  // Text edits and scroll tracks lie on the extreme background.
  c[ImGuiCol_FrameBg] = colour(18, 17, 15);
  c[ImGuiCol_FrameBgHovered] = colour(18, 17, 15);
  c[ImGuiCol_FrameBgActive] = colour(18, 17, 15);
  // All title states equal the window's background, so focus does not change the bar's fill.
  c[ImGuiCol_TitleBg] = colour(28, 27, 25);
  c[ImGuiCol_TitleBgActive] = colour(28, 27, 25);
  c[ImGuiCol_TitleBgCollapsed] = colour(28, 27, 25);
  c[ImGuiCol_MenuBarBg] = colour(28, 27, 25);
  c[ImGuiCol_ScrollbarBg] = colour(18, 17, 15);
  c[ImGuiCol_ScrollbarGrab] = colour(90, 68, 38);
  c[ImGuiCol_ScrollbarGrabHovered] = colour(154, 118, 66);
  c[ImGuiCol_ScrollbarGrabActive] = colour(232, 163, 61);
  c[ImGuiCol_CheckMark] = colour(232, 163, 61);
  c[ImGuiCol_SliderGrab] = colour(154, 118, 66);
  c[ImGuiCol_SliderGrabActive] = colour(232, 163, 61);
  // The three button fills repeat those of look.inactive, look.hovered and look.active.
  c[ImGuiCol_Button] = colour(42, 39, 35);
  c[ImGuiCol_ButtonHovered] = colour(58, 52, 43);
  c[ImGuiCol_ButtonActive] = colour(74, 61, 42);
  // Selected entries and open combos.
  c[ImGuiCol_Header] = colour(107, 74, 26);
  c[ImGuiCol_HeaderHovered] = colour(58, 52, 43);
  c[ImGuiCol_HeaderActive] = colour(74, 61, 42);
  c[ImGuiCol_Separator] = colour(60, 56, 48);
  c[ImGuiCol_SeparatorHovered] = colour(154, 118, 66);
  c[ImGuiCol_SeparatorActive] = colour(232, 163, 61);
  c[ImGuiCol_ResizeGrip] = colour(42, 39, 35);
  c[ImGuiCol_ResizeGripHovered] = colour(154, 118, 66);
  c[ImGuiCol_ResizeGripActive] = colour(232, 163, 61);
  c[ImGuiCol_TableHeaderBg] = colour(28, 27, 25);
  c[ImGuiCol_TableBorderStrong] = colour(60, 56, 48);
  c[ImGuiCol_TableBorderLight] = colour(60, 56, 48);
  // Striped rows alternate with the faint background.
  c[ImGuiCol_TableRowBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_TableRowBgAlt] = colour(34, 32, 29);
  c[ImGuiCol_TextSelectedBg] = colour(107, 74, 26);
  c[ImGuiCol_DragDropTarget] = colour(232, 163, 61);
  // ImGui also fills progress bars with this colour.
  c[ImGuiCol_PlotHistogram] = colour(200, 170, 60);
  c[ImGuiCol_PlotHistogramHovered] = colour(232, 163, 61);
  c[ImGuiCol_NavHighlight] = colour(232, 163, 61);
  // Black at 35 percent, so what lies behind a modal window is darkened but still visible.
  c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0.35f);
}

engine::Outcome apply(engine::OptRes<engine::gui::GuiContexts> contexts, engine::Local<bool> applied) {
  // Tested before the flag, so a run without a primary context fails even when the theme is
  // already in place.
  if (!contexts || !contexts->primary()) return engine::fail("no primary GUI context");
  if (*applied) return engine::ok();
  // ImGui keeps a single style; the theme goes into it (and the look) once.
  torchlit(ImGui::GetStyle(), *contexts->look());
  *applied = true;
  return engine::ok();
}

}  // namespace client::skin
