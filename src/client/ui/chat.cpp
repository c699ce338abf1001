/*
 * Turns chat, presence and rank-up data into chat lines, and draws the panel that filters, colours
 * and scrolls them. The builders stamp a kind on every line, and that kind later decides which
 * filters show it and which colour it takes when it has none of its own. On a frame, panel draws
 * the session's lines through the session's filter, then edits the session's input text in place.
 * When the field reports Enter, send_typed empties that text and sends it or flips the location
 * line. Lines, filter and input all live in the session, so nothing is kept here between frames.
 */
#include "client/ui/chat.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "client/session/network.hpp"
#include "client/session/session.hpp"
#include "client/ui/ui.hpp"
#include "engine/gui.hpp"

namespace client::chat {

// The number carries over unchanged, so both enums must keep the same order: system kind 3 becomes
// Action.
LineKind system_kind(protocol::SystemLineKind kind) { return LineKind(std::uint8_t(kind)); }

ChatLine chat_line(protocol::ChatKind kind, const std::string& name, const std::string& text) {
  using K = protocol::ChatKind;
  switch (kind) {
    case K::Say: return {fmt::format("{} says, '{}'", name, text), std::nullopt, LineKind::Say};
    case K::Broadcast: return {fmt::format("{}: {}", name, text), std::nullopt, LineKind::Broadcast};
    case K::Emote: return {fmt::format("{} {}", name, text), std::nullopt, LineKind::Emote};
    case K::Tell: return {fmt::format("{} tells you, '{}'", name, text), std::nullopt, LineKind::Tell};
    // Shares Tell with incoming messages, so both halves of a private talk appear under PM in one
    // colour.
    case K::TellSent:
      return {fmt::format("You tell {}, '{}'", name, text), std::nullopt, LineKind::Tell};
    case K::BroadcastPlain:
      return {fmt::format("{}: {}", name, text), std::nullopt, LineKind::BroadcastPlain};
    case K::Party: return {fmt::format("[Party] {}: {}", name, text), std::nullopt, LineKind::Party};
    case K::Guild: break;
  }
  // Guild, and any kind above it: the guild's line.
  return {fmt::format("[Guild] {}: {}", name, text), std::nullopt, LineKind::Guild};
}

ChatLine presence_line(const std::string& clock, const std::string& name, std::uint16_t level,
                       const std::string& class_name, const std::optional<std::string>& title,
                       std::optional<protocol::Rgb> colour, bool entered) {
  // Leaving ignores level, class, title and colour; the line falls back to the colour of Left.
  if (!entered) {
    return {fmt::format("[{}]: {} has left {}!", clock, name, kGameTitle), std::nullopt,
            LineKind::Left};
  }
  // A title replaces level and class: without one, level 12 and class "Mage" give "lvl 12 Mage".
  std::string who = title ? *title : fmt::format("lvl {} {}", level, class_name);
  return {fmt::format("[{}]: {} ({}) has entered the {} realm!", clock, name, who, kGameTitle),
          colour, LineKind::Entered};
}

ChatLine rank_up_line(const std::string& name, const std::string& rank,
                      std::optional<protocol::Rgb> colour) {
  return {fmt::format("{} has risen to the rank of {}!", name, rank), colour,
          LineKind::Announcement};
}

}  // namespace client::chat

// --- the chat panel

