#pragma once
// Text measures of the editors' checks: characters are Unicode scalar values, white space is
// Unicode White_Space.

#include <cstddef>
#include <string_view>

namespace game_core::text {

// The number of Unicode scalar values in UTF-8 text (bytes that do not continue a sequence).
std::size_t count_chars(std::string_view utf8);

// Whether the code point has the Unicode White_Space property.
bool is_white_space(char32_t c);

// The text without Unicode white space at either end.
std::string_view trim(std::string_view utf8);

}  // namespace game_core::text
