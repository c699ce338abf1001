#pragma once
// Queries over entities by their components.
//
//   Query<Entity, Character, const Label, Opt<Hidden>, With<Me>, Without<Dead>, Changed<Label>>
//
// Data terms give the item: `Entity`, `T` (T&, access marks it changed), `const T` (const T&),
// `Opt<T>` / `Opt<const T>` (a pointer, null when absent). Filter terms only select: `With<T>`,
// `Without<T>`, `Added<T>` and `Changed<T>` (added or changed since the querying system last
// ran, so on a system's first run everything counts; inserting a value over an existing one
// counts as a change). An item is the single data term's value, or a tuple of them for
// structured bindings. References point into dense storage: they stay valid while the system
// runs, unless an exclusive system inserts or removes that component type directly on the world.

#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/world.hpp"

namespace engine {

template <class T>
struct With {};
template <class T>
struct Without {};
template <class T>
struct Added {};
template <class T>
struct Changed {};
template <class T>
struct Opt {};

namespace detail {

// A component read or written.
template <class T>
struct Term {
  using C = std::remove_const_t<T>;
  static constexpr bool is_data = true;
  static constexpr bool required = true;
  static constexpr bool writes = !std::is_const_v<T>;
  using Item = T&;
  Storage<C>* s = nullptr;

  void init(World& w) { s = &w.storage<C>(); }
  const StorageBase* driver() const { return s; }
  bool matches(Entity e, Tick) const { return s->contains(e); }
  std::tuple<Item> fetch(Entity e, Tick now) const {
    std::uint32_t at = s->position(e);
    if constexpr (writes) s->ticks_at(at).changed = now;
    return std::tuple<Item>(s->at(at));
  }
  bool added_since(Entity e, Tick last) const {
    return s->contains(e) && s->ticks_at(s->position(e)).added > last;
  }
  bool changed_since(Entity e, Tick last) const {
    return s->contains(e) && s->ticks_at(s->position(e)).changed > last;
  }
};

template <>
struct Term<Entity> {
  static constexpr bool is_data = true;
  static constexpr bool required = false;
  using Item = Entity;
  void init(World&) {}
  const StorageBase* driver() const { return nullptr; }
  bool matches(Entity, Tick) const { return true; }
  std::tuple<Item> fetch(Entity e, Tick) const { return std::tuple<Item>(e); }
  bool added_since(Entity, Tick) const { return false; }
  bool changed_since(Entity, Tick) const { return false; }
};

template <class T>
struct Term<Opt<T>> {
  using C = std::remove_const_t<T>;
  static constexpr bool is_data = true;
  static constexpr bool required = false;
  static constexpr bool writes = !std::is_const_v<T>;
  using Item = T*;
  Storage<C>* s = nullptr;

  void init(World& w) { s = &w.storage<C>(); }
  const StorageBase* driver() const { return nullptr; }
  bool matches(Entity, Tick) const { return true; }
  std::tuple<Item> fetch(Entity e, Tick now) const {
    if (!s->contains(e)) return std::tuple<Item>(nullptr);
    std::uint32_t at = s->position(e);
    if constexpr (writes) s->ticks_at(at).changed = now;
    return std::tuple<Item>(&s->at(at));
  }
  bool added_since(Entity e, Tick last) const {
    return s->contains(e) && s->ticks_at(s->position(e)).added > last;
  }
  bool changed_since(Entity e, Tick last) const {
    return s->contains(e) && s->ticks_at(s->position(e)).changed > last;
  }
};

template <class T>
struct FilterTerm {
  static constexpr bool is_data = false;
  StorageBase* s = nullptr;
  void init(World& w) { s = &w.storage<std::remove_const_t<T>>(); }
  std::tuple<> fetch(Entity, Tick) const { return {}; }
  bool added_since(Entity, Tick) const { return false; }
  bool changed_since(Entity, Tick) const { return false; }
};

template <class T>
struct Term<With<T>> : FilterTerm<T> {
  static constexpr bool required = true;
  const StorageBase* driver() const { return this->s; }
  bool matches(Entity e, Tick) const { return this->s->contains(e); }
};

template <class T>
struct Term<Without<T>> : FilterTerm<T> {
  static constexpr bool required = false;
  const StorageBase* driver() const { return nullptr; }
  bool matches(Entity e, Tick) const { return !this->s->contains(e); }
};

template <class T>
struct Term<Added<T>> : FilterTerm<T> {
  static constexpr bool required = true;
  const StorageBase* driver() const { return this->s; }
  bool matches(Entity e, Tick last) const {
    return this->s->contains(e) && this->s->ticks_at(this->s->position(e)).added > last;
  }
};

template <class T>
struct Term<Changed<T>> : FilterTerm<T> {
  static constexpr bool required = true;
  const StorageBase* driver() const { return this->s; }
  bool matches(Entity e, Tick last) const {
    return this->s->contains(e) && this->s->ticks_at(this->s->position(e)).changed > last;
  }
};

template <class... Args>
using FetchTuple = decltype(std::tuple_cat(
    std::declval<decltype(std::declval<const Term<Args>&>().fetch(Entity{}, Tick{}))>()...));

template <class Tuple>
struct ItemOf {
  using type = Tuple;
};
template <class One>
struct ItemOf<std::tuple<One>> {
  using type = One;
};

// What `get` hands back: a pointer for a single reference item, else an optional.
template <class Item>
struct GotOf {
  using type = std::optional<Item>;
};
template <class T>
struct GotOf<T&> {
  using type = T*;
};

}  // namespace detail

template <class... Args>
class Query {
  static_assert(sizeof...(Args) > 0, "a query needs at least one term");