namespace client::chat {

namespace gui = engine::gui;

std::string_view label(ChatFilter filter) {
  // Indexed by the filter's number, so the order must follow ChatFilter.
  static constexpr std::string_view labels[] = {"All", "Map", "Bcast", "PM", "Party", "Guild", "Admin", "Action", "Login"};
  return labels[std::size_t(filter)];
}

bool shows(ChatFilter filter, LineKind kind) {
  using K = LineKind;
  switch (filter) {
    case ChatFilter::All: return true;
    case ChatFilter::Map: return kind == K::Say || kind == K::Emote;
    case ChatFilter::Bcast: return kind == K::Broadcast || kind == K::BroadcastPlain;
    case ChatFilter::Pm: return kind == K::Tell;
    case ChatFilter::Party: return kind == K::Party;
    case ChatFilter::Guild: return kind == K::Guild;
    case ChatFilter::Admin: return kind == K::Admin;
    case ChatFilter::Action: return kind == K::Action;
    // Compares numbers: only Entered and Left come after Guild, and a kind appended to the enum
    // would join them here. Info, Notice, Announcement and Other match no case but All.
    case ChatFilter::Login: return std::uint8_t(kind) > std::uint8_t(K::Guild);
  }
  return false;
}

protocol::Rgb kind_colour(LineKind kind) {
  // One entry per LineKind, in enum order: Say is 6 and takes {192, 192, 192}. A number past the
  // table takes the colour of Info.
  static constexpr protocol::Rgb colours[] = {
      {160, 160, 170}, {240, 110, 110}, {255, 220, 60}, {255, 0, 0},    {70, 110, 255},
      {150, 200, 255}, {192, 192, 192}, {255, 0, 255},  {255, 255, 255}, {0, 255, 0},
      {215, 160, 255}, {255, 165, 90},  {180, 230, 120}, {0, 160, 0},    {132, 130, 132},
  };
  const auto i = std::size_t(kind);
  return i < std::size(colours) ? colours[i] : colours[0];
}

protocol::Rgb line_colour(const ChatLine& line) { return line.colour.value_or(kind_colour(line.kind)); }

bool input_has_focus() { return gui::text_edit_active(kPanelId, kInputId); }

namespace {

std::string_view trim(std::string_view s) {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  const auto first = s.find_first_not_of(blanks);
  // With nothing but blanks, first is npos and substr would throw, so this case leaves early.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

bool is_loc(std::string_view s) {
  if (s.size() != 4) return false;
  // The cast matters because tolower is undefined for negative values, which bytes of multi-byte
  // characters can be.
  for (std::size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != "/loc"[i]) return false;
  return true;
}

}  // namespace

void send_typed(session::Session& session, const network::Net& net) {
  // Emptied before any branch, so the field is cleared whatever happens next. The string must stay
  // alive here because text is a view into it.
  const std::string typed = std::exchange(session.chat_input, {});
  const std::string_view text = trim(typed);
  // Roles are compared by order; from a moderator or below, "/loc" falls through and is sent as
  // ordinary chat.
  if (is_loc(text) && session.account.role > protocol::Role::Moderator) {
    session.show_location = !session.show_location;
    return;
  }
  if (!text.empty()) ui::send(net, protocol::ClientMsg::Chat{std::string(text)});
}

void panel(session::Session& session, const network::Net& net, float screen_width, float screen_height,
           bool had_focus, bool enter) {
  const float height = std::max(screen_height - kTop, 0.0f);
  ui::Area area(kPanelId, {0, kTop}, ImVec2{screen_width, height}, IM_COL32(0, 0, 0, 255), 6);
  // A panel with no room draws nothing inside.
  if (height <= 12 || screen_width <= 12) return;

  for (ChatFilter filter : kFilters) {
    if (filter != ChatFilter::All) ImGui::SameLine();
    // A click takes effect at once, since the history below is drawn after it in the same frame.
    if (ui::selected_button(label(filter), session.chat_filter == filter)) session.chat_filter = filter;
  }
  ImGui::Separator();

  const float history = ImGui::GetContentRegionAvail().y - (ImGui::GetFrameHeight() + 6);
  {
    ui::ScrollArea lines("history", std::max(history, 1.0f));
    // At the bottom before this frame's lines: follow the new ones.
    const bool at_bottom = ImGui::GetScrollY() >= ImGui::GetScrollMaxY();
    for (const ChatLine& line : session.chat)
      if (shows(session.chat_filter, line.kind)) gui::text(line.text, {ui::colour(line_colour(line)), nullptr, true});
    // Has to follow the loop: it scrolls to the cursor, which is then below the last line.
    if (at_bottom) ImGui::SetScrollHereY(1.0f);
  }

  gui::EditLook look;
  look.hint = "Press Enter to chat";
  look.width = -1;
  look.max_bytes = kMaxInput;
  const auto edit = gui::text_edit(kInputId, session.chat_input, look);
  if (edit.entered) send_typed(session, net);
  // The Enter that sends also ends the edit, so without had_focus it would look like a fresh Enter
  // and reopen the field. This must stay after text_edit, whose field is the last item.
  if (!had_focus && enter && !gui::text_edit_active()) gui::focus_last_item();
}

}  // namespace client::chat
