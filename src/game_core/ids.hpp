#pragma once
// Content identifiers: 128-bit UUIDs that the server assigns to maps, monster kinds, items,
// shops, spells, classes, map groups and quests. Each kind has its own type.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "codec/codec.hpp"

namespace game_core {

// Live numbers of the running world.
using PlayerId = std::uint32_t;

namespace ground {
using GroundItemId = std::uint32_t;
}

namespace ids {

using UuidBytes = std::array<std::uint8_t, 16>;

// The 36-character hyphenated lower-case text form (8-4-4-4-12 digits).
std::string text_form(const UuidBytes& bytes);

// The first 8 characters of the text form: the first 4 bytes as lower-case hexadecimal.
std::string short_form(const UuidBytes& bytes);

template <class Tag>
struct Id {
  UuidBytes bytes{};  // in the order the text form writes them

  std::string to_string() const { return text_form(bytes); }
  std::string short_form() const { return ids::short_form(bytes); }

  auto operator<=>(const Id&) const = default;
  bool operator==(const Id&) const = default;

  friend std::ostream& operator<<(std::ostream& os, const Id& id) { return os << id.to_string(); }
};

using MapId = Id<struct MapTag>;
using NpcId = Id<struct NpcTag>;
using ItemId = Id<struct ItemTag>;
using ShopId = Id<struct ShopTag>;
using SpellId = Id<struct SpellTag>;
using ClassId = Id<struct ClassTag>;
using GroupId = Id<struct GroupTag>;
using QuestId = Id<struct QuestTag>;

template <class Tag>
std::string short_form(const Id<Tag>& id) {
  return short_form(id.bytes);
}

// Encoded as a byte string of exactly 16 bytes: the count 0x10, then the bytes.
void write_uuid(codec::Writer& w, const UuidBytes& bytes);
bool read_uuid(codec::Reader& r, UuidBytes& bytes);

template <class Tag>
void codec_write(codec::Writer& w, const Id<Tag>& id) {
  write_uuid(w, id.bytes);
}
template <class Tag>
bool codec_read(codec::Reader& r, Id<Tag>& id) {
  return read_uuid(r, id.bytes);
}
template <class Tag>
std::size_t codec_size(const Id<Tag>&) {
  return 1 + sizeof(UuidBytes);
}

}  // namespace ids
}  // namespace game_core

template <class Tag>
struct std::hash<game_core::ids::Id<Tag>> {
  std::size_t operator()(const game_core::ids::Id<Tag>& id) const noexcept {
    std::uint64_t a, b;
    __builtin_memcpy(&a, id.bytes.data(), 8);
    __builtin_memcpy(&b, id.bytes.data() + 8, 8);
    return static_cast<std::size_t>(a ^ (b * 0x9E3779B97F4A7C15ULL));
  }
};
