/*
 * Draws the staff panel and turns its clicks into command text. `window` draws the tab buttons,
 * then passes one list of commands to the body of the chosen tab; the body appends finished lines,
 * and they are sent only after the window has ended. The typed fields stay plain strings in
 * `StaffPanel` and are read as numbers only when a button needs them, with a fallback for what
 * cannot be read. The line builders all go through `command`, which drops empty parts, so an
 * optional argument is left out by passing an empty string.
 */
#include "client/ui/staff.hpp"

#include <fmt/format.h>

#include <charconv>

#include "client/session/network.hpp"
#include "client/ui/ui.hpp"
#include "engine/gui_widgets.hpp"
#include "game_core/text.hpp"
#include "protocol/client_msg.hpp"

namespace client::staff {

namespace gui = engine::gui;

namespace {

// An upper limit: the lists pass `shrink`, so a short one takes only the height of its content.
constexpr float kListHeight = 320;

// A whole trimmed decimal number with an optional leading plus sign.
template <class T>
std::optional<T> read_number(std::string_view text) {
  text = game_core::text::trim(text);
  // `std::from_chars` does not accept a plus sign, so it goes first: " +15 " is trimmed to "+15"
  // and read as 15.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end must be reached: "3d" and "1.5" both parse as 3 but leave characters over. A value too
  // large for `T` comes back as an error, such as 70000 for 16 bits.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Whether UTF-8 text holds a Unicode white space character.
bool holds_white_space(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells the length of the sequence; a stray continuation byte counts as one, so
    // the loop always moves on.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // The shift keeps the lead's payload bits. For U+3000, bytes E3 80 80, the length is 3, the
    // mask 0x0F and the start 3; two further bytes of six zero bits each make it 0x3000.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    if (game_core::text::is_white_space(c)) return true;
    i += length;
  }
  return false;
}

// The edit works on `value` in place, so the typed text stays in the panel from frame to frame.
void field(std::string_view label, std::string_view id, std::string& value, std::string_view hint, float width) {
  gui::text(label);
  ImGui::SameLine();
  gui::EditLook look;
  look.hint = hint;
  look.width = width;
  gui::text_edit(id, value, look);
}

// Relies on the order of the roles: Developer and those above it pass. The root warp buttons
// instead ask for Admin exactly.
bool may_ban(protocol::Role role) { return role >= protocol::Role::Developer; }

}  // namespace

std::string command(std::span<const std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) {
    part = game_core::text::trim(part);
    if (part.empty()) continue;
    // The space goes in only before a later part, so a dropped one leaves no gap: "/ban", "Bob",
    // "", "spam" gives "/ban Bob spam".
    if (!out.empty()) out += ' ';
    out.append(part);
  }
  return out;
}

// The views may point into temporaries of the call, such as a `std::to_string` result; these live
// until the call is over, and the result owns its text.
std::string command(std::initializer_list<std::string_view> parts) {
  return command(std::span<const std::string_view>(parts.begin(), parts.size()));
}

std::string name_argument(std::string_view name) {
  // Trimmed before the test, so " Bob " needs no quotation marks while "Ann Lee" gets them.
  name = game_core::text::trim(name);
  if (!holds_white_space(name)) return std::string(name);
  return fmt::format("\"{}\"", name);
}

std::string mute_line(std::string_view name, std::string_view minutes, std::string_view reason) {
  std::uint32_t m = read_number<std::uint32_t>(minutes).value_or(0);
  // A typed 0 and an unreadable number both end here as 10 minutes, the value the field's hint
  // shows.
  if (m < 1) m = 10;
  return command({"/mute", name_argument(name), std::to_string(m), reason});
}

std::string ban_line(std::string_view name, std::string_view days, std::string_view reason) {
  const std::uint32_t d = read_number<std::uint32_t>(days).value_or(0);
  // Without a count of at least 1 the days are left out altogether, where a mute falls back to a
  // number.
  return command({"/ban", name_argument(name), d >= 1 ? std::to_string(d) : std::string(), reason});
}

std::string warp_line(std::string_view warp_name, std::string_view x, std::string_view y) {
  // Each coordinate falls back on its own: "+12" and an empty y give 12 and 6.
  return command({"/warp", warp_name, std::to_string(read_number<std::uint16_t>(x).value_or(7)),
                  std::to_string(read_number<std::uint16_t>(y).value_or(6))});
}

void players_tab(StaffPanel& panel, protocol::Role role, std::vector<std::string>& commands) {
  field("Reason", "staff-reason", panel.reason, "optional", 200);
  ImGui::SameLine();
  field("Mute minutes", "staff-mute-minutes", panel.mute_minutes, "10", 40);
  if (may_ban(role)) {
    ImGui::SameLine();
    field("Ban days", "staff-ban-days", panel.ban_days, "for good", 40);
  }
  ImGui::Separator();
  ui::ScrollArea area("staff-players-list", kListHeight, true);
  if (ui::Grid grid{"staff-players", 5, {12, 2}}) {
    // Only the rows in view are built: the list may hold every player online.
    ImGuiListClipper clipper;
    // The clipper takes the row height from the first row it measures, so all rows must be equally
    // high.
    clipper.Begin(int(panel.players.size()));
    while (clipper.Step())
      for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
        const protocol::console::OnlinePlayer& p = panel.players[std::size_t(row)];
        // The buttons have the same labels in each row; the index in the full list, not in the
        // visible part, keeps their ids apart while scrolling.
        gui::SlotId id(row);
        grid.row();
        grid.cell();
        gui::text(p.name);
        grid.cell();
        gui::text(p.role.name());
        grid.cell();
        gui::text(fmt::format("level {}", p.level));
        grid.cell();
        gui::text(p.detail);
        grid.cell();
        // For the commands put together here. `mute_line` and `ban_line` quote the name themselves
        // and so get the raw `p.name`; passing this one would quote it twice.
        const std::string name = name_argument(p.name);
        if (gui::button("Go to")) commands.push_back(command({"/goto", name}));
        ImGui::SameLine();
        if (gui::button("Summon")) commands.push_back(command({"/summon", name}));
        ImGui::SameLine();
        if (gui::button("Kick")) commands.push_back(command({"/kick", name, panel.reason}));
        ImGui::SameLine();
        if (gui::button("Mute")) commands.push_back(mute_line(p.name, panel.mute_minutes, panel.reason));
        if (may_ban(role)) {
          ImGui::SameLine();
          if (gui::button("Ban")) commands.push_back(ban_line(p.name, panel.ban_days, panel.reason));
        }
      }
  }
}

