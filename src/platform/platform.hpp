#pragma once
// The few calls whose form differs between the systems the client and the installer run on
// (Linux and macOS), each in one function, so the rest of the code is the same everywhere.

#include <filesystem>
#include <optional>

namespace platform {

// The running program's own file, absolute and with links resolved; nothing when the system
// can't tell. Linux reads /proc/self/exe, macOS asks the loader (_NSGetExecutablePath).
std::optional<std::filesystem::path> program_path();

// A pipe whose two ends are closed when the process starts another program; false with errno set
// when it can't be made. macOS has no pipe2, so the flags are set after pipe().
bool pipe_closed_on_exec(int (&ends)[2]);

}  // namespace platform
