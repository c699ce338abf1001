#pragma once
// The world: entities, components in dense per-type storage, resources, messages and the
// parent-child hierarchy. Single-threaded; systems borrow it for one call.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace engine {

// An entity id: a slot index and the generation of that slot. A despawned entity's id never
// names a later entity that reuses the slot.
struct Entity {
  std::uint32_t index = UINT32_MAX;
  std::uint32_t generation = 0;

  static constexpr Entity null() { return {}; }
  bool is_null() const { return index == UINT32_MAX; }
  bool operator==(const Entity&) const = default;
  auto operator<=>(const Entity&) const = default;
};

// Change ticks: the world counts up once per system run and once per command flush.
using Tick = std::uint64_t;

struct ComponentTicks {
  Tick added = 0;
  Tick changed = 0;
};

std::string type_name(const std::type_info& type);
template <class T>
std::string type_name() {
  return type_name(typeid(T));
}

namespace detail {

std::uint32_t next_type_index();

template <class T>
std::uint32_t type_index() {
  static const std::uint32_t index = next_type_index();
  return index;
}

inline constexpr std::uint32_t absent = UINT32_MAX;

// Room for `additional` more elements, growing at least geometrically so that repeated small
// reserves stay amortised.
template <class V>
void reserve_more(V& v, std::size_t additional) {
  const std::size_t need = v.size() + additional;
  if (need > v.capacity()) v.reserve(std::max(need, 2 * v.capacity()));
}

// Sparse set of entities: `sparse[entity.index]` is the position in `dense`.
class EntitySet {
 public:
  bool contains(Entity e) const {
    if (e.index >= sparse_.size()) return false;
    std::uint32_t at = sparse_[e.index];
    return at != absent && dense_[at] == e;
  }
  std::uint32_t position(Entity e) const { return sparse_[e.index]; }
  std::size_t size() const { return dense_.size(); }
  const std::vector<Entity>& entities() const { return dense_; }

 protected:
  // Appends `e`, which must not be in the set; returns its position.
  std::uint32_t push(Entity e) {
    if (e.index >= sparse_.size()) sparse_.resize(std::size_t(e.index) + 1, absent);
    auto at = std::uint32_t(dense_.size());
    sparse_[e.index] = at;
    dense_.push_back(e);
    return at;
  }
  // Removes `e` by moving the last entry into its place; returns the old position.
  std::uint32_t swap_out(Entity e) {
    std::uint32_t at = sparse_[e.index];
    Entity last = dense_.back();
    dense_[at] = last;
    sparse_[last.index] = at;
    dense_.pop_back();
    sparse_[e.index] = absent;
    return at;
  }

  std::vector<std::uint32_t> sparse_;
  std::vector<Entity> dense_;
};

class AliveSet : public EntitySet {
 public:
  void add(Entity e) { push(e); }
  void erase(Entity e) { swap_out(e); }
  void reserve(std::size_t additional, std::size_t slots) {
    reserve_more(dense_, additional);
    if (slots > sparse_.size()) reserve_more(sparse_, slots - sparse_.size());
  }
};

// Which storages hold an entity of each slot: one bit per storage, so that a despawn visits
// only the storages its entity is in. A storage holds at most one entity per slot.
class ComponentMasks {
 public:
  void set(std::uint32_t index, std::uint32_t bit) {
    if (index >= slots_) grow(index);
    words_[std::size_t(index) * width_ + bit / 64] |= std::uint64_t(1) << (bit % 64);
  }
  bool test(std::uint32_t index, std::uint32_t bit) const {
    return index < slots_ &&
           (words_[std::size_t(index) * width_ + bit / 64] >> (bit % 64) & 1) != 0;
  }
  // ORs the slot's words into `into` (one word per storage word).
  void gather(std::uint32_t index, std::vector<std::uint64_t>& into) const {
    if (index >= slots_) return;
    into.resize(width_);
    for (std::uint32_t w = 0; w < width_; ++w) into[w] |= words_[std::size_t(index) * width_ + w];
  }
  void clear(std::uint32_t index, std::uint32_t bit) {
    words_[std::size_t(index) * width_ + bit / 64] &= ~(std::uint64_t(1) << (bit % 64));
  }
  // Calls `f(bit)` for each storage of the slot, lowest bit first; `f` may clear bits.
  template <class F>
  void for_each(std::uint32_t index, F&& f) const {
    if (index >= slots_) return;
    for (std::uint32_t w = 0; w < width_; ++w) {
      std::uint64_t word = words_[std::size_t(index) * width_ + w];
      while (word) {
        const auto bit = std::uint32_t(__builtin_ctzll(word));
        word &= word - 1;
        f(w * 64 + bit);
      }
    }
  }
  void reserve(std::size_t slots) {
    if (slots > slots_) reserve_more(words_, (slots - slots_) * width_);
  }
  // Drops every bit and makes room for `bits` storages.
  void reset(std::uint32_t bits);

