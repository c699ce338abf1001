#pragma once
// What a consumable does, and the vital it touches.

#include <cstdint>
#include <string_view>

#include "codec/codec.hpp"
#include "game_core/variant.hpp"

namespace game_core::effect {

enum class Vital : std::uint8_t { HP, MP };
CODEC_ENUM_SIZE(Vital, 2)

// "HP", "MP".
std::string_view name(Vital vital);

namespace effect_cases {
struct Harms {  // takes that many points of the vital
  Vital vital = Vital::HP;
  std::uint32_t amount = 0;
  CODEC_FIELDS(vital, amount)
  bool operator==(const Harms&) const = default;
};
struct Heals {  // gives that many points of the vital back
  Vital vital = Vital::HP;
  std::uint32_t amount = 0;
  CODEC_FIELDS(vital, amount)
  bool operator==(const Heals&) const = default;
};
}  // namespace effect_cases

struct Effect {
  using Harms = effect_cases::Harms;
  using Heals = effect_cases::Heals;
  GAME_CORE_VARIANT(Effect, Harms, Heals)

  // "Harms" or "Heals".
  std::string_view label() const;
  Vital vital() const;
  std::uint32_t amount() const;
};

}  // namespace game_core::effect
