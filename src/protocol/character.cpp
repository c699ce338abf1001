/*
 * Computes a repair price in 64-bit integers, rounding up.
 */
#include "protocol/character.hpp"

#include <algorithm>
#include <limits>

namespace protocol {

std::optional<std::uint32_t> Durability::repair_cost() const {
  // Also catches max == 0, so the division below never sees zero.
  if (current >= max) return std::nullopt;
  const std::uint64_t numerator = static_cast<std::uint64_t>(max - current) * repair_price;
  const std::uint64_t denominator = 2 * std::uint64_t{max};
  // With 10 of 20 left and price 5, 50 / 40 becomes 2.
  const std::uint64_t cost = (numerator + denominator - 1) / denominator;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(cost, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace protocol
