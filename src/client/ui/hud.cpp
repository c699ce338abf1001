/*
 * Draws the display around the map view in ImGui's immediate mode: a function lays out its items
 * at the cursor and reads their clicks in the same pass. The panel sets the strip beside the
 * stats; the strip flips window flags in the session, while the stats block also sends messages to
 * the server. The overlay and the name's own drawing both take their size from `name_layout`, so
 * the centring agrees with what is drawn. Effects are filtered by the session's clock and stay in
 * its list, which this code only reads.
 */
#include "client/ui/hud.hpp"

#include <fmt/format.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <limits>
#include <string>
#include <utility>

#include "client/session/network.hpp"
#include "client/session/session.hpp"
#include "client/ui/ui.hpp"
#include "game_core/map.hpp"
#include "game_core/stats.hpp"
#include "protocol/client_msg.hpp"

namespace {

// The map name's font size and laid-out size: 20 points, smaller when that is wider than 358.4.
std::pair<float, ImVec2> name_layout(const game_core::map::Map& map) {
  ImFont* font = engine::gui::fonts().mono;
  const char* begin = map.name.c_str();
  const char* end = begin + map.name.size();
  float size = font->FontSize;
  ImVec2 laid = font->CalcTextSizeA(size, FLT_MAX, 0, begin, end);
  constexpr float kWidest = 358.4f;
  // Scales the font by how far the name is too wide: at 20 points a name 716.8 wide gets 20 *
  // 358.4 / 716.8 = 10 points.
  if (laid.x > kWidest) {
    size = size * kWidest / laid.x;
    // Measured again at the new size, so that the height shrinks too and callers get the size that
    // will be drawn.
    laid = font->CalcTextSizeA(size, FLT_MAX, 0, begin, end);
  }
  return {size, laid};
}

}  // namespace

