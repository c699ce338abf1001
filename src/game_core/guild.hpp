#pragma once
// Guild ranks and who may change whose rank.

#include <cstdint>
#include <string_view>

#include "codec/codec.hpp"

namespace game_core::guild {

// Lowest to highest; ranks compare by their order.
enum class GuildRank : std::uint8_t { Member, Officer, General, Leader };
CODEC_ENUM_SIZE(GuildRank, 4)

inline constexpr GuildRank kGuildRanks[] = {GuildRank::Member, GuildRank::Officer,
                                            GuildRank::General, GuildRank::Leader};

// "member", "officer", "general", "leader".
std::string_view word(GuildRank rank);

// Whether a member of rank `mine` may move a member from rank `current` to rank `next`.
bool may_change_rank(GuildRank mine, GuildRank current, GuildRank next);

}  // namespace game_core::guild
