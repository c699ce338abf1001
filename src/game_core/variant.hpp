#pragma once
// Records that are one of several cases with data: a struct around a std::variant, encoded as
// the case index followed by the case's fields.
//
// The case structs live at namespace scope and the wrapper names them with aliases, so their
// default member initialisers are usable inside the wrapper's own definition.

#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>

#include "codec/codec.hpp"

#define GAME_CORE_VARIANT(Type, ...)                                                            \
  using Value = std::variant<__VA_ARGS__>;                                                      \
  Value value;                                                                                  \
  Type() = default;                                                                             \
  template <class T>                                                                            \
    requires(!std::is_same_v<std::remove_cvref_t<T>, Type> && std::is_constructible_v<Value, T>) \
  Type(T&& v) : value(std::forward<T>(v)) {}                                                    \
  std::size_t index() const { return value.index(); }                                          \
  template <class T>                                                                            \
  bool is() const {                                                                             \
    return std::holds_alternative<T>(value);                                                    \
  }                                                                                             \
  template <class T>                                                                            \
  const T* get_if() const {                                                                     \
    return std::get_if<T>(&value);                                                              \
  }                                                                                             \
  template <class T>                                                                            \
  T* get_if() {                                                                                 \
    return std::get_if<T>(&value);                                                              \
  }                                                                                             \
  CODEC_FIELDS(value)                                                                           \
  bool operator==(const Type&) const = default;