namespace client::hud {

namespace gui = engine::gui;

namespace {

constexpr float kButton = 38;

// The location line's text: where I stand on the map.
std::string location(const game_core::map::Map& map, game_core::map::TilePos tile) {
  return fmt::format("{} · {}, {}", map.describe(), tile.x, tile.y);
}

}  // namespace

void panel(session::Session& session, const network::Net& net) {
  // The padding of 6 on each side leaves 276 by 372 points for the contents.
  ui::Area area("stats-panel", {512, 0}, ImVec2{288, 384}, IM_COL32(28, 27, 25, 255), 6);
  // The group turns the whole column into one item, so `SameLine` continues beside the column and
  // not beside its last button. The second group keeps the rows of the stats to the right of the
  // separator.
  ImGui::BeginGroup();
  strip(session);
  ImGui::EndGroup();
  ImGui::SameLine();
  ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
  ImGui::SameLine();
  ImGui::BeginGroup();
  stats(session, net);
  ImGui::EndGroup();
}

void strip(session::Session& session) {
  // `flag` points into the session and is null for a button that opens nothing yet.
  struct Entry {
    const char* label;
    const char* tip;
    bool* flag;
  };
  const Entry entries[] = {
      {"Eq", "Equipment", &session.equipment_open},
      {"Inv", "Inventory", &session.inventory_open},
      {"Spl", "Spellbook", &session.spell_book_open},
      {"?", "Not decided yet", nullptr},
      {"Map", "Map (not decided yet)", nullptr},
      {"Gld", "Guild", &session.guild_open},
      {"Chr", "Character stats", &session.character_open},
      {"Top", "Rankings", &session.rankings.open},
  };
  // The look is chosen before the click is known, so a button changes to selected on the next
  // frame. A null flag is tested both for the look and for the click.
  for (const Entry& e : entries)
    if (ui::selected_button(e.label, e.flag && *e.flag, e.tip, {kButton, kButton}) && e.flag) *e.flag = !*e.flag;
}

// Clicks are kept in locals and acted on at the end, after all the items have been laid out.
void stats(session::Session& session, const network::Net& net) {
  // Until a sheet arrives this line stands for the whole block, the bottom buttons included.
  if (!session.sheet) {
    gui::text("Waiting for the server…");
    return;
  }
  const protocol::CharacterSheet& sheet = *session.sheet;
  ui::bar("HP", sheet.hp, sheet.max_hp, {190, 60, 60});
  // A character without mana gets no MP bar; the HP bar is drawn even for a maximum of 0.
  if (sheet.max_mp != 0) ui::bar("MP", sheet.mp, sheet.max_mp, {60, 100, 200});
  ImGui::Dummy({0, 4});
  ui::strong(fmt::format("{} · level {}", sheet.name, sheet.level));
  if (sheet.next_level) {
    // A threshold of 0 counts as 1 to avoid dividing by zero. The fill stops at 1 while the text
    // keeps the real numbers: 400 of 300 fills the bar and reads "EXP 400 / 300".
    const double fraction = double(sheet.experience) / double(std::max<std::uint64_t>(*sheet.next_level, 1));
    gui::progress(float(std::min(fraction, 1.0)), fmt::format("EXP {} / {}", sheet.experience, *sheet.next_level),
                  IM_COL32(200, 170, 60, 255));
  } else {
    gui::text(fmt::format("EXP {} (highest level)", sheet.experience));
  }
  ImGui::Dummy({0, 4});

  std::optional<game_core::stats::Stat> spend;
  if (ui::Grid grid{"stats-panel-stats", 3, {12, 4}, false}) {
    int row = 0;
    for (game_core::stats::Stat stat : game_core::stats::kStats) {
      grid.row();
      grid.cell();
      gui::text(game_core::stats::name(stat));
      grid.cell();
      // Added as `unsigned`, so the sum can pass the 16-bit range before it is capped: 65000 +
      // 1000 = 66000 shows as 65535.
      const unsigned total = unsigned(game_core::stats::get(sheet.base_stats, stat)) +
                             unsigned(game_core::stats::get(sheet.item_stats, stat));
      gui::text(std::to_string(std::min(total, unsigned(std::numeric_limits<std::uint16_t>::max()))));
      grid.cell();
      gui::ButtonLook plus;
      plus.small = true;
      plus.tip = "Spend a stat point";
      // The row number tells the equal "+" labels apart. Without points the cell stays empty, so
      // the grid keeps its three columns.
      if (sheet.points != 0 && gui::button(row, "+", plus)) spend = stat;
      ++row;
    }
  }
  gui::text(fmt::format("Points to spend: {}", sheet.points));

  // The bottom row, in what is left of the panel's 372-point region.
  const float bottom = ImGui::GetWindowContentRegionMax().y - ImGui::GetFrameHeight();
  // Moves the cursor down only. When the contents already reach further, the buttons follow them
  // instead of being drawn over them.
  if (ImGui::GetCursorPosY() < bottom) ImGui::SetCursorPosY(bottom);
  const bool settings = gui::button("Settings…");
  ImGui::SameLine();
  const bool log_out = gui::button("Log out");

  if (spend) ui::send(net, protocol::ClientMsg::SpendStatPoint{*spend});
  if (settings) session.settings_open = !session.settings_open;
  // `try_leave_game` may refuse, for instance under a hostile spell, and then gives no message to
  // send.
  if (log_out)
    if (auto leave = session.try_leave_game()) ui::send(net, std::move(*leave));
}

void map_overlay(const session::Session& session, const game_core::map::Map& map,
                 std::optional<game_core::map::TilePos> tile) {
  // The pivot of 0.5 puts the middle of the area at x = 256, whatever its width.
  ui::Area area("map-overlay", {256, 6}, std::nullopt, std::nullopt, 0, {0.5f, 0});
  std::optional<std::string> line;
  if (session.show_location && tile) line = location(map, *tile);
  // Each line centred on the wider one.
  const float name_width = name_layout(map).second.x + 2;
  // Without a location line the width is 0, so the name alone decides.
  const float line_width =
      line ? gui::fonts().mono_body->CalcTextSizeA(gui::fonts().mono_body->FontSize, FLT_MAX, 0, line->c_str()).x : 0;
  const float width = std::max(name_width, line_width);
  const float left = ImGui::GetCursorPosX();
  ImGui::SetCursorPosX(left + std::max(0.0f, (width - name_width) / 2));
  ui::map_name(map);
  if (line) {
    ImGui::SetCursorPosX(left + std::max(0.0f, (width - line_width) / 2));
    ui::mono(*line);
  }
}

}  // namespace client::hud

