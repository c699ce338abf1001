#pragma once
// The five attributes of a character, monster or item.

#include <cstdint>
#include <string_view>

#include "codec/codec.hpp"

namespace game_core::stats {

struct Stats {
  std::uint16_t strength = 0;
  std::uint16_t endurance = 0;
  std::uint16_t intelligence = 0;
  std::uint16_t agility = 0;
  std::uint16_t willpower = 0;
  CODEC_FIELDS(strength, endurance, intelligence, agility, willpower)
  bool operator==(const Stats&) const = default;
};

// Names one attribute, in the order of the fields of Stats.
enum class Stat : std::uint8_t { Strength, Endurance, Intelligence, Agility, Willpower };
CODEC_ENUM_SIZE(Stat, 5)

inline constexpr Stat kStats[] = {Stat::Strength, Stat::Endurance, Stat::Intelligence,
                                  Stat::Agility, Stat::Willpower};

// "Strength", "Endurance", "Intelligence", "Agility", "Willpower".
std::string_view name(Stat stat);

std::uint16_t get(const Stats& stats, Stat stat);
std::uint16_t& get(Stats& stats, Stat stat);

}  // namespace game_core::stats
