/*
 * Defines the records that describe an item, each with a field list that the codec follows when
 * writing it. An Item carries what the kinds have in common, and its ItemKind holds the payload of
 * one of ten cases. A variant is written as its case index followed by the fields of that case,
 * and ItemPlace works the same way. Field order and case order are therefore part of the stored
 * format, and moving an entry changes the meaning of existing bytes.
 */
#pragma once
// Item kinds of the catalogue, equipment slots and the places of owned items.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/codec.hpp"
#include "game_core/effect.hpp"
#include "game_core/ids.hpp"
#include "game_core/stats.hpp"
#include "game_core/variant.hpp"

namespace game_core::item {

struct Requirements {
  std::uint16_t level = 0;
  std::optional<ids::ClassId> class_id;  // absent: any class
  stats::Stats stats;
  bool staff_only = false;
  // Level 7, no class, stats 1 to 5 and staff only are written as 07 00 01 02 03 04 05 01.
  CODEC_FIELDS(level, class_id, stats, staff_only)
  bool operator==(const Requirements&) const = default;
};

namespace item_kind_cases {
struct Weapon {
  std::uint16_t damage = 0;
  std::uint32_t swing_ms = 0;
  std::uint16_t durability = 0;  // swings before it breaks; 0 = never wears
  CODEC_FIELDS(damage, swing_ms, durability)
  bool operator==(const Weapon&) const = default;
};
struct Armour {
  std::uint16_t defence = 0;
  std::uint16_t durability = 0;
  CODEC_FIELDS(defence, durability)
  bool operator==(const Armour&) const = default;
};
struct Helmet {
  std::uint16_t defence = 0;
  std::uint16_t durability = 0;
  CODEC_FIELDS(defence, durability)
  bool operator==(const Helmet&) const = default;
};
struct Shield {
  std::uint16_t defence = 0;
  // Values above 100 pass through encoding and decoding unchanged; 200 travels as the single byte
  // C8.
  std::uint8_t block_chance = 0;  // percent, a raw byte
  CODEC_FIELDS(defence, block_chance)
  bool operator==(const Shield&) const = default;
};
struct Consumable {
  // Order counts: two consumables with the same effects in a different order compare unequal.
  std::vector<effect::Effect> effects;
  std::uint64_t experience = 0;
  CODEC_FIELDS(effects, experience)
  bool operator==(const Consumable&) const = default;
};
struct Key {
  bool used_up = false;
  CODEC_FIELDS(used_up)
  bool operator==(const Key&) const = default;
};
struct Currency {
  // With no fields to write, the encoding of this kind is its case index alone, 06.
  CODEC_FIELDS()
  bool operator==(const Currency&) const = default;
};
struct SpellScroll {
  ids::SpellId spell;
  CODEC_FIELDS(spell)
  bool operator==(const SpellScroll&) const = default;
};
struct GuildCharter {
  CODEC_FIELDS()
  bool operator==(const GuildCharter&) const = default;
};
struct AppearanceOrb {
  std::vector<std::uint16_t> looks;
  CODEC_FIELDS(looks)
  bool operator==(const AppearanceOrb&) const = default;
};
}  // namespace item_kind_cases

struct ItemKind {
  using Weapon = item_kind_cases::Weapon;
  using Armour = item_kind_cases::Armour;
  using Helmet = item_kind_cases::Helmet;
  using Shield = item_kind_cases::Shield;
  using Consumable = item_kind_cases::Consumable;
  using Key = item_kind_cases::Key;
  using Currency = item_kind_cases::Currency;
  using SpellScroll = item_kind_cases::SpellScroll;
  using GuildCharter = item_kind_cases::GuildCharter;
  using AppearanceOrb = item_kind_cases::AppearanceOrb;
  // The position here is the case index used in the encoding and by kKindNames in item.cpp. A kind
  // put in the middle would shift the ones after it, so that stored 06 would no longer mean
  // Currency.
  GAME_CORE_VARIANT(ItemKind, Weapon, Armour, Helmet, Shield, Consumable, Key, Currency,
                    SpellScroll, GuildCharter, AppearanceOrb)

  // The name shown to editors: "Weapon", ..., "Spell scroll", "Guild charter", "Appearance orb".
  std::string_view name() const;
};

// The editors' name of the kind with this case index; empty past the last.
std::string_view kind_name(std::size_t index);

struct Item {
  std::string name;
  std::string description;
  std::uint16_t picture = 0;
  std::uint32_t price = 0;
  // A present 0 is a different value from absent: it is written as 01 00, while absent is 00.
  std::optional<std::uint32_t> repair_price;  // absent: repairs cost from the price
  Requirements needs;
  stats::Stats adds;
  ItemKind kind;
  bool retired = false;
  CODEC_FIELDS(name, description, picture, price, repair_price, needs, adds, kind, retired)
  bool operator==(const Item&) const = default;

  // Only currency stacks.
  bool stacks() const { return kind.is<ItemKind::Currency>(); }
};

// The values 0 to 3 are stored, and they match the case indexes of the first four item kinds.
enum class WornSlot : std::uint8_t { Weapon, Armour, Helmet, Shield };
// The count bounds decoding: byte 03 gives Shield and 04 is refused. It has to grow along with the
// enumeration.
CODEC_ENUM_SIZE(WornSlot, 4)

inline constexpr WornSlot kWornSlots[] = {WornSlot::Weapon, WornSlot::Armour, WornSlot::Helmet,
                                          WornSlot::Shield};

// "Weapon", "Armour", "Helmet", "Shield".
std::string_view name(WornSlot slot);

namespace item_place_cases {
struct Worn {
  WornSlot slot = WornSlot::Weapon;
  CODEC_FIELDS(slot)
  bool operator==(const Worn&) const = default;
};
struct Inventory {  // a bag slot
  // The record itself sets no upper limit on the slot, so the size of a bag has to be enforced by
  // whoever uses it.
  std::uint16_t slot = 0;
  CODEC_FIELDS(slot)
  bool operator==(const Inventory&) const = default;
};
}  // namespace item_place_cases

// Where an owned item sits.
struct ItemPlace {
  using Worn = item_place_cases::Worn;
  using Inventory = item_place_cases::Inventory;
  // Worn is written as 00 and Inventory as 01, so a shield in its worn slot is 00 03 and bag slot
  // 300 is 01 AC 02.
  GAME_CORE_VARIANT(ItemPlace, Worn, Inventory)
};

}  // namespace game_core::item
