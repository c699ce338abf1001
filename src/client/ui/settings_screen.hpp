#pragma once
// The settings window's tabs.

#include <cstdint>

namespace client::settings_screen {

enum class Tab : std::uint8_t { General, Keys };

}  // namespace client::settings_screen
