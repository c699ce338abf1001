#pragma once
// Text measures of the editors' checks: characters are Unicode scalar values, white space is
// Unicode White_Space.

#include <cstddef>
#include <string>
#include <string_view>

namespace game_core::text {

// The number of Unicode scalar values in UTF-8 text (bytes that do not continue a sequence).
std::size_t count_chars(std::string_view utf8);

// Whether the code point has the Unicode White_Space property.
bool is_white_space(char32_t c);

// The text without Unicode white space at either end.
std::string_view trim(std::string_view utf8);

// Full Unicode lower-casing without a locale: the default mappings with the unconditional
// special ones ("İ" gives "i" and U+0307) and the Final_Sigma rule ("Σ" ending a word gives
// "ς"). Bytes that are not valid UTF-8 are kept as they are.
std::string lower(std::string_view utf8);
// The version of the Unicode data the lower-casing was made from.
std::string_view unicode_version();

}  // namespace game_core::text