 private:
  void grow(std::uint32_t index);

  std::vector<std::uint64_t> words_;
  std::uint32_t width_ = 1;  // words per slot
  std::uint32_t slots_ = 0;
};

class StorageBase : public EntitySet {
 public:
  virtual ~StorageBase() = default;
  virtual bool erase(Entity e) = 0;
  // Erases, in list order, each listed entity whose slot this storage holds.
  virtual void erase_listed(std::span<const Entity> list) = 0;
  virtual void reserve(std::size_t additional) = 0;
  const std::vector<ComponentTicks>& all_ticks() const { return ticks_; }
  ComponentTicks& ticks_at(std::uint32_t at) { return ticks_[at]; }
  const ComponentTicks& ticks_at(std::uint32_t at) const { return ticks_[at]; }
  // Ties the storage to its world's masks under `bit`.
  void attach(ComponentMasks& masks, std::uint32_t bit) {
    masks_ = &masks;
    bit_ = bit;
  }

 protected:
  std::uint32_t push_marked(Entity e) {
    std::uint32_t at = push(e);
    if (masks_) masks_->set(e.index, bit_);
    return at;
  }
  std::uint32_t swap_out_marked(Entity e) {
    std::uint32_t at = swap_out(e);
    if (masks_) masks_->clear(e.index, bit_);
    return at;
  }
  void reserve_sets(std::size_t additional) {
    reserve_more(dense_, additional);
    reserve_more(ticks_, additional);
  }
  bool marked(std::uint32_t index) const { return !masks_ || masks_->test(index, bit_); }

  std::vector<ComponentTicks> ticks_;

 private:
  ComponentMasks* masks_ = nullptr;
  std::uint32_t bit_ = 0;
};

template <class T>
class Storage final : public StorageBase {
 public:
  // Inserts or replaces; a replaced value counts as changed, a new one as added and changed.
  void insert(Entity e, T value, Tick tick) {
    if (contains(e)) {
      std::uint32_t at = position(e);
      data_[at] = std::move(value);
      ticks_[at].changed = tick;
      return;
    }
    push_marked(e);
    data_.push_back(std::move(value));
    ticks_.push_back({tick, tick});
  }
  bool erase(Entity e) override {
    if (!contains(e)) return false;
    std::uint32_t at = swap_out_marked(e);
    if (at + 1 != data_.size()) {
      data_[at] = std::move(data_.back());
      ticks_[at] = ticks_.back();
    }
    data_.pop_back();
    ticks_.pop_back();
    return true;
  }
  void erase_listed(std::span<const Entity> list) override {
    for (Entity e : list)
      if (marked(e.index)) erase(e);
  }
  void reserve(std::size_t additional) override {
    reserve_sets(additional);
    reserve_more(data_, additional);
  }
  // Inserts `values[i]` for each `list[i]` whose `live[i]` is set, in list order.
  void insert_column(std::span<const Entity> list, const std::vector<std::uint8_t>& live,
                     std::vector<T>& values, Tick tick) {
    reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
      if (live[i]) insert(list[i], std::move(values[i]), tick);
  }
  // Removes and hands back the value.
  std::optional<T> take(Entity e) {
    if (!contains(e)) return std::nullopt;
    std::optional<T> out(std::move(data_[position(e)]));
    erase(e);
    return out;
  }
  T& at(std::uint32_t at) { return data_[at]; }
  const T& at(std::uint32_t at) const { return data_[at]; }
  T* find(Entity e) { return contains(e) ? &data_[position(e)] : nullptr; }
  const T* find(Entity e) const { return contains(e) ? &data_[position(e)] : nullptr; }

