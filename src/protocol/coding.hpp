#pragma once
// The encoding of the two message sets, compiled once and split by message area over several
// units of the protocol library, so that they build in parallel and no other unit compiles it.
// Only those units include this header; everyone else calls codec_write / codec_read /
// codec_size of ClientMsg and ServerMsg (and through them codec::encode and codec::decode).
//
// A message is its variant index, then its variant's fields: exactly what the generic codec
// gives a std::variant.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>

#include "codec/codec.hpp"
#include "protocol/client_msg.hpp"
#include "protocol/server_msg.hpp"

namespace protocol::coding {

// Every operation on a message that depends on its variant goes through a table of one
// function per variant; each unit builds the part of the table for its indices [From, To).
template <std::size_t From, std::size_t To, class Make>
constexpr auto range_table(Make make) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::array{make(std::integral_constant<std::size_t, From + I>{})...};
  }(std::make_index_sequence<To - From>{});
}

// The operations of the variants [From, To) of the message value V.
template <class V, std::size_t From, std::size_t To>
struct Range {
  static_assert(From < To && To <= std::variant_size_v<V>);

  static void write(codec::Writer& w, const V& v) {
    static constexpr auto table = range_table<From, To>([](auto i) { return &write_one<i>; });
    table[v.index() - From](w, v);
  }
  static bool read(codec::Reader& r, V& v, std::size_t index) {
    static constexpr auto table = range_table<From, To>([](auto i) { return &read_one<i>; });
    return table[index - From](r, v);
  }
  static std::size_t size(const V& v) {
    static constexpr auto table = range_table<From, To>([](auto i) { return &size_one<i>; });
    return table[v.index() - From](v);
  }
  static V copy(const V& v) {
    static constexpr auto table = range_table<From, To>([](auto i) { return &copy_one<i>; });
    return table[v.index() - From](v);
  }
  static V move(V& v) {
    static constexpr auto table = range_table<From, To>([](auto i) { return &move_one<i>; });
    return table[v.index() - From](v);
  }
  // For two values that hold the same variant.
  static bool equal(const V& a, const V& b) {
    static constexpr auto table = range_table<From, To>([](auto i) { return &equal_one<i>; });
    return table[a.index() - From](a, b);
  }

 private:
  template <std::size_t I>
  static void write_one(codec::Writer& w, const V& v) {
    codec::write(w, *std::get_if<I>(&v));
  }
  template <std::size_t I>
  static bool read_one(codec::Reader& r, V& v) {
    std::variant_alternative_t<I, V> alt{};
    if (!codec::read(r, alt)) return false;
    v.template emplace<I>(std::move(alt));
    return true;
  }
  template <std::size_t I>
  static std::size_t size_one(const V& v) {
    return codec::encoded_size(*std::get_if<I>(&v));
  }
  template <std::size_t I>
  static V copy_one(const V& v) {
    return V(std::in_place_index<I>, *std::get_if<I>(&v));
  }
  template <std::size_t I>
  static V move_one(V& v) {
    return V(std::in_place_index<I>, std::move(*std::get_if<I>(&v)));
  }
  template <std::size_t I>
  static bool equal_one(const V& a, const V& b) {
    return *std::get_if<I>(&a) == *std::get_if<I>(&b);
  }
};

// One message area: the variants below `end` (and at or above the previous area's end). Only
// client messages count their length.
template <class V>
struct Area {
  std::size_t end;
  void (*write)(codec::Writer&, const V&);
  bool (*read)(codec::Reader&, V&, std::size_t index);
  V (*copy)(const V&);
  V (*move)(V&);
  bool (*equal)(const V&, const V&);
  std::size_t (*size)(const V&) = nullptr;
};

