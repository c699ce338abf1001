/*
 * Gives item kinds and worn slots their editor names; a kind's name is found by its case index, so
 * the table has to follow the case order of ItemKind.
 */
#include "game_core/item.hpp"

#include <array>

namespace game_core::item {

namespace {
constexpr std::array<std::string_view, 10> kKindNames = {
    "Weapon", "Armour",      "Helmet",        "Shield",        "Consumable",
    "Key",    "Currency",    "Spell scroll",  "Guild charter", "Appearance orb",
};
// Stops the build when a kind lacks a name, but does not notice two names in swapped order.
static_assert(kKindNames.size() == std::variant_size_v<ItemKind::Value>);
}  // namespace

std::string_view kind_name(std::size_t index) {
  return index < kKindNames.size() ? kKindNames[index] : std::string_view{};
}

std::string_view ItemKind::name() const { return kind_name(index()); }

std::string_view name(WornSlot slot) {
  switch (slot) {
    case WornSlot::Weapon: return "Weapon";
    case WornSlot::Armour: return "Armour";
    case WornSlot::Helmet: return "Helmet";
    case WornSlot::Shield: return "Shield";
  }
  return "";
}

}  // namespace game_core::item