void maps_tab(StaffPanel& panel, protocol::Role role, const std::optional<Position>& position,
              std::vector<std::string>& commands) {
  gui::text("This map:");
  ImGui::SameLine();
  gui::ButtonLook respawn;
  respawn.tip = "Reset its monsters and items";
  if (gui::button("Respawn", respawn)) commands.push_back(command({"/respawn"}));
  if (role == protocol::Role::Admin) {
    // Without a known tile there is nothing to send, so only this button goes; clearing the
    // override needs no position.
    if (position) {
      ImGui::SameLine();
      if (gui::button("Make my tile the root warp"))
        commands.push_back(
            command({"/setroot", position->map, std::to_string(position->x), std::to_string(position->y)}));
    }
    ImGui::SameLine();
    gui::ButtonLook clear;
    clear.tip = "Go back to world.ron's root warp";
    if (gui::button("Clear root override", clear)) commands.push_back(command({"/clearroot"}));
  }
  ImGui::Separator();
  gui::text("Warp to tile");
  gui::EditLook look;
  look.width = 30;
  // The hints 7 and 6 repeat the fallbacks in `warp_line`; change them together.
  look.hint = "7";
  ImGui::SameLine();
  gui::text_edit("staff-warp-x", panel.warp_x, look);
  look.hint = "6";
  ImGui::SameLine();
  gui::text_edit("staff-warp-y", panel.warp_y, look);
  ui::ScrollArea area("staff-maps-list", kListHeight, true);
  if (ui::Grid grid{"staff-maps", 2, {12, 2}}) {
    int row = 0;
    for (const protocol::StaffMap& m : panel.maps) {
      gui::SlotId id(row++);
      grid.row();
      grid.cell();
      gui::text(m.label);
      grid.cell();
      if (gui::button("Warp")) commands.push_back(warp_line(m.warp_name, panel.warp_x, panel.warp_y));
    }
  }
}

void bans_tab(const StaffPanel& panel, std::vector<std::string>& commands) {
  if (panel.bans.empty()) {
    gui::text("Nobody is banned.");
    return;
  }
  ui::ScrollArea area("staff-bans-list", kListHeight, true);
  if (ui::Grid grid{"staff-bans", 5, {12, 2}}) {
    int row = 0;
    for (const protocol::StaffBan& b : panel.bans) {
      gui::SlotId id(row++);
      grid.row();
      grid.cell();
      const std::string names =
          b.characters.empty() ? "no characters" : fmt::format("{}", fmt::join(b.characters, ", "));
      gui::text(fmt::format("{} (account {})", names, b.account));
      grid.cell();
      gui::text(b.detail);
      grid.cell();
      gui::text(b.detail2);
      grid.cell();
      gui::text(fmt::format("by {}", b.banned_by));
      grid.cell();
      // The command names a character, so a ban without one cannot be lifted from here. Otherwise
      // the first character stands for the whole account.
      if (b.characters.empty()) {
        ui::weak("no character to name");
      } else if (gui::button("Unban")) {
        commands.push_back(command({"/unban", name_argument(b.characters.front())}));
      }
    }
  }
}

void window(StaffPanel& panel, const network::Net& net, protocol::Role role, const std::optional<Position>& position) {
  if (!panel.open) return;
  ImGui::SetNextWindowSize({560, 0}, ImGuiCond_FirstUseEver);
  // Declared outside the window's scope, since the list is sent after the window has ended.
  std::vector<std::string> commands;
  if (ui::Window w{"Staff panel", "staff-panel", &panel.open, ui::first_at(60, 40)}) {
    // Ends on the same line, so that the next tab or Refresh follows. The tabs are drawn before
    // the switch below, so a click changes the body in the same frame.
    const auto tab = [&](Tab which, std::string label) {
      if (ui::selected_button(label, panel.tab == which)) panel.tab = which;
      ImGui::SameLine();
    };
    tab(Tab::Players, fmt::format("Players ({})", panel.players.size()));
    tab(Tab::Maps, fmt::format("Maps ({})", panel.maps.size()));
    if (may_ban(role)) tab(Tab::Bans, fmt::format("Bans ({})", panel.bans.size()));
    if (gui::button("Refresh")) ui::send(net, protocol::ClientMsg::RequestStaffLists{});
    ImGui::Separator();
    switch (panel.tab) {
      case Tab::Players: players_tab(panel, role, commands); break;
      case Tab::Maps: maps_tab(panel, role, position, commands); break;
      case Tab::Bans: bans_tab(panel, commands); break;
    }
  }
  // A command too long for one frame is dropped with its lists request.
  for (std::string& text : commands)
    if (ui::send(net, protocol::ClientMsg::Chat{std::move(text)}))
      ui::send(net, protocol::ClientMsg::RequestStaffLists{});
}

}  // namespace client::staff
