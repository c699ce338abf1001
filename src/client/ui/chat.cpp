#include "client/ui/chat.hpp"

#include <fmt/format.h>

namespace client::chat {

LineKind system_kind(protocol::SystemLineKind kind) { return LineKind(std::uint8_t(kind)); }

ChatLine chat_line(protocol::ChatKind kind, const std::string& name, const std::string& text) {
  using K = protocol::ChatKind;
  switch (kind) {
    case K::Say: return {fmt::format("{} says, '{}'", name, text), std::nullopt, LineKind::Say};
    case K::Broadcast: return {fmt::format("{}: {}", name, text), std::nullopt, LineKind::Broadcast};
    case K::Emote: return {fmt::format("{} {}", name, text), std::nullopt, LineKind::Emote};
    case K::Tell: return {fmt::format("{} tells you, '{}'", name, text), std::nullopt, LineKind::Tell};
    case K::TellSent:
      return {fmt::format("You tell {}, '{}'", name, text), std::nullopt, LineKind::Tell};
    case K::BroadcastPlain:
      return {fmt::format("{}: {}", name, text), std::nullopt, LineKind::BroadcastPlain};
    case K::Party: return {fmt::format("[Party] {}: {}", name, text), std::nullopt, LineKind::Party};
    case K::Guild: return {fmt::format("[Guild] {}: {}", name, text), std::nullopt, LineKind::Guild};
  }
  return {text, std::nullopt, LineKind::Other};
}

ChatLine presence_line(const std::string& clock, const std::string& name, std::uint16_t level,
                       const std::string& class_name, const std::optional<std::string>& title,
                       std::optional<protocol::Rgb> colour, bool entered) {
  if (!entered) {
    return {fmt::format("[{}]: {} has left {}!", clock, name, kGameTitle), std::nullopt,
            LineKind::Left};
  }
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
