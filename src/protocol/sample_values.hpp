#pragma once
// Test support: fills any encodable value with deterministic, non-default contents, so that
// round trips see every field. Values whose own check refuses the filling stay default.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "codec/codec.hpp"
#include "game_core/ids.hpp"
#include "protocol/role.hpp"

namespace protocol {
struct ClientMsg;
struct ServerMsg;
}  // namespace protocol

namespace protocol::testing {

template <class T>
void fill(T& value, std::uint32_t& seed);

// Makes `msg` hold variant `index`, filled: `fill(msg.value.emplace<index>(), seed)`, compiled
// once in the protocol library, since filling every variant is as heavy as coding them.
void fill_message(ClientMsg& msg, std::size_t index, std::uint32_t& seed);
void fill_message(ServerMsg& msg, std::size_t index, std::uint32_t& seed);

namespace detail {

template <class T>
struct is_id : std::false_type {};
template <class Tag>
struct is_id<game_core::ids::Id<Tag>> : std::true_type {};

template <class Tuple, std::size_t... I>
void fill_tuple(Tuple&& t, std::uint32_t& seed, std::index_sequence<I...>) {
  (fill(std::get<I>(t), seed), ...);
}

template <class V, std::size_t... I>
void fill_variant(V& v, std::size_t index, std::uint32_t& seed, std::index_sequence<I...>) {
  ((I == index ? (fill(v.template emplace<I>(), seed), 0) : 0), ...);
}

inline std::uint32_t next(std::uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

}  // namespace detail

template <class T>
void fill(T& value, std::uint32_t& seed) {
  using namespace codec;
  if constexpr (std::is_same_v<T, Role>) {
    value = static_cast<Role::Value>(detail::next(seed) % Role::kCount);
  } else if constexpr (detail::is_id<T>::value) {
    for (auto& b : value.bytes) b = static_cast<std::uint8_t>(detail::next(seed));
  } else if constexpr (std::is_same_v<T, bool>) {
    value = true;
  } else if constexpr (std::is_integral_v<T>) {
    // Values of every varint length the type allows, negatives included for signed types.
    const std::uint64_t spread[] = {1, 127, 128, 300, 65535, 0xFFFFFFFFull, 0x123456789ull};
    value = static_cast<T>(spread[detail::next(seed) % 7] + detail::next(seed) % 3);
  } else if constexpr (CodecEnum<T>) {
    value = static_cast<T>(detail::next(seed) % codec_enum_size(T{}));
  } else if constexpr (std::is_same_v<T, std::string>) {
    value = "text " + std::to_string(detail::next(seed)) + " \xC3\xA9";
  } else if constexpr (std::is_same_v<T, std::vector<bool>>) {
    value = {true, false, true};
  } else if constexpr (is_vector<T>::value) {
    value.clear();
    for (int i = 0; i < 2; ++i) fill(value.emplace_back(), seed);
  } else if constexpr (is_array<T>::value) {
    for (auto& e : value) fill(e, seed);
  } else if constexpr (is_optional<T>::value) {
    fill(value.emplace(), seed);
  } else if constexpr (is_variant<T>::value) {
    detail::fill_variant(value, detail::next(seed) % std::variant_size_v<T>, seed,
                         std::make_index_sequence<std::variant_size_v<T>>{});
  } else if constexpr (is_tuple<T>::value) {
    detail::fill_tuple(value, seed, std::make_index_sequence<std::tuple_size_v<T>>{});
  } else if constexpr (is_box<T>::value) {
    fill(*value, seed);
  } else if constexpr (HasFields<T>) {
    detail::fill_tuple(value.codec_fields(), seed,
                       std::make_index_sequence<std::tuple_size_v<decltype(value.codec_fields())>>{});
  }
  // Other types with their own encoding keep their default value.
  if constexpr (HasCodecValid<T>) {
    if (!value.codec_valid()) value = T{};
  }
}

// Fills variant `index` of a message when it lies in [From, To) (the units that compile
// fill_message split the variants between them).
template <std::size_t From, std::size_t To, class Msg>
bool fill_in_range(Msg& msg, std::size_t index, std::uint32_t& seed) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return ((index == From + I ? (fill(msg.value.template emplace<From + I>(), seed), true) : false) ||
            ...);
  }(std::make_index_sequence<To - From>{});
}

}  // namespace protocol::testing
