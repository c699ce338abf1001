#pragma once
// Enumerations with data: a struct that holds one std::variant of its variant structs, which
// it names as `Type::Variant`. Encoded exactly as the variant: the variant index, then that
// variant's fields. The variant structs are defined first in `alt::<type>`, outside the
// struct, so that they are complete (default member initialisers included) before the
// variant is instantiated.
//
//   namespace alt::who {
//   struct Player { std::uint32_t id = 0; CODEC_FIELDS(id) ... };
//   struct Monster { std::uint16_t id = 0; CODEC_FIELDS(id) ... };
//   }
//   struct Who {
//     using Player = alt::who::Player;
//     using Monster = alt::who::Monster;
//     PROTOCOL_TAGGED(Who, Player, Monster)
//   };
//
// The two message sets use PROTOCOL_TAGGED_LARGE instead: their copy, move, destruction and
// equality are only declared, and compiled once in the protocol library (coding.hpp), so that
// units which only pass messages around do not compile them for every variant again.

#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>

#include "codec/codec.hpp"

namespace protocol::detail {

template <class T, class V>
struct is_alternative : std::false_type {};
template <class T, class... A>
struct is_alternative<T, std::variant<A...>> : std::bool_constant<(std::is_same_v<T, A> || ...)> {};

template <class T, class V>
struct alternative_index;
template <class T, class... A>
struct alternative_index<T, std::variant<A...>> {
  static constexpr std::size_t value = [] {
    constexpr bool same[] = {std::is_same_v<T, A>...};
    for (std::size_t i = 0; i < sizeof...(A); ++i) {
      if (same[i]) return i;
    }
    return sizeof...(A);
  }();
};

}  // namespace protocol::detail

// The members every tagged type has: the variant, a constructor from each variant struct,
// `index_of<Alt>` (the wire index of a variant struct), the accessors and the encoding.
#define PROTOCOL_TAGGED_COMMON(Type, ...)                                                       \
  using Value = std::variant<__VA_ARGS__>;                                                      \
  Value value;                                                                                  \
  template <class Alt>                                                                          \
    requires ::protocol::detail::is_alternative<std::remove_cvref_t<Alt>, Value>::value         \
  Type(Alt&& alt) : value(std::in_place_type<std::remove_cvref_t<Alt>>, std::forward<Alt>(alt)) {} \
  template <class Alt>                                                                          \
  static constexpr std::size_t index_of =                                                       \
      ::protocol::detail::alternative_index<Alt, Value>::value;                                 \
  std::size_t index() const { return value.index(); }                                           \
  template <class Alt>                                                                          \
  bool is() const {                                                                             \
    return std::holds_alternative<Alt>(value);                                                  \
  }                                                                                             \
  template <class Alt>                                                                          \
  const Alt* get_if() const {                                                                   \
    return std::get_if<Alt>(&value);                                                            \
  }                                                                                             \
  template <class Alt>                                                                          \
  Alt* get_if() {                                                                               \
    return std::get_if<Alt>(&value);                                                            \
  }                                                                                             \
  CODEC_FIELDS(value)

// A tagged type whose special members and equality are inline.
#define PROTOCOL_TAGGED(Type, ...)                                                              \
  PROTOCOL_TAGGED_COMMON(Type, __VA_ARGS__)                                                     \
  Type() = default;                                                                             \
  bool operator==(const Type&) const = default;

// A tagged type whose special members and equality are defined elsewhere, once.
#define PROTOCOL_TAGGED_LARGE(Type, ...)                                                        \
  PROTOCOL_TAGGED_COMMON(Type, __VA_ARGS__)                                                     \
  Type();                                                                                       \
  Type(const Type&);                                                                            \
  Type(Type&&) noexcept;                                                                        \
  Type& operator=(const Type&);                                                                 \
  Type& operator=(Type&&) noexcept;                                                             \
  ~Type();                                                                                      \
  bool operator==(const Type&) const;
