#pragma once
// Statuses shown over figures and the spell animations played on them.

#include <cstdint>
#include <string>

#include "codec/codec.hpp"
#include "game_core/variant.hpp"

namespace game_core::spell {

enum class StatusColour : std::uint8_t { Orange, Red, Green, Cyan, Blue, Purple, Yellow };
CODEC_ENUM_SIZE(StatusColour, 7)

struct Status {
  std::string label;
  StatusColour colour = StatusColour::Orange;
  CODEC_FIELDS(label, colour)
  bool operator==(const Status&) const = default;
};

namespace spell_animation_cases {
struct Normal {  // an animation of the sheet of normal-sized spell pictures
  std::uint16_t animation = 0;
  CODEC_FIELDS(animation)
  bool operator==(const Normal&) const = default;
};
struct Large {  // an animation of the sheet of large spell pictures
  std::uint16_t animation = 0;
  CODEC_FIELDS(animation)
  bool operator==(const Large&) const = default;
};
}  // namespace spell_animation_cases

struct SpellAnimation {
  using Normal = spell_animation_cases::Normal;
  using Large = spell_animation_cases::Large;
  GAME_CORE_VARIANT(SpellAnimation, Normal, Large)
};

}  // namespace game_core::spell
