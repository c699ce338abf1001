/*
 * Builds a ready-made item, NPC and shop for the encoding and equality tests. Each call returns a
 * new value, so a test may alter its copy freely. Some tests depend on details here, such as the
 * two unlike entries in each list and the item's name.
 */
#pragma once
// Sample catalogue records of the tests: each field set to a value unlike its default.

#include "game_core/ids.hpp"
#include "game_core/item.hpp"
#include "game_core/npc.hpp"
#include "game_core/shop.hpp"
#include "game_core/stats.hpp"
#include "game_core/test_bytes.hpp"

namespace game_core::testing {

inline item::Item sample_item() {
  item::Item item;
  item.name = "Sword";
  // The three escaped bytes are one UTF-8 character, a dash. The space after \x94 also ends that
  // escape.
  item.description = "Sharp \xE2\x80\x94 very";
  item.picture = 300;
  item.price = 1000;
  item.repair_price = 0;
  item.needs = item::Requirements{5, id_of<ids::ClassId>(4), stats::Stats{1, 2, 3, 4, 5}, true};
  item.adds = stats::Stats{0, 0, 9, 0, 1};
  item.kind = item::ItemKind::Weapon{12, 1500, 40};
  item.retired = true;
  return item;
}

inline npc::Npc sample_npc() {
  npc::Npc n;
  n.name = "Rat";
  n.picture = 623;
  n.large = true;
  n.level = 3;
  n.stats = stats::Stats{1, 1, 1, 1, 1};
  n.full_hp = 20;
  // The ULL suffix makes the shift 64 bits wide; 2^40 does not fit in 32 bits.
  n.experience = 1ULL << 40;
  n.behaviour = npc::Behaviour::Guard;
  n.notices_within = 4;
  n.attack_every_ms = 60000;
  n.comes_back_after_s = 30;
  n.gives_up_beyond = 12;
  n.drops = {npc::Drop{id_of<ids::ItemId>(1), 1, 10}, npc::Drop{id_of<ids::ItemId>(2), 3, 1}};
  n.keeps_shop = id_of<ids::ShopId>(5);
  n.says = "Squeak!";
  return n;
}

inline shop::Shop sample_shop() {
  shop::Shop s;
  s.name = "Smith";
  s.buys_at = 50;
  s.pays_in = id_of<ids::ItemId>(0xCC);
  s.entries = {shop::ShopEntry{id_of<ids::ItemId>(1), 5, id_of<ids::ItemId>(2), 12},
               shop::ShopEntry{id_of<ids::ItemId>(3), 1, id_of<ids::ItemId>(2), 300}};
  return s;
}

}  // namespace game_core::testing
