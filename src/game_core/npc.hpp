#pragma once
// Monster and NPC kinds of the catalogue, their loot, and the spawn places of maps.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/codec.hpp"
#include "game_core/ids.hpp"
#include "game_core/stats.hpp"
#include "game_core/tile.hpp"

namespace game_core::npc {

enum class Behaviour : std::uint8_t {
  AttacksOnSight,
  FightsBack,
  Friendly,
  Shopkeeper,
  Banker,
  Guard,
};
CODEC_ENUM_SIZE(Behaviour, 6)

// Menus list Guard before Shopkeeper and Banker.
inline constexpr std::array<Behaviour, 6> kBehaviourMenuOrder = {
    Behaviour::AttacksOnSight, Behaviour::FightsBack, Behaviour::Friendly,
    Behaviour::Guard,          Behaviour::Shopkeeper, Behaviour::Banker};

// "Attacks on sight", "Fights back", "Friendly", "Shopkeeper", "Banker", "Guard".
std::string_view label(Behaviour behaviour);

// One loot entry: `count` of the item with a chance of 1 in `one_in`.
struct Drop {
  ids::ItemId item;
  std::uint32_t count = 0;
  std::uint32_t one_in = 0;
  CODEC_FIELDS(item, count, one_in)
  bool operator==(const Drop&) const = default;
};

struct Npc {
  std::string name;
  std::uint16_t picture = 0;
  bool large = false;
  std::uint16_t level = 0;
  stats::Stats stats;
  std::uint32_t full_hp = 0;
  std::uint64_t experience = 0;
  Behaviour behaviour = Behaviour::AttacksOnSight;
  std::uint16_t notices_within = 0;
  std::uint32_t attack_every_ms = 0;
  std::uint32_t comes_back_after_s = 0;
  std::optional<std::uint16_t> gives_up_beyond;  // absent: never gives up a chase
  std::vector<Drop> drops;
  std::optional<ids::ShopId> keeps_shop;
  std::string says;
  bool retired = false;
  CODEC_FIELDS(name, picture, large, level, stats, full_hp, experience, behaviour,
               notices_within, attack_every_ms, comes_back_after_s, gives_up_beyond, drops,
               keeps_shop, says, retired)
  bool operator==(const Npc&) const = default;
};

// One place where a monster of a map spawns.
struct MonsterSlot {
  ids::NpcId npc;
  std::optional<map::TilePos> tile;  // absent: anywhere on the map
  std::optional<movement::Direction> direction;  // carried unchanged, never interpreted
  CODEC_FIELDS(npc, tile, direction)
  bool operator==(const MonsterSlot&) const = default;
};

inline constexpr std::size_t kMaxSayChars = 100;

// Why an NPC's line is too long, or nothing.
std::optional<std::string> say_problem(std::string_view line);

}  // namespace game_core::npc
