#pragma once
// Chat lines and the texts the client makes of chat, presence and rank-up messages.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/server_msg.hpp"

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

// The chat panel's filter button.
enum class ChatFilter : std::uint8_t { All, Chat, System };

inline constexpr const char* kGameTitle = "Brymoral";

LineKind system_kind(protocol::SystemLineKind kind);
ChatLine chat_line(protocol::ChatKind kind, const std::string& name, const std::string& text);
ChatLine presence_line(const std::string& clock, const std::string& name, std::uint16_t level,
                       const std::string& class_name, const std::optional<std::string>& title,
                       std::optional<protocol::Rgb> colour, bool entered);
ChatLine rank_up_line(const std::string& name, const std::string& rank,
                      std::optional<protocol::Rgb> colour);

}  // namespace client::chat