 private:
  std::vector<T> data_;
};

struct ResourceBox {
  virtual ~ResourceBox() = default;
  ComponentTicks ticks;
};

template <class T>
struct ResourceHolder final : ResourceBox {
  explicit ResourceHolder(T v) : value(std::move(v)) {}
  T value;
};

}  // namespace detail

// Messages of one type: written by systems, readable during the frame they were written in and
// the next one. Each message gets a running id; readers keep their own cursor.
template <class T>
class Messages {
 public:
  struct Entry {
    std::uint64_t id;
    T value;
  };

  void write(T value) { newer_.push_back({next_id_++, std::move(value)}); }
  // Drops the older buffer; this frame's messages become the older ones.
  void update() {
    older_.swap(newer_);
    newer_.clear();
  }
  std::uint64_t next_id() const { return next_id_; }
  std::size_t size() const { return older_.size() + newer_.size(); }
  const std::vector<Entry>& older() const { return older_; }
  const std::vector<Entry>& newer() const { return newer_; }

 private:
  std::vector<Entry> older_;
  std::vector<Entry> newer_;
  std::uint64_t next_id_ = 0;
};

// Hierarchy components, kept by the world: use World::add_child and despawn, never insert them.
class Parent {
 public:
  Entity get() const { return entity_; }
  bool operator==(const Parent&) const = default;

 private:
  friend class World;
  explicit Parent(Entity e) : entity_(e) {}
  Entity entity_;
};

class Children {
 public:
  std::span<const Entity> list() const { return list_; }
  auto begin() const { return list_.begin(); }
  auto end() const { return list_.end(); }
  std::size_t size() const { return list_.size(); }
  bool operator==(const Children&) const = default;

 private:
  friend class World;
  Children() = default;
  std::vector<Entity> list_;
};

template <class T>
concept Component = std::is_move_constructible_v<T> && std::is_move_assignable_v<T> &&
                    !std::is_reference_v<T> && !std::is_const_v<T>;

template <class T>
concept UserComponent = Component<T> && !std::is_same_v<T, Parent> && !std::is_same_v<T, Children>;

class World {
 public:
  World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  // Drops every component first, then the resources, the last inserted first.
  ~World();

  // --- entities
  template <UserComponent... Cs>
  Entity spawn(Cs... components) {
    Entity e = spawn_empty();
    (storage<Cs>().insert(e, std::move(components), tick_), ...);
    return e;
  }
  Entity spawn_empty();
  // Spawns `count` entities without components: the same ids, in the same order, as `count`
  // calls of spawn_empty.
  std::vector<Entity> spawn_batch(std::size_t count);
  // Makes room in the storages of Cs for `additional` more components each.
  template <UserComponent... Cs>
  void reserve(std::size_t additional) {
    (storage<Cs>().reserve(additional), ...);
  }
  bool alive(Entity e) const { return alive_.contains(e); }
  std::size_t entity_count() const { return alive_.size(); }
  const std::vector<Entity>& entities() const { return alive_.entities(); }
  // Despawns the entity and all its descendants and unlinks it from its parent.
  bool despawn(Entity e);
  // Despawns each entity in turn as despawn does, with the same entities, hierarchy, storage
  // order and generations after; returns how many were alive. The components are dropped one
  // storage after the other rather than one entity after the other.
  std::size_t despawn_batch(std::span<const Entity> list);

