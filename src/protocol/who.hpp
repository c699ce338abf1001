#pragma once
// Naming a figure and telling its health, shared by world and character records.

#include <cstdint>

#include "codec/codec.hpp"
#include "game_core/ids.hpp"
#include "protocol/tagged.hpp"

namespace protocol {

// The live id of one monster on the current map.
using MonsterId = std::uint16_t;

namespace alt::who {
struct Player {
  game_core::PlayerId id = 0;
  CODEC_FIELDS(id)
  bool operator==(const Player&) const = default;
};
struct Monster {
  MonsterId id = 0;
  CODEC_FIELDS(id)
  bool operator==(const Monster&) const = default;
};
}  // namespace alt::who

// Which figure a message is about.
struct Who {
  using Player = alt::who::Player;
  using Monster = alt::who::Monster;
  PROTOCOL_TAGGED(Who, Player, Monster)

  static Who player(game_core::PlayerId id) { return Player{id}; }
  static Who monster(MonsterId id) { return Monster{id}; }
};
static_assert(Who::index_of<Who::Player> == 0);
static_assert(Who::index_of<Who::Monster> == 1);

// Hit points, or mana where a field says so. A maximum of 0 tells no health: no bar is drawn.
struct Health {
  std::uint32_t current = 0;
  std::uint32_t max = 0;
  CODEC_FIELDS(current, max)
  bool operator==(const Health&) const = default;
};

}  // namespace protocol
