/*
 * Supplies the display text of an NPC behaviour and the message that explains why an NPC's line is
 * too long.
 */
#include "game_core/npc.hpp"

#include "game_core/text.hpp"

namespace game_core::npc {

std::string_view label(Behaviour behaviour) {
  switch (behaviour) {
    case Behaviour::AttacksOnSight: return "Attacks on sight";
    case Behaviour::FightsBack: return "Fights back";
    case Behaviour::Friendly: return "Friendly";
    case Behaviour::Shopkeeper: return "Shopkeeper";
    case Behaviour::Banker: return "Banker";
    case Behaviour::Guard: return "Guard";
  }
  // Reached only by a value outside the six enumerators, such as one made by a cast.
  return "";
}

std::optional<std::string> say_problem(std::string_view line) {
  const std::size_t count = text::count_chars(line);
  // The limit is inclusive: 100 characters pass, 101 give a message.
  if (count <= kMaxSayChars) return std::nullopt;
  return "An NPC's line holds at most " + std::to_string(kMaxSayChars) +
         " characters; this one has " + std::to_string(count) + ".";
}

}  // namespace game_core::npc
