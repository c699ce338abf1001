#pragma once
// The outcome of testing one step on a map (Map::try_move).

#include <cstdint>
#include <optional>
#include <variant>

#include "codec/codec.hpp"
#include "game_core/tile.hpp"
#include "game_core/variant.hpp"

namespace game_core::movement {

enum class BlockReason : std::uint8_t {
  Edge,      // the step would leave the map
  Wall,      // the target tile is a wall
  Occupied,  // the caller's test says the target tile is taken
};

namespace move_outcome_cases {
struct Moved {
  map::TilePos to;
  bool operator==(const Moved&) const = default;
};
struct Blocked {
  BlockReason reason = BlockReason::Edge;
  bool operator==(const Blocked&) const = default;
};
}  // namespace move_outcome_cases

struct MoveOutcome {
  using Moved = move_outcome_cases::Moved;
  using Blocked = move_outcome_cases::Blocked;
  using Value = std::variant<Moved, Blocked>;
  Value value;

  MoveOutcome() = default;
  MoveOutcome(Moved m) : value(m) {}
  MoveOutcome(Blocked b) : value(b) {}

  // The tile reached, or nothing when the step was refused.
  std::optional<map::TilePos> moved() const {
    if (const auto* m = std::get_if<Moved>(&value)) return m->to;
    return std::nullopt;
  }
  // Why the step was refused, or nothing when it was possible.
  std::optional<BlockReason> blocked() const {
    if (const auto* b = std::get_if<Blocked>(&value)) return b->reason;
    return std::nullopt;
  }
  bool operator==(const MoveOutcome&) const = default;
};

// The tile one step from (x, y), or nothing when it leaves the range of the coordinates.
std::optional<map::TilePos> step(std::uint16_t x, std::uint16_t y, Direction direction);

}  // namespace game_core::movement