// Defines one area's operations, `const Area<V> name`, for the variants [From, To); the _SIZED
// form also counts lengths.
#define PROTOCOL_CODING_AREA_WITH(V, name, From, To, size)                                       \
  const Area<V> name{To, Range<V, From, To>::write, Range<V, From, To>::read,                   \
                     Range<V, From, To>::copy, Range<V, From, To>::move,                        \
                     Range<V, From, To>::equal, size};
#define PROTOCOL_CODING_AREA(V, name, From, To) \
  PROTOCOL_CODING_AREA_WITH(V, name, From, To, nullptr)
#define PROTOCOL_CODING_AREA_SIZED(V, name, From, To) \
  PROTOCOL_CODING_AREA_WITH(V, name, From, To, (Range<V, From, To>::size))

// Server messages by area: account and character (0–14); shops, trade, guild, party and doors
// (15–29); the map and figures (30–39); ground items, combat, chat and map edits (40–50);
// editor and staff lists, looks, rankings and progress (51–61); content and records (62–65);
// quests, talk, signs and durability (66–71).
extern const Area<ServerMsg::Value> server_character, server_dealing, server_map, server_combat,
    server_staff, server_content, server_quests;

// Client messages by area: playing (0–43), and editing, content, repairs and quests (44–54).
extern const Area<ClientMsg::Value> client_play, client_edit;

// The areas of a message, in index order.
template <class V, std::size_t N>
using Areas = std::array<const Area<V>*, N>;

// The area that holds variant `index`.
template <class V, std::size_t N>
const Area<V>& area_of(const Areas<V, N>& areas, std::size_t index) {
  for (const Area<V>* area : areas) {
    if (index < area->end) return *area;
  }
  return *areas.back();  // not reached: the last area ends at the variant count
}

}  // namespace protocol::coding

// Defines the special members, equality and encoding of a message declared with
// PROTOCOL_TAGGED_LARGE, through `areas` (a coding::Areas). The assignments reuse the
// constructors (copy then move, destroy then rebuild), so that no variant operation is compiled
// twice; the variant's own copy, move and comparison are never compiled.
#define PROTOCOL_CODING_MESSAGE(Msg, areas)                                                      \
  static_assert(std::is_nothrow_move_constructible_v<Msg::Value>);                              \
  Msg::Msg() = default;                                                                         \
  Msg::~Msg() = default;                                                                        \
  Msg::Msg(const Msg& other)                                                                    \
      : value(::protocol::coding::area_of(areas, other.index()).copy(other.value)) {}           \
  Msg::Msg(Msg&& other) noexcept                                                                \
      : value(::protocol::coding::area_of(areas, other.index()).move(other.value)) {}           \
  Msg& Msg::operator=(const Msg& other) {                                                       \
    if (this != &other) *this = Msg(other);                                                     \
    return *this;                                                                               \
  }                                                                                             \
  Msg& Msg::operator=(Msg&& other) noexcept {                                                   \
    if (this != &other) {                                                                       \
      value.~Value();                                                                           \
      ::new (static_cast<void*>(&value))                                                        \
          Value(::protocol::coding::area_of(areas, other.index()).move(other.value));           \
    }                                                                                           \
    return *this;                                                                               \
  }                                                                                             \
  bool Msg::operator==(const Msg& other) const {                                                \
    return index() == other.index() &&                                                          \
           ::protocol::coding::area_of(areas, index()).equal(value, other.value);               \
  }                                                                                             \
  void codec_write(codec::Writer& w, const Msg& msg) {                                          \
    w.varint(static_cast<std::uint32_t>(msg.index()));                                          \
    ::protocol::coding::area_of(areas, msg.index()).write(w, msg.value);                        \
  }                                                                                             \
  bool codec_read(codec::Reader& r, Msg& msg) {                                                 \
    std::uint32_t index;                                                                        \
    if (!r.u32(index)) return false;                                                            \
    if (index >= std::variant_size_v<Msg::Value>) return r.fail(codec::ErrorKind::Invalid);     \
    return ::protocol::coding::area_of(areas, index).read(r, msg.value, index);                 \
  }
