/*
 * Checks a sign's text and words the refusal for the player.
 */
#include "game_core/attribute.hpp"

#include <string>

#include "game_core/text.hpp"

namespace game_core::attribute {

std::optional<std::string> sign_text_problem(std::string_view text) {
  const std::size_t count = text::count_chars(text);
  if (text::trim(text).empty()) return std::string("A sign needs some text.");
  // `count` was taken before trimming, so blanks around the text use up the limit too.
  if (count > kMaxSignChars) {
    return "A sign holds at most " + std::to_string(kMaxSignChars) + " characters; this one has " +
           std::to_string(count) + ".";
  }
  return std::nullopt;
}

}  // namespace game_core::attribute
