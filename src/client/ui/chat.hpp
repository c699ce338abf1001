#pragma once
// Chat lines, the texts the client makes of chat, presence and rank-up messages, and the chat
// panel: its nine filters, the coloured history and the input line.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/server_msg.hpp"

namespace client::network {
class Net;
}
namespace client::session {
class Session;
}

namespace client::chat {

// The first six follow SystemLineKind in order.
enum class LineKind : std::uint8_t {
  Info, Notice, Announcement, Action, Admin, Other,
  Say, Broadcast, BroadcastPlain, Tell, Emote, Party, Guild, Entered, Left
};

struct ChatLine {
  std::string text;
  std::optional<protocol::Rgb> colour;  // wins over the kind's colour
  LineKind kind = LineKind::Info;
  bool operator==(const ChatLine&) const = default;
};

// The chat panel's filter buttons, in their order.
enum class ChatFilter : std::uint8_t { All, Map, Bcast, Pm, Party, Guild, Admin, Action, Login };
inline constexpr ChatFilter kFilters[] = {ChatFilter::All,   ChatFilter::Map,   ChatFilter::Bcast,
                                          ChatFilter::Pm,    ChatFilter::Party, ChatFilter::Guild,
                                          ChatFilter::Admin, ChatFilter::Action, ChatFilter::Login};

// "All", "Map", "Bcast", "PM", "Party", "Guild", "Admin", "Action", "Login".
std::string_view label(ChatFilter filter);
bool shows(ChatFilter filter, LineKind kind);
protocol::Rgb kind_colour(LineKind kind);
// The line's own colour, else its kind's.
protocol::Rgb line_colour(const ChatLine& line);

// The longest text whose ClientMsg::Chat fits one frame: 262144 bytes less the variant index
// (1 byte) and the text's length (3 bytes).
inline constexpr std::size_t kMaxInput = 262140;
// The fixed ids of the panel and of its input line.
inline constexpr std::string_view kPanelId = "chat";
inline constexpr std::string_view kInputId = "chat-input";
// The top of the panel: the map view's bottom.
inline constexpr float kTop = 384;

inline constexpr const char* kGameTitle = "Brymoral";

LineKind system_kind(protocol::SystemLineKind kind);
ChatLine chat_line(protocol::ChatKind kind, const std::string& name, const std::string& text);
ChatLine presence_line(const std::string& clock, const std::string& name, std::uint16_t level,
                       const std::string& class_name, const std::optional<std::string>& title,
                       std::optional<protocol::Rgb> colour, bool entered);
ChatLine rank_up_line(const std::string& name, const std::string& rank,
                      std::optional<protocol::Rgb> colour);

// Whether the input line holds keyboard focus.
bool input_has_focus();
// Sends what was typed: the field is emptied; "/loc" in any case from a Mapper or above flips
// the location line; any other text that is not blank goes out as it stands, trimmed.
void send_typed(session::Session& session, const network::Net& net);
// The chat panel from (0, 384) to the screen's bottom right, then the Enter-to-chat rule: an
// Enter pressed while the input line had no focus (`had_focus`, taken at the frame's start)
// and no other text edit has it focuses the line.
void panel(session::Session& session, const network::Net& net, float screen_width, float screen_height,
           bool had_focus, bool enter);

}  // namespace client::chat
