/*
 * Declares plain structs that server messages carry, each with its wire layout. CODEC_FIELDS lists
 * the members in the order they are written and read, with nothing between them to name them, so
 * changing a list changes the protocol. Vectors start with a count and optionals with a byte of 0
 * or 1. The structs do not check how their fields relate to each other.
 */
#pragma once
// Guild, party, trade, shop, quest, ranking and staff-panel views.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "codec/codec.hpp"
#include "game_core/guild.hpp"
#include "game_core/ids.hpp"
#include "game_core/quest.hpp"
#include "protocol/character.hpp"
#include "protocol/role.hpp"
#include "protocol/who.hpp"

namespace protocol {

struct GuildMemberView {
  std::string name;
  game_core::guild::GuildRank rank{};
  bool online = false;
  CODEC_FIELDS(name, rank, online)
  bool operator==(const GuildMemberView&) const = default;
};

struct GuildView {
  std::string name;
  std::string tag;
  game_core::guild::GuildRank my_rank{};
  std::vector<GuildMemberView> members;
  std::uint16_t max_members = 0;
  CODEC_FIELDS(name, tag, my_rank, members, max_members)
  bool operator==(const GuildView&) const = default;
};

struct PartyMember {
  game_core::PlayerId id = 0;
  std::string name;
  std::uint16_t level = 0;
  Health hp;
  Health mp;  // a maximum of 0: no mana
  bool same_map = false;
  CODEC_FIELDS(id, name, level, hp, mp, same_map)
  bool operator==(const PartyMember&) const = default;
};

// The two sides are not symmetric: an entry of mine is a number followed by an item, an entry of
// theirs is the item alone, so the lists cannot share a type.
struct TradeView {
  std::string partner;
  // My offered stacks in list order, each with a slot number the server keeps (unused here).
  std::vector<std::pair<std::uint16_t, ItemView>> my_offer;
  std::vector<ItemView> their_offer;
  std::uint64_t my_worth = 0;
  std::uint64_t their_worth = 0;
  bool i_accept = false;
  bool they_accept = false;
  CODEC_FIELDS(partner, my_offer, their_offer, my_worth, their_worth, i_accept, they_accept)
  bool operator==(const TradeView&) const = default;
};

struct ShopEntryView {
  ItemView item;   // what one purchase gives
  ItemView price;  // what it costs; a count of 0 is free
  CODEC_FIELDS(item, price)
  bool operator==(const ShopEntryView&) const = default;
};

struct ShopView {
  std::string name;
  std::uint32_t buy_percent = 0;  // 0: the shop buys nothing
  std::string currency;
  std::vector<ShopEntryView> entries;
  CODEC_FIELDS(name, buy_percent, currency, entries)
  bool operator==(const ShopView&) const = default;
};

struct QuestView {
  game_core::ids::QuestId id;
  std::string name;
  std::string description;
  std::string monster;
  std::uint16_t kills = 0;
  std::uint16_t needed = 0;
  // Has to stay in the field list: in the bytes 1, 2, 3, 10 it takes the 3, and without it
  // experience would read 3 instead of 10.
  std::uint16_t spare = 0;  // carried on the wire, never used
  std::uint64_t experience = 0;
  std::vector<ItemView> rewards;
  bool repeatable = false;
  game_core::quest::QuestStatus status{};
  CODEC_FIELDS(id, name, description, monster, kills, needed, spare, experience, rewards,
               repeatable, status)
  bool operator==(const QuestView&) const = default;
};

// Carries no place number; the place follows from the position in Rankings::rankings.
struct Ranking {
  std::string name;
  std::string class_name;  // `class` on the wire
  std::uint16_t level = 0;
  CODEC_FIELDS(name, class_name, level)
  bool operator==(const Ranking&) const = default;
};

struct Rankings {
  // Absent is the single byte 0, while a present but empty name is 1 then 0, so the two stay
  // distinct.
  std::optional<std::string> class_name;  // absent: all players
  std::vector<std::string> classes;
  std::vector<Ranking> rankings;  // best first
  CODEC_FIELDS(class_name, classes, rankings)
  bool operator==(const Rankings&) const = default;
};

namespace console {

struct OnlinePlayer {
  std::string name;
  Role role;
  std::uint16_t level = 0;
  std::string detail;
  CODEC_FIELDS(name, role, level, detail)
  bool operator==(const OnlinePlayer&) const = default;
};

}  // namespace console

// Both members are strings, so swapping them in the field list would still compile and decode,
// with the values exchanged.
struct StaffMap {
  std::string warp_name;
  std::string label;
  CODEC_FIELDS(warp_name, label)
  bool operator==(const StaffMap&) const = default;
};

// The four strings after the list are told apart by order alone. An empty one still takes its zero
// length byte, and the list may be empty as well: 0, "a", 0, 0, "b" is a ban with an account and
// banned_by only.
struct StaffBan {
  std::vector<std::string> characters;
  std::string account;
  std::string detail;
  std::string detail2;
  std::string banned_by;
  CODEC_FIELDS(characters, account, detail, detail2, banned_by)
  bool operator==(const StaffBan&) const = default;
};

}  // namespace protocol
