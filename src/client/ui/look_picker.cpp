/*
 * Draws the window in which a player picks a new look from an offer, and sends the choice to the
 * server. The offer, a list of looks with a selected index, is the state the parts share: the list
 * writes the index on a click, and the preview and the button, drawn later in the same pass, read
 * it. Pictures are cells of one figure sheet, and the drawing helpers also record what they drew
 * while recording is on. Choosing and closing both empty the offer, after which nothing is drawn.
 */
#include "client/ui/look_picker.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "client/session/network.hpp"
#include "client/ui/ui.hpp"
#include "engine/gui.hpp"
#include "engine/gui_widgets.hpp"
#include "protocol/client_msg.hpp"

namespace client::look_picker {

namespace gui = engine::gui;

namespace {

// A look takes 12 cells, so a row holds three looks and the sheet 36 × 208 / 12 = 624, numbered 0
// to 623.
constexpr std::uint32_t kColumns = 36;
constexpr std::uint32_t kRows = 208;
constexpr int kPerRow = 6;
constexpr float kPicture = 48;
constexpr float kCell = 52;  // the picture with room for its outline
constexpr ImU32 kOutline = IM_COL32(255, 255, 0, 255);

// Cell `c` of the figure sheet at [min, max), recorded as a picture naming its cell; a cell
// outside the sheet draws nothing and is recorded as "no picture".
void picture(ImTextureID figures, std::uint32_t c, ImVec2 min, ImVec2 max) {
  const auto uv = gui::atlas_cell(kColumns, kRows, c);
  if (uv) ImGui::GetWindowDrawList()->AddImage(figures, min, max, uv->min, uv->max);
  gui::Recording& r = gui::recording();
  if (!r.on) return;
  gui::Shown s;
  s.kind = gui::Shown::Kind::Image;
  s.window = "look-picker";
  s.text = uv ? fmt::format("cell {}", c) : "no picture";
  s.min = min;
  s.max = max;
  r.items.push_back(std::move(s));
}

// A picture as an item of its own of `side` pixels.
void picture_item(ImTextureID figures, std::uint32_t c, float side) {
  // The position is read first because Dummy moves the cursor on; drawing through the draw list
  // reserves no space in the layout.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({side, side});
  picture(figures, c, at, {at.x + side, at.y + side});
}

// A two-pixel frame from the picture's edge outwards, recorded as its outer rectangle.
void outline(ImVec2 min, ImVec2 max) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 a{min.x - 2, min.y - 2}, b{max.x + 2, max.y + 2};
  // The top and bottom strips include the corners and the side strips fill the gap between them,
  // so nothing covers the picture. A picture from 10 to 58 gets a frame from 8 to 60.
  list->AddRectFilled(a, {b.x, min.y}, kOutline);
  list->AddRectFilled({a.x, max.y}, b, kOutline);
  list->AddRectFilled({a.x, min.y}, {min.x, max.y}, kOutline);
  list->AddRectFilled({max.x, min.y}, {b.x, max.y}, kOutline);
  gui::Recording& r = gui::recording();
  if (!r.on) return;
  gui::Shown s;
  s.kind = gui::Shown::Kind::Rect;
  s.window = "look-picker";
  s.text = "outline";
  s.colour = kOutline;
  s.min = a;
  s.max = b;
  r.items.push_back(std::move(s));
}

}  // namespace

std::uint32_t frame_at(double seconds) {
  const auto quarters = static_cast<long long>(std::floor(seconds * 4));
  return quarters % 2 == 0 ? 1 : 0;
}

void look_list(Offer& offer, ImTextureID figures) {
  const std::vector<std::uint16_t>& looks = offer.first;
  // Rounds up, so 7 looks give 2 rows and an empty offer gives 0.
  const int rows = int((looks.size() + kPerRow - 1) / kPerRow);
  const float row_height = kCell + ImGui::GetStyle().ItemSpacing.y;
  const float height = std::min(360.0f, float(rows) * row_height);
  // ImGui takes a height of 0 as "use the remaining space", so an empty list gets one pixel
  // instead.
  ImGui::BeginChild("look-list", {340, std::max(height, 1.0f)}, false);
  ImGuiListClipper clipper;
  clipper.Begin(rows, row_height);
  while (clipper.Step())
    for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row)
      for (int k = 0; k < kPerRow; ++k) {
        const std::size_t i = std::size_t(row) * kPerRow + std::size_t(k);
        if (i >= looks.size()) break;
        if (k > 0) ImGui::SameLine();
        // The buttons share the label "look", so the index is what tells them apart for ImGui.
        gui::SlotId id{int(i)};
        const ImVec2 at = ImGui::GetCursorScreenPos();
        if (ImGui::InvisibleButton("look", {kCell, kCell})) offer.second = i;
        const ImVec2 min{at.x + 2, at.y + 2}, max{min.x + kPicture, min.y + kPicture};
        picture(figures, cell(looks[i], 1, 0), min, max);
        if (offer.second == i) outline(min, max);
      }
  ImGui::EndChild();
}

void preview(ImTextureID figures, std::uint16_t look, std::uint32_t frame) {
  ui::strong("Front");
  picture_item(figures, cell(look, 1, 0), 128);
  ImGui::Dummy({0, 8});
  ui::strong("Walking");
  constexpr std::pair<std::uint32_t, const char*> directions[] = {{1, "Down"}, {2, "Left"}, {0, "Up"}, {3, "Right"}};
  bool first = true;
  for (const auto& [direction, word] : directions) {
    if (!first) ImGui::SameLine();
    first = false;
    ImGui::BeginGroup();
    picture_item(figures, cell(look, direction, frame), 64);
    ui::weak(word);
    ImGui::EndGroup();
  }
}

void window(std::optional<Offer>& offer, ImTextureID figures, const network::Net& net) {
  if (!offer) return;
  bool open = true;
  // Only noted inside the window and acted on after it, so the offer stays in place while the body
  // still reads it.
  bool chosen = false;
  if (ui::Window w{"Appearance Orb", "look-picker", &open, ui::centre(true),
                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse}) {
    gui::text("Pick a new look. The orb is used up when you choose; closing keeps it.");
    ImGui::Dummy({0, 4});
    ImGui::BeginGroup();
    ImGui::Dummy({340, 0});
    ui::strong(fmt::format("{} looks", offer->first.size()));
    look_list(*offer, figures);
    ImGui::EndGroup();
    // A vertical separator between the two parts.
    ImGui::SameLine();
    const ImVec2 top = ImGui::GetCursorScreenPos();
    // This is the size of the group just closed; it has to be read before the Dummy below becomes
    // the last item.
    const float height = ImGui::GetItemRectSize().y;
    ImGui::GetWindowDrawList()->AddLine(top, {top.x, top.y + height}, ImGui::GetColorU32(ImGuiCol_Separator));
    ImGui::Dummy({1, height});
    // Without a selected look, as in an empty offer, neither preview nor button appears, so
    // `chosen` implies a valid index for the send below.
    if (offer->second < offer->first.size()) {
      ImGui::SameLine();
      ImGui::BeginGroup();
      ImGui::Dummy({290, 0});
      preview(figures, offer->first[offer->second], frame_at(ImGui::GetTime()));
      ImGui::Dummy({0, 8});
      chosen = gui::button("Choose this look");
      ImGui::EndGroup();
    }
  }
  if (chosen) {
    ui::send(net, protocol::ClientMsg::ChooseLook{offer->first[offer->second]});
    offer.reset();
  } else if (!open) {
    offer.reset();
  }
}

}  // namespace client::look_picker