namespace client::ui {

namespace gui = engine::gui;

namespace {

// The text and outline colours of a map name by its zone.
std::pair<ImU32, ImU32> zone_colours(game_core::zone::Zone zone) {
  using game_core::zone::Zone;
  constexpr ImU32 black = IM_COL32(0, 0, 0, 255);
  switch (zone) {
    case Zone::Safe: return {IM_COL32(255, 255, 255, 255), black};
    case Zone::Regular: return {IM_COL32(160, 160, 160, 255), black};
    case Zone::Exp: return {IM_COL32(204, 85, 0, 255), black};
    case Zone::Gold: return {IM_COL32(255, 200, 40, 255), black};
    case Zone::Danger: return {IM_COL32(220, 30, 30, 255), black};
    // The one zone with dark text, so its outline is light to keep the name readable.
    case Zone::Deadly: return {black, IM_COL32(200, 200, 200, 255)};
  }
  // Reached only for a value outside the listed zones, which then looks like a safe one.
  return {IM_COL32(255, 255, 255, 255), black};
}

// A kind that matches none of the tests gives an empty text.
std::string effect_tip(const protocol::RunningKind& kind) {
  using K = protocol::RunningKind;
  if (kind.is<K::DamageOverTime>()) return "Damage over time";
  if (kind.is<K::HealingOverTime>()) return "Healing over time";
  if (kind.is<K::Stun>()) return "Stunned: no moving, attacking, casting or using items";
  if (kind.is<K::Reveal>()) return "Reveals your target's health bar";
  if (const auto* change = kind.get_if<K::StatChange>()) {
    // A plus sign before a positive amount only: no change reads "0".
    const char* sign = change->amount > 0 ? "+" : "";
    // A negative amount brings its own sign: 5 reads "Strength +5" and -3 reads "Agility -3".
    return fmt::format("{} {}{}", game_core::stats::name(change->stat), sign, change->amount);
  }
  return {};
}

}  // namespace

void map_name(const game_core::map::Map& map) {
  const auto [text_colour, outline] = zone_colours(map.zone);
  const auto [size, laid] = name_layout(map);
  // Taken before `Dummy`, which moves the cursor on.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Text put straight on the draw list takes no room in the layout, so its size is reserved here,
  // with 1 point on each side for the outline.
  ImGui::Dummy({laid.x + 2, laid.y + 2});
  outlined(ImGui::GetWindowDrawList(), gui::fonts().mono, size, {at.x + 1, at.y + 1}, map.name, text_colour, outline);
  // Drawn text of this sort is no ImGui item, so it is noted by hand for the record of what was
  // shown.
  gui::note_text(map.name, text_colour);
}

void effect_labels(const session::Session& session) {
  const session::Instant now = session.now();
  // The pointers refer to entries of `session.effects`, which must not change until the labels are
  // drawn.
  std::vector<std::pair<std::string, const protocol::RunningView*>> running;
  for (const auto& [effect, end] : session.effects) {
    if (end <= now) continue;
    const auto left = end - now;
    // Rounds up to whole seconds: 1200 ms gives 2 and exactly 1000 ms gives 1. Ended effects were
    // skipped above, so 0 is never shown.
    const auto seconds = (left + std::chrono::seconds(1) - std::chrono::nanoseconds(1)) / std::chrono::seconds(1);
    running.emplace_back(fmt::format("{} {}s", effect.name, seconds), &effect);
  }
  // Leaves before the area is made, so no empty one appears.
  if (running.empty()) return;
  // The pivot of 1 fixes the right edge at x = 506, and the area grows to the left.
  Area area("effect-labels", {506, 6}, std::nullopt, std::nullopt, 0, {1, 0});
  WrapRow row(494.0f);
  for (const auto& [label, effect] : running) {
    const ImU32 colour = effect->hostile ? IM_COL32(235, 90, 80, 255) : IM_COL32(110, 210, 120, 255);
    // The row needs the label's width before it is drawn, to decide whether it still fits.
    row.next(gui::fonts().small->CalcTextSizeA(gui::fonts().small->FontSize, FLT_MAX, 0, label.c_str()).x);
    gui::text(label, {colour, gui::fonts().small});
    gui::tip(effect_tip(effect->kind));
  }
}

}  // namespace client::ui