  // --- components
  // Inserts or replaces components; false when the entity is not alive.
  template <UserComponent... Cs>
  bool insert(Entity e, Cs... components) {
    if (!alive(e)) return false;
    (storage<Cs>().insert(e, std::move(components), tick_), ...);
    return true;
  }
  // Inserts or replaces components of many entities: `list[i]` gets the i-th value of each
  // column, with the same result as insert called for each entity in list order (one storage
  // is filled after the other). Dead entities get nothing; returns how many were alive. Each
  // column has the list's length, else std::invalid_argument.
  template <UserComponent... Cs>
  std::size_t insert_batch(std::span<const Entity> list, std::vector<Cs>... columns) {
    if (((columns.size() != list.size()) || ...))
      throw std::invalid_argument("insert_batch: a column's length differs from the list's");
    std::vector<std::uint8_t> live(list.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < list.size(); ++i) count += live[i] = alive(list[i]);
    (storage<Cs>().insert_column(list, live, columns, tick_), ...);
    return count;
  }
  template <UserComponent T>
  std::optional<T> remove(Entity e) {
    auto* s = find_storage<T>();
    return s ? s->take(e) : std::nullopt;
  }
  template <Component T>
  bool has(Entity e) const {
    auto* s = find_storage<T>();
    return s && s->contains(e);
  }
  template <Component T>
  const T* get(Entity e) const {
    auto* s = find_storage<T>();
    return s ? s->find(e) : nullptr;
  }
  // Mutable access marks the component changed.
  template <UserComponent T>
  T* get_mut(Entity e) {
    auto* s = find_storage<T>();
    if (!s || !s->contains(e)) return nullptr;
    std::uint32_t at = s->position(e);
    s->ticks_at(at).changed = tick_;
    return &s->at(at);
  }
  template <Component T>
  std::optional<ComponentTicks> ticks(Entity e) const {
    auto* s = find_storage<T>();
    if (!s || !s->contains(e)) return std::nullopt;
    return s->ticks_at(s->position(e));
  }

  // --- hierarchy
  // Appends `child` to `parent`'s children, moving it from its former parent. Refused (false)
  // when either is not alive, or when the link would make a cycle.
  bool add_child(Entity parent, Entity child);
  // Unlinks `child` from its parent; false when it had none.
  bool remove_parent(Entity child);
  std::optional<Entity> parent(Entity e) const;
  std::span<const Entity> children(Entity e) const;

  // --- resources
  // Inserts or replaces; a replacement keeps the resource's address.
  template <Component T>
  T& insert_resource(T value) {
    auto& slot = resource_slot<T>();
    if (slot) {
      auto& holder = static_cast<detail::ResourceHolder<T>&>(*slot);
      holder.value = std::move(value);
      holder.ticks.changed = tick_;
      return holder.value;
    }
    auto holder = std::make_unique<detail::ResourceHolder<T>>(std::move(value));
    holder->ticks = {tick_, tick_};
    T& out = holder->value;
    slot = std::move(holder);
    resource_order_.push_back(detail::type_index<T>());
    return out;
  }
  // Inserts a default-constructed value unless the resource exists.
  template <Component T>
  T& init_resource() {
    if (T* r = get_resource<T>()) return *r;
    return insert_resource(T{});
  }
  template <Component T>
  std::optional<T> remove_resource() {
    auto index = detail::type_index<T>();
    if (index >= resources_.size() || !resources_[index]) return std::nullopt;
    std::optional<T> out(
        std::move(static_cast<detail::ResourceHolder<T>&>(*resources_[index]).value));
    resources_[index].reset();
    forget_resource(index);
    return out;
  }
  template <Component T>
  bool has_resource() const {
    return find_resource_box<T>() != nullptr;
  }
  template <Component T>
  T* get_resource() {
    auto* box = find_resource_box<T>();
    return box ? &static_cast<detail::ResourceHolder<T>*>(box)->value : nullptr;
  }
  template <Component T>
  const T* get_resource() const {
    auto* box = find_resource_box<T>();
    return box ? &static_cast<const detail::ResourceHolder<T>*>(box)->value : nullptr;
  }
  // Throws std::logic_error naming the type when the resource is missing.
  template <Component T>
  T& resource() {
    if (T* r = get_resource<T>()) return *r;
    missing_resource(typeid(T));
  }
  // Mutable access that marks the resource changed.
  template <Component T>
  T& resource_mut() {
    auto* box = find_resource_box<T>();
    if (!box) missing_resource(typeid(T));
    box->ticks.changed = tick_;
    return static_cast<detail::ResourceHolder<T>*>(box)->value;
  }
  // The resource with its change ticks, or nulls when missing (for system parameters).
  template <Component T>
  std::pair<T*, ComponentTicks*> resource_entry() {
    auto* box = find_resource_box<T>();
    if (!box) return {nullptr, nullptr};
    return {&static_cast<detail::ResourceHolder<T>*>(box)->value, &box->ticks};
  }
  template <Component T>
  std::optional<ComponentTicks> resource_ticks() const {
    auto* box = find_resource_box<T>();
    return box ? std::optional(box->ticks) : std::nullopt;
  }

