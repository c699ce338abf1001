#pragma once
// Records of the live world on the player's current map.

#include <cstdint>
#include <optional>
#include <string>

#include "codec/codec.hpp"
#include "game_core/guild.hpp"
#include "game_core/ids.hpp"
#include "game_core/tile.hpp"
#include "protocol/character.hpp"
#include "protocol/role.hpp"
#include "protocol/who.hpp"

namespace protocol {

// The guild tag shown before a player's name.
struct GuildBadge {
  std::string tag;
  game_core::guild::GuildRank rank{};
  CODEC_FIELDS(tag, rank)
  bool operator==(const GuildBadge&) const = default;
};

struct PlayerInfo {
  game_core::PlayerId id = 0;
  std::string name;
  std::uint16_t look = 0;
  game_core::map::TilePos pos;
  game_core::movement::Direction facing{};
  Role role;
  bool killer = false;
  std::optional<GuildBadge> guild;
  CODEC_FIELDS(id, name, look, pos, facing, role, killer, guild)
  bool operator==(const PlayerInfo&) const = default;
};

struct MonsterInfo {
  MonsterId id = 0;
  std::string name;
  std::uint16_t look = 0;
  bool large = false;  // drawn from the large-monster sheet at twice the tile size
  game_core::map::TilePos pos;
  game_core::movement::Direction facing{};
  std::optional<Health> health;
  CODEC_FIELDS(id, name, look, large, pos, facing, health)
  bool operator==(const MonsterInfo&) const = default;
};

struct GroundItemInfo {
  game_core::ground::GroundItemId id = 0;
  game_core::map::TilePos pos;
  ItemView item;
  CODEC_FIELDS(id, pos, item)
  bool operator==(const GroundItemInfo&) const = default;
};

}  // namespace protocol
