#pragma once
// The few calls whose form differs between the systems the client and the installer run on
// (Linux and macOS), each in one function, so the rest of the code is the same everywhere.

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// The running program's own file, absolute and with links resolved; nothing when the system
// can't tell. Linux reads /proc/self/exe, macOS asks the loader (_NSGetExecutablePath).
std::optional<std::filesystem::path> program_path();

// The number a decimal text spells, `[+-] digits [. digits] [(e|E) [+-] digits]` with at least
// one digit before the exponent, rounded correctly to the nearest value (ties to even) whatever
// the locale: a number too large gives infinity, one too small 0 or a subnormal, with its sign.
// False for any other text (blanks, hexadecimal, "inf" and "nan" included), `out` untouched.
bool read_decimal(std::string_view text, float& out);
bool read_decimal(std::string_view text, double& out);

// A pipe whose two ends are closed when the process starts another program; false with errno set
// when it can't be made. macOS has no pipe2, so the flags are set after pipe().
bool pipe_closed_on_exec(int (&ends)[2]);

}  // namespace platform