  // --- messages
  // Registers a message type (idempotent); its buffers then turn over every frame.
  template <Component T>
  Messages<T>& init_messages() {
    if (auto* m = get_resource<Messages<T>>()) return *m;
    auto& m = insert_resource(Messages<T>{});
    auto index = detail::type_index<Messages<T>>();
    for (const auto& known : message_types_)
      if (known.resource == index) return m;
    message_types_.push_back({index, [](detail::ResourceBox& box) {
                                static_cast<detail::ResourceHolder<Messages<T>>&>(box).value.update();
                              }});
    return m;
  }
  template <Component T>
  void write_message(T value) {
    init_messages<T>().write(std::move(value));
  }
  // Turns over the buffers of every registered message type (once per frame).
  void update_messages();

  // --- change ticks
  Tick tick() const { return tick_; }
  Tick increment_tick() { return ++tick_; }

  // --- storage access for queries
  template <Component T>
  detail::Storage<T>& storage() {
    auto index = detail::type_index<T>();
    if (index >= storages_.size()) storages_.resize(std::size_t(index) + 1);
    auto& slot = storages_[index];
    if (!slot) add_storage(index, std::make_unique<detail::Storage<T>>());
    return static_cast<detail::Storage<T>&>(*slot);
  }
  template <Component T>
  detail::Storage<T>* find_storage() {
    auto index = detail::type_index<T>();
    return index < storages_.size() ? static_cast<detail::Storage<T>*>(storages_[index].get())
                                    : nullptr;
  }
  template <Component T>
  const detail::Storage<T>* find_storage() const {
    auto index = detail::type_index<T>();
    return index < storages_.size()
               ? static_cast<const detail::Storage<T>*>(storages_[index].get())
               : nullptr;
  }

  [[noreturn]] static void missing_resource(const std::type_info& type);

 private:
  template <class T>
  std::unique_ptr<detail::ResourceBox>& resource_slot() {
    auto index = detail::type_index<T>();
    if (index >= resources_.size()) resources_.resize(std::size_t(index) + 1);
    return resources_[index];
  }
  template <class T>
  detail::ResourceBox* find_resource_box() const {
    auto index = detail::type_index<T>();
    return index < resources_.size() ? resources_[index].get() : nullptr;
  }
  // With `batch`, only the hierarchy storages change at once: `e` is appended to the batch's
  // list, for the other storages to erase after.
  struct Batch {
    std::vector<Entity> list;
    std::vector<std::uint64_t> storages;  // mask bits of the storages the list is in
  };
  void despawn_one(Entity e, Batch* batch = nullptr);
  void reserve_entities(std::size_t additional);
  void add_storage(std::uint32_t index, std::unique_ptr<detail::StorageBase> storage);
  void forget_resource(std::uint32_t index);
  void unlink_from_parent(Entity child);

  struct Slot {
    std::uint32_t generation = 0;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  detail::AliveSet alive_;
  detail::ComponentMasks masks_;  // before the storages, which point at it
  std::vector<std::unique_ptr<detail::StorageBase>> storages_;
  // The storages by mask bit: bits follow the type indices, as storages_ does.
  std::vector<detail::StorageBase*> by_bit_;
  std::vector<std::unique_ptr<detail::ResourceBox>> resources_;
  std::vector<std::uint32_t> resource_order_;  // type indices in insertion order
  struct MessageType {
    std::uint32_t resource;
    void (*update)(detail::ResourceBox&);
  };
  std::vector<MessageType> message_types_;
  Tick tick_ = 1;
};

}  // namespace engine

template <>
struct std::hash<engine::Entity> {
  std::size_t operator()(const engine::Entity& e) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t(e.generation) << 32) | e.index);
  }
};
