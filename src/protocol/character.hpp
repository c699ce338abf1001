#pragma once
// Records of the player's own account and character, and the one view of any item stack.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/codec.hpp"
#include "game_core/ids.hpp"
#include "game_core/stats.hpp"
#include "protocol/role.hpp"
#include "protocol/tagged.hpp"
#include "protocol/who.hpp"

namespace protocol {

struct CharacterSummary {
  std::int64_t id = 0;
  std::string name;
  std::uint16_t look = 0;
  std::string class_name;  // `class` on the wire
  std::uint16_t level = 0;
  Role role;
  bool name_flagged = false;  // a new name must be chosen before playing
  CODEC_FIELDS(id, name, look, class_name, level, role, name_flagged)
  bool operator==(const CharacterSummary&) const = default;
};

struct ClassInfo {
  game_core::ids::ClassId id;
  std::string name;
  std::string description;
  std::vector<std::uint16_t> looks;
  game_core::stats::Stats start_stats;
  bool casts_spells = false;
  CODEC_FIELDS(id, name, description, looks, start_stats, casts_spells)
  bool operator==(const ClassInfo&) const = default;
};

struct CharacterSheet {
  std::string name;
  std::uint16_t level = 0;
  std::uint64_t experience = 0;
  std::optional<std::uint64_t> next_level;  // absent at the highest level
  std::uint16_t points = 0;
  game_core::stats::Stats base_stats;
  game_core::stats::Stats item_stats;
  std::uint32_t hp = 0;
  std::uint32_t max_hp = 0;
  std::uint32_t mp = 0;
  std::uint32_t max_mp = 0;  // 0: no mana
  CODEC_FIELDS(name, level, experience, next_level, points, base_stats, item_stats, hp, max_hp, mp,
               max_mp)
  bool operator==(const CharacterSheet&) const = default;
};

struct Durability {
  std::uint16_t current = 0;
  std::uint16_t max = 0;
  std::uint32_t repair_price = 0;  // a full repair from 0 costs half of it
  CODEC_FIELDS(current, max, repair_price)
  bool operator==(const Durability&) const = default;

  // The cost of repairing to the maximum: (max - current) * repair_price / (2 * max), rounded
  // up and capped at the largest u32; none when nothing needs repair.
  std::optional<std::uint32_t> repair_cost() const;
};

struct ItemView {
  std::string name;
  std::string description;
  std::uint16_t picture = 0;
  std::uint32_t count = 0;
  std::optional<Durability> durability;  // absent: the item does not wear
  CODEC_FIELDS(name, description, picture, count, durability)
  bool operator==(const ItemView&) const = default;
};

struct SpellView {
  std::string name;
  std::string description;
  std::uint16_t picture = 0;
  std::uint32_t mp_cost = 0;
  std::uint16_t level = 0;
  std::uint32_t cast_ms = 0;
  std::uint32_t cooldown_ms = 0;
  std::uint8_t range = 0;  // tiles; 0 acts on the caster
  std::uint8_t area = 0;
  bool hostile = false;
  CODEC_FIELDS(name, description, picture, mp_cost, level, cast_ms, cooldown_ms, range, area,
               hostile)
  bool operator==(const SpellView&) const = default;
};

struct HotbarView {
  std::string name;
  std::uint16_t picture = 0;
  std::optional<std::uint16_t> spell;  // the number ServerMsg::Cooldown names the spell by
  CODEC_FIELDS(name, picture, spell)
  bool operator==(const HotbarView&) const = default;
};

namespace alt::running_kind {
struct DamageOverTime {
  CODEC_FIELDS()
  bool operator==(const DamageOverTime&) const = default;
};
struct HealingOverTime {
  CODEC_FIELDS()
  bool operator==(const HealingOverTime&) const = default;
};
struct Stun {
  CODEC_FIELDS()
  bool operator==(const Stun&) const = default;
};
struct Reveal {
  Who figure;
  CODEC_FIELDS(figure)
  bool operator==(const Reveal&) const = default;
};
struct StatChange {
  game_core::stats::Stat stat{};
  std::int16_t amount = 0;
  CODEC_FIELDS(stat, amount)
  bool operator==(const StatChange&) const = default;
};
}  // namespace alt::running_kind

struct RunningKind {
  using DamageOverTime = alt::running_kind::DamageOverTime;
  using HealingOverTime = alt::running_kind::HealingOverTime;
  using Stun = alt::running_kind::Stun;
  using Reveal = alt::running_kind::Reveal;
  using StatChange = alt::running_kind::StatChange;
  PROTOCOL_TAGGED(RunningKind, DamageOverTime, HealingOverTime, Stun, Reveal, StatChange)
};
static_assert(RunningKind::index_of<RunningKind::DamageOverTime> == 0);
static_assert(RunningKind::index_of<RunningKind::HealingOverTime> == 1);
static_assert(RunningKind::index_of<RunningKind::Stun> == 2);
static_assert(RunningKind::index_of<RunningKind::Reveal> == 3);
static_assert(RunningKind::index_of<RunningKind::StatChange> == 4);

struct RunningView {
  std::string name;
  std::uint32_t ms_left = 0;
  bool hostile = false;
  RunningKind kind;
  CODEC_FIELDS(name, ms_left, hostile, kind)
  bool operator==(const RunningView&) const = default;
};

}  // namespace protocol
