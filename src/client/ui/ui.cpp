/*
 * Thin helpers over ImGui and the engine's GUI layer, with two for sending messages. The window,
 * area, scroll area and grid classes begin in the constructor and end in the destructor, so their
 * lifetimes must nest just as ImGui's begin and end calls do. A `Place` carries a point, a pivot
 * and whether the window is held there. `send` is the gate that checks a message's size before it
 * reaches the network.
 */
#include "client/ui/ui.hpp"

#include <imgui_internal.h>
#include <spdlog/spdlog.h>

#include <fmt/format.h>

#include <algorithm>
#include <cfloat>

#include "client/session/network.hpp"
#include "client/session/session.hpp"
#include "protocol/frame.hpp"

namespace client::ui {

namespace gui = engine::gui;

Place first_at(float x, float y) { return {{x, y}, {0, 0}, false}; }

// The pivot 0.5 puts the window's own middle on the point: on a display 800 wide, a window of 200
// starts at 300.
Place centre(bool anchored) {
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  return {{size.x / 2, size.y / 2}, {0.5f, 0.5f}, anchored};
}

Place top_centre(float y, bool anchored) { return {{ImGui::GetIO().DisplaySize.x / 2, y}, {0.5f, 0}, anchored}; }

Window::Window(std::string_view title, std::string_view id, bool* open, Place first, ImGuiWindowFlags flags) {
  // Has to come before the window begins. An anchored place is set again each frame; any other
  // only on first use, so a window the player has moved stays put.
  ImGui::SetNextWindowPos(first.at, first.anchored ? ImGuiCond_Always : ImGuiCond_FirstUseEver, first.pivot);
  shown_ = gui::begin_window(title, id, open, flags, kTitle);
}

// ImGui wants this call even when the window is collapsed or clipped.
Window::~Window() { ImGui::End(); }

Area::Area(std::string_view id, ImVec2 at, std::optional<ImVec2> size, std::optional<ImU32> fill, float margin,
           ImVec2 pivot) {
  ImGuiWindowFlags flags = 0;
  ImGui::SetNextWindowPos(at, ImGuiCond_Always, pivot);
  // ImGui reads a side of 0 as "fit the content": an empty side is the smallest positive one.
  if (size) ImGui::SetNextWindowSize({std::max(size->x, FLT_MIN), std::max(size->y, FLT_MIN)}, ImGuiCond_Always);
  else flags |= ImGuiWindowFlags_AlwaysAutoResize;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {margin, margin});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  // Otherwise ImGui would widen a small area to the style's minimum size.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, {0, 0});
  if (fill) ImGui::PushStyleColor(ImGuiCol_WindowBg, *fill);
  flags |= ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
           ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing;
  if (!fill) flags |= ImGuiWindowFlags_NoBackground;
  gui::begin_window({}, id, nullptr, flags);
  // Undone as soon as the window has begun, so its contents get the normal style. The pops must
  // match the pushes: three variables, and a colour only with a fill.
  if (fill) ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
}

Area::~Area() { ImGui::End(); }

void weak(std::string_view s) { gui::text(s, {gui::look().weak_text}); }
void strong(std::string_view s) { gui::text(s, {gui::look().strong_text, gui::fonts().bold}); }
void heading(std::string_view s) { gui::text(s, {std::nullopt, gui::fonts().heading}); }
void mono(std::string_view s) { gui::text(s, {std::nullopt, gui::fonts().mono_body}); }

