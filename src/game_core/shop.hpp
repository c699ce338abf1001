#pragma once
// Shops of the catalogue.

#include <cstdint>
#include <string>
#include <vector>

#include "codec/codec.hpp"
#include "game_core/ids.hpp"

namespace game_core::shop {

// One offer: `count` of the item for `price` of the paying item.
struct ShopEntry {
  ids::ItemId item;
  std::uint32_t count = 0;
  ids::ItemId currency;
  std::uint32_t price = 0;
  CODEC_FIELDS(item, count, currency, price)
  bool operator==(const ShopEntry&) const = default;
};

struct Shop {
  std::string name;
  std::uint32_t buys_at = 0;  // percent of an item's price paid when buying; 0 = buys nothing
  ids::ItemId pays_in;  // what the shop pays with when it buys
  std::vector<ShopEntry> entries;
  bool retired = false;
  CODEC_FIELDS(name, buys_at, pays_in, entries, retired)
  bool operator==(const Shop&) const = default;
};

}  // namespace game_core::shop
