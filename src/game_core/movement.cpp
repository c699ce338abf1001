/*
 * Works out a single step in two stages: plain coordinate arithmetic that knows only the 16-bit
 * range, then the map's own checks on the tile it yields. A missing target and a target outside
 * the map both end as the same edge refusal.
 */
#include "game_core/movement.hpp"

#include <limits>

#include "game_core/map.hpp"

namespace game_core {

std::optional<map::TilePos> movement::step(std::uint16_t x, std::uint16_t y, Direction direction) {
  constexpr auto kMax = std::numeric_limits<std::uint16_t>::max();
  switch (direction) {
    case Direction::Up:
      if (y == 0) return std::nullopt;
      return map::TilePos{x, static_cast<std::uint16_t>(y - 1)};
    case Direction::Down:
      // Without this test, y + 1 would be 65536 and the cast would wrap it to row 0.
      if (y == kMax) return std::nullopt;
      return map::TilePos{x, static_cast<std::uint16_t>(y + 1)};
    case Direction::Left:
      if (x == 0) return std::nullopt;
      return map::TilePos{static_cast<std::uint16_t>(x - 1), y};
    case Direction::Right:
      if (x == kMax) return std::nullopt;
      return map::TilePos{static_cast<std::uint16_t>(x + 1), y};
  }
  return std::nullopt;
}

movement::MoveOutcome map::Map::try_step(std::uint16_t x, std::uint16_t y,
                                         movement::Direction direction) const {
  using movement::BlockReason;
  using movement::MoveOutcome;
  const auto to = movement::step(x, y, direction);
  // `!to` is tested first because an empty optional must not be dereferenced.
  if (!to || !contains(*to)) return MoveOutcome::Blocked{BlockReason::Edge};
  if (wall(to->x, to->y)) return MoveOutcome::Blocked{BlockReason::Wall};
  return MoveOutcome::Moved{*to};
}

}  // namespace game_core