void outlined(ImDrawList* list, ImFont* font, float size, ImVec2 origin, std::string_view s, ImU32 colour,
              ImU32 outline) {
  if (s.empty()) return;
  // The eight shifted copies go first, so the text itself ends up on top.
  static const ImVec2 around[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  for (ImVec2 d : around) list->AddText(font, size, {origin.x + d.x, origin.y + d.y}, outline, s.data(), s.data() + s.size());
  list->AddText(font, size, origin, colour, s.data(), s.data() + s.size());
}

bool selected_button(std::string_view label, bool selected, std::string_view tip, ImVec2 size) {
  gui::ButtonLook look;
  look.selected = selected;
  look.tip = tip;
  look.size = size;
  return gui::button(label, look);
}

bool link(std::string_view label) {
  gui::ButtonLook look;
  look.link = true;
  return gui::button(label, look);
}

WrapRow::WrapRow(std::optional<float> width) {
  // Kept as an x position within the window, not as a width, to compare directly with the cursor.
  right_ = width ? ImGui::GetCursorPosX() + *width : ImGui::GetWindowContentRegionMax().x;
}

void WrapRow::next(float width) {
  if (first_) {
    first_ = false;
    return;
  }
  ImGui::SameLine();
  // With the edge at 200 and the cursor at 150, an item of 60 would reach 210 and so starts a new
  // line.
  if (ImGui::GetCursorPosX() + width > right_) ImGui::NewLine();
}

ScrollArea::ScrollArea(std::string_view id, float height, bool shrink) : shrink_(shrink) {
  // Taken before the child begins, so the key belongs to the parent window.
  key_ = ImGui::GetID(id.data(), id.data() + id.size());
  float h = height;
  // Nothing is stored in the first frame, so the full height is used. Content of 90 under a limit
  // of 320 then gives 90 in the next one.
  if (shrink) h = std::min(height, ImGui::GetStateStorage()->GetFloat(key_, height));
  ImGui::BeginChild(key_, {0, std::max(h, 0.0f)}, false);
}

ScrollArea::~ScrollArea() {
  // Measured before `EndChild`, while the child is still the current window; the height is stored
  // after it, in the parent's storage, where the constructor reads it.
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const float content = w->DC.CursorMaxPos.y - w->DC.CursorStartPos.y;
  ImGui::EndChild();
  // The content's height, for the next frame's size.
  if (shrink_) ImGui::GetStateStorage()->SetFloat(key_, content);
}

Grid::Grid(std::string_view id, int columns, ImVec2 spacing, bool striped) {
  std::string label(id);
  // Half the spacing on each side of a cell adds up to the whole between two: 12 gives 6 and 6.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {spacing.x / 2, spacing.y / 2});
  ImGuiTableFlags flags = ImGuiTableFlags_SizingFixedFit;
  if (striped) flags |= ImGuiTableFlags_RowBg;
  open_ = ImGui::BeginTable(label.c_str(), columns, flags);
  ImGui::PopStyleVar();
}

Grid::~Grid() {
  // Unlike a window, a table may be ended only if it was begun with success.
  if (open_) ImGui::EndTable();
}

void Grid::row() { ImGui::TableNextRow(); }
// Needed before the first cell of a row too, since `row` does not enter a column.
void Grid::cell() { ImGui::TableNextColumn(); }

void bar(std::string_view label, std::uint32_t value, std::uint32_t max, const std::array<std::uint8_t, 3>& fill) {
  // A maximum of 0 counts as 1 to avoid dividing by zero, and 150 of 100 fills the bar but no
  // more; the label keeps the raw numbers.
  const float fraction = std::min(float(value) / float(std::max<std::uint32_t>(max, 1)), 1.0f);
  gui::progress(fraction, fmt::format("{} {} / {}", label, value, max), colour(fill));
}

bool send(const network::Net& net, protocol::ClientMsg msg) {
  // Checked before the message is moved away. The result lets a caller skip what should follow, as
  // the staff panel does with its lists request.
  const auto fit = protocol::fits_one_frame(msg);
  if (!fit.fits) {
    spdlog::warn("not sent: a message of {} bytes does not fit one frame", fit.payload_size);
    return false;
  }
  net.send(std::move(msg));
  return true;
}

void close_shop(session::Session& session, const network::Net& net) {
  // Empties the session's shop and keeps the old value, so a second call finds nothing and sends
  // nothing.
  auto shop = std::exchange(session.shop, std::nullopt);
  if (shop) send(net, protocol::ClientMsg::CloseShop{});
}

}  // namespace client::ui
