#pragma once
// Whether players may fight on a map and what dying there costs (the server's rule).

#include <cstdint>
#include <string_view>

#include "codec/codec.hpp"

namespace game_core::zone {

enum class Zone : std::uint8_t { Safe, Regular, Exp, Gold, Danger, Deadly };
CODEC_ENUM_SIZE(Zone, 6)

inline constexpr Zone kZones[] = {Zone::Safe, Zone::Regular, Zone::Exp,
                                  Zone::Gold, Zone::Danger,  Zone::Deadly};

// The variant name, also the map editor's label: "Safe", "Regular", ...
std::string_view name(Zone zone);

}  // namespace game_core::zone