 public:
  using Item = typename detail::ItemOf<detail::FetchTuple<Args...>>::type;
  using Got = typename detail::GotOf<Item>::type;

  // `last_run` is the tick against which Added/Changed are tested.
  Query(World& world, Tick last_run) : world_(&world), last_run_(last_run) {
    std::apply([&](auto&... t) { (t.init(world), ...); }, terms_);
    pick_driver();
  }

  // Iterates the entities present when begin() was called: entities spawned meanwhile (by
  // commands, whose spawn is immediate) are not visited.
  class iterator {
   public:
    using difference_type = std::ptrdiff_t;
    using value_type = Item;

    iterator() = default;
    iterator(const Query* q, std::size_t i) : q_(q), i_(i), end_(q->driver_->size()) { skip(); }
    Item operator*() const { return q_->fetch((*q_->driver_)[i_]); }
    iterator& operator++() {
      ++i_;
      skip();
      return *this;
    }
    void operator++(int) { ++*this; }
    bool operator==(std::default_sentinel_t) const { return i_ >= end_; }
    Entity entity() const { return (*q_->driver_)[i_]; }

   private:
    void skip() {
      while (i_ < end_ && !q_->matches((*q_->driver_)[i_])) ++i_;
    }
    const Query* q_ = nullptr;
    std::size_t i_ = 0;
    std::size_t end_ = 0;
  };

  iterator begin() const { return iterator(this, 0); }
  std::default_sentinel_t end() const { return {}; }

  bool contains(Entity e) const { return world_->alive(e) && matches(e); }
  // The item of `e`, or empty when `e` does not match.
  Got get(Entity e) const {
    if (!contains(e)) return Got{};
    if constexpr (std::is_pointer_v<Got>)
      return &fetch(e);
    else
      return Got(fetch(e));
  }
  // The only matching item; empty when none or several match.
  Got single() const {
    auto it = begin();
    if (it == end()) return Got{};
    Entity first = it.entity();
    ++it;
    if (it != end()) return Got{};
    return get(first);
  }
  std::size_t count() const {
    std::size_t n = 0;
    for (auto it = begin(); it != end(); ++it) ++n;
    return n;
  }
  bool empty() const { return begin() == end(); }
  // Whether any data component of the query on `e` was added / changed since the system last ran.
  bool is_added(Entity e) const {
    return std::apply([&](const auto&... t) { return (t.added_since(e, last_run_) || ...); },
                      terms_);
  }
  bool is_changed(Entity e) const {
    return std::apply([&](const auto&... t) { return (t.changed_since(e, last_run_) || ...); },
                      terms_);
  }

 private:
  bool matches(Entity e) const {
    return std::apply([&](const auto&... t) { return (t.matches(e, last_run_) && ...); }, terms_);
  }
  Item fetch(Entity e) const {
    Tick now = world_->tick();
    auto all = std::apply([&](const auto&... t) { return std::tuple_cat(t.fetch(e, now)...); },
                          terms_);
    if constexpr (std::tuple_size_v<decltype(all)> == 1)
      return std::get<0>(all);
    else
      return all;
  }
  void pick_driver() {
    driver_ = &world_->entities();
    std::size_t best = SIZE_MAX;
    std::apply(
        [&](const auto&... t) {
          auto consider = [&](const detail::StorageBase* s) {
            if (s && s->size() < best) {
              best = s->size();
              driver_ = &s->entities();
            }
          };
          (consider(t.driver()), ...);
        },
        terms_);
  }

  World* world_;
  Tick last_run_;
  std::tuple<detail::Term<Args>...> terms_;
  const std::vector<Entity>* driver_ = nullptr;
};

}  // namespace engine
