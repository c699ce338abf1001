#pragma once
// Test support for the world tests: a component that records its destruction, and seventy
// component types `Many<0>` to `Many<69>`, more than one mask word holds. The world's storage
// code is compiled once per component type, so the helpers for the seventy types are compiled in
// ranges of fourteen, each range in a unit of its own (`world_many_<first>_testing.cpp`).

#include "engine/world.hpp"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace engine::testing {

// Records its own destruction, so that the order can be checked.
struct Noted {
  std::vector<std::string>* log;
  std::string name;
  Noted(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
  Noted(Noted&& o) noexcept : log(std::exchange(o.log, nullptr)), name(std::move(o.name)) {}
  Noted& operator=(Noted&& o) noexcept {
    log = std::exchange(o.log, nullptr);
    name = std::move(o.name);
    return *this;
  }
  ~Noted() {
    if (log) log->push_back(name);
  }
};

template <int N>
struct Many {
  Noted n;
};

inline constexpr int many_types = 70;
inline constexpr int many_per_range = 14;

// The helpers of `Many<First>` to `Many<First + many_per_range - 1>`.
template <int First>
struct ManyRange {
  // Makes the world know the types, in ascending order.
  static void know(World& w);
  // Inserts one of each type into `e`, the last type first; each value logs its number when
  // destroyed.
  static void insert_last_first(World& w, Entity e, std::vector<std::string>& log);
  // Appends the size of each type's storage, in ascending order.
  static void append_sizes(World& w, std::vector<std::size_t>& sizes);
};

template <int First>
void ManyRange<First>::know(World& w) {
  [&]<int... N>(std::integer_sequence<int, N...>) {
    (w.has<Many<First + N>>(Entity{}), ...);
  }(std::make_integer_sequence<int, many_per_range>{});
}

template <int First>
void ManyRange<First>::insert_last_first(World& w, Entity e, std::vector<std::string>& log) {
  [&]<int... N>(std::integer_sequence<int, N...>) {
    constexpr int last = First + many_per_range - 1;
    (w.insert(e, Many<last - N>{{&log, std::to_string(last - N)}}), ...);
  }(std::make_integer_sequence<int, many_per_range>{});
}

template <int First>
void ManyRange<First>::append_sizes(World& w, std::vector<std::size_t>& sizes) {
  [&]<int... N>(std::integer_sequence<int, N...>) {
    (sizes.push_back(w.storage<Many<First + N>>().size()), ...);
  }(std::make_integer_sequence<int, many_per_range>{});
}

// The first type of each range; each range is compiled in its unit only.
using ManyRanges = std::integer_sequence<int, 0, 14, 28, 42, 56>;
static_assert(ManyRanges::size() * many_per_range == many_types);
extern template struct ManyRange<0>;
extern template struct ManyRange<14>;
extern template struct ManyRange<28>;
extern template struct ManyRange<42>;
extern template struct ManyRange<56>;

// The seventy types' helpers, range by range.
inline void know_many(World& w) {
  [&]<int... F>(std::integer_sequence<int, F...>) { (ManyRange<F>::know(w), ...); }(ManyRanges{});
}
// The last type first: each storage comes before the ones made already.
inline void insert_many(World& w, Entity e, std::vector<std::string>& log) {
  [&]<int... F>(std::integer_sequence<int, F...>) {
    (ManyRange<many_types - many_per_range - F>::insert_last_first(w, e, log), ...);
  }(ManyRanges{});
}
inline std::vector<std::size_t> many_sizes(World& w) {
  std::vector<std::size_t> sizes;
  [&]<int... F>(std::integer_sequence<int, F...>) {
    (ManyRange<F>::append_sizes(w, sizes), ...);
  }(ManyRanges{});
  return sizes;
}

}  // namespace engine::testing
