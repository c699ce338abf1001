#pragma once
// Decimal numbers read the same on every system and under every locale.

#include <string_view>

namespace platform {

// The number a decimal text spells, `[+-] digits [. digits] [(e|E) [+-] digits]` with at least
// one digit before the exponent, rounded correctly to the nearest value (ties to even) whatever
// the locale: a number too large gives infinity, one too small 0 or a subnormal, with its sign.
// False for any other text (blanks, hexadecimal, "inf" and "nan" included), `out` untouched.
bool read_decimal(std::string_view text, float& out);
bool read_decimal(std::string_view text, double& out);

}  // namespace platform
