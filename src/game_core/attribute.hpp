#pragma once
// Special tiles: warps, heals, traps, items, shops, the bank, doors, plates and signs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codec/codec.hpp"
#include "game_core/effect.hpp"
#include "game_core/ids.hpp"
#include "game_core/tile.hpp"
#include "game_core/variant.hpp"

namespace game_core::attribute {

namespace attribute_kind_cases {
struct Warp {  // takes the character to the arrival tile of the map
  ids::MapId map;
  map::TilePos arrival;
  CODEC_FIELDS(map, arrival)
  bool operator==(const Warp&) const = default;
};
struct Heal {
  effect::Vital vital = effect::Vital::HP;
  std::uint32_t amount = 0;
  CODEC_FIELDS(vital, amount)
  bool operator==(const Heal&) const = default;
};
struct Trap {
  std::uint32_t damage = 0;
  CODEC_FIELDS(damage)
  bool operator==(const Trap&) const = default;
};
struct Item {  // a stack that lies here and comes back at each respawn
  ids::ItemId item;
  std::uint32_t count = 0;
  CODEC_FIELDS(item, count)
  bool operator==(const Item&) const = default;
};
struct Shop {
  ids::ShopId shop;
  CODEC_FIELDS(shop)
  bool operator==(const Shop&) const = default;
};
struct Bank {
  CODEC_FIELDS()
  bool operator==(const Bank&) const = default;
};
struct LockedDoor {  // shut until the key or a plate opens it
  ids::ItemId key;
  CODEC_FIELDS(key)
  bool operator==(const LockedDoor&) const = default;
};
struct Plate {  // unlocks the door at this tile of the same map
  map::TilePos door;
  CODEC_FIELDS(door)
  bool operator==(const Plate&) const = default;
};
struct Door {  // the Object picture shown while the door is open
  std::uint16_t open_tile = 0;
  CODEC_FIELDS(open_tile)
  bool operator==(const Door&) const = default;
};
struct Sign {
  std::string text;
  CODEC_FIELDS(text)
  bool operator==(const Sign&) const = default;
};
}  // namespace attribute_kind_cases

// Case indices on the wire: 6 locked door, 7 plate, 8 door.
struct AttributeKind {
  using Warp = attribute_kind_cases::Warp;
  using Heal = attribute_kind_cases::Heal;
  using Trap = attribute_kind_cases::Trap;
  using Item = attribute_kind_cases::Item;
  using Shop = attribute_kind_cases::Shop;
  using Bank = attribute_kind_cases::Bank;
  using LockedDoor = attribute_kind_cases::LockedDoor;
  using Plate = attribute_kind_cases::Plate;
  using Door = attribute_kind_cases::Door;
  using Sign = attribute_kind_cases::Sign;
  GAME_CORE_VARIANT(AttributeKind, Warp, Heal, Trap, Item, Shop, Bank, LockedDoor, Plate, Door,
                    Sign)
};

struct Attribute {
  map::TilePos pos;
  AttributeKind kind;
  CODEC_FIELDS(pos, kind)
  bool operator==(const Attribute&) const = default;
};

inline constexpr std::size_t kMaxSignChars = 300;

// Why a sign with this text may not be placed, or nothing when it may.
std::optional<std::string> sign_text_problem(std::string_view text);

}  // namespace game_core::attribute
