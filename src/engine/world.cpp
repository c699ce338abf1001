/*
 * Runs the entity lifecycle, component bookkeeping and parent-child links behind the `World`
 * templates. Each type draws a process-wide index at first use, which places its storage in
 * `storages_`, while `by_bit_` numbers the existing storages densely for the mask bits. Spawning
 * takes a slot from `free_` or appends one; despawning walks the mask to erase components, then
 * raises the slot's generation so that old ids stop matching. `Parent` and `Children` are two
 * views of one link, so `add_child` and `unlink_from_parent` change both together.
 */
#include "engine/world.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace engine {

std::string type_name(const std::type_info& type) {
  int status = 0;
  // The returned buffer is malloc'ed, hence the `free` below; on failure it is null and the
  // mangled name is used.
  char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && readable ? readable : type.name();
  std::free(readable);
  return out;
}

namespace detail {
std::uint32_t next_type_index() {
  static std::atomic<std::uint32_t> next{0};
  return next++;
}

void ComponentMasks::grow(std::uint32_t index) {
  // Grows by half at least: with 10 slots, index 10 gives max(11, 15) = 15. The width stays, so
  // existing words keep their places.
  const std::uint32_t slots = std::max(index + 1, slots_ + slots_ / 2);
  words_.resize(std::size_t(slots) * width_, 0);
  slots_ = slots;
}

void ComponentMasks::reset(std::uint32_t bits) {
  // Rounds up to whole words, at least one: 64 bits take 1 word, 65 take 2.
  width_ = std::max<std::uint32_t>(1, (bits + 63) / 64);
  words_.assign(std::size_t(slots_) * width_, 0);
}
}  // namespace detail

World::World() = default;
World::~World() {
  storages_.clear();
  for (auto it = resource_order_.rbegin(); it != resource_order_.rend(); ++it)
    resources_[*it].reset();
}

void World::forget_resource(std::uint32_t index) {
  // `index` must be in the list, since erasing `end()` is undefined; `remove_resource` calls this
  // only after finding the resource.
  resource_order_.erase(std::find(resource_order_.begin(), resource_order_.end(), index));
}

void World::add_storage(std::uint32_t index, std::unique_ptr<detail::StorageBase> storage) {
  detail::StorageBase* added = storage.get();
  storages_[index] = std::move(storage);
  const auto words = [&] { return std::max<std::size_t>(1, (by_bit_.size() + 63) / 64); };
  // Must be read before `by_bit_` is cleared, as the lambda looks at its current size.
  const std::size_t old_words = words();
  by_bit_.clear();
  for (auto& s : storages_)
    if (s) by_bit_.push_back(s.get());
  // The cheap path: the new type has the highest index, so no other bit moves. Going from 64 to 65
  // storages fails the word test and rebuilds.
  if (by_bit_.back() == added && words() == old_words) {
    added->attach(masks_, std::uint32_t(by_bit_.size() - 1));
    return;
  }
  // A storage before others in type order, or a wider mask: every bit is laid out again.
  masks_.reset(std::uint32_t(by_bit_.size()));
  for (std::uint32_t bit = 0; bit < by_bit_.size(); ++bit) {
    by_bit_[bit]->attach(masks_, bit);
    for (Entity e : by_bit_[bit]->entities()) masks_.set(e.index, bit);
  }
}

void World::reserve_entities(std::size_t additional) {
  // Free slots are used up first: 5 more entities with 3 free slots need 2 fresh ones.
  const std::size_t fresh = additional - std::min(additional, free_.size());
  detail::reserve_more(slots_, fresh);
  alive_.reserve(additional, slots_.size() + fresh);
  masks_.reserve(slots_.size() + fresh);
}

std::vector<Entity> World::spawn_batch(std::size_t count) {
  reserve_entities(count);
  std::vector<Entity> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(spawn_empty());
  return out;
}

Entity World::spawn_empty() {
  Entity e;
  if (!free_.empty()) {
    // The slot freed last is reused first; its generation was already raised by `despawn_one`.
    e.index = free_.back();
    free_.pop_back();
  } else {
    e.index = std::uint32_t(slots_.size());
    slots_.push_back({});
  }
  e.generation = slots_[e.index].generation;
  alive_.add(e);
  return e;
}

bool World::despawn(Entity e) {
  if (!alive(e)) return false;
  // Has to come first: `despawn_one` erases the `Parent` component but leaves the parent's list
  // alone.
  unlink_from_parent(e);
  despawn_one(e);
  return true;
}

void World::despawn_one(Entity e, Batch* batch) {
  // Children first, depth first; the list is taken out so that it cannot change underneath.
  auto* kids = find_storage<Children>();
  if (kids && kids->contains(e)) {
    std::vector<Entity> list = std::move(kids->at(kids->position(e)).list_);
    for (Entity child : list)
      if (alive(child)) despawn_one(child, batch);
  }
  if (batch) {
    // The hierarchy is read on the way, so its storages cannot wait.
    if (kids) kids->erase(e);
    if (auto* parents = find_storage<Parent>()) parents->erase(e);
    // The hierarchy bits are already cleared here, so the later pass skips those two storages.
    masks_.gather(e.index, batch->storages);
    batch->list.push_back(e);
  } else {
    masks_.for_each(e.index, [&](std::uint32_t bit) { by_bit_[bit]->erase(e); });
  }
  alive_.erase(e);
  ++slots_[e.index].generation;
  free_.push_back(e.index);
}

std::size_t World::despawn_batch(std::span<const Entity> list) {
  detail::reserve_more(free_, list.size());
  Batch batch;
  batch.list.reserve(list.size());
  std::size_t despawned = 0;
  for (Entity e : list) {
    // Also skips duplicates and entities already despawned with an ancestor: a parent followed by
    // its child counts as 1.
    if (!alive(e)) continue;
    unlink_from_parent(e);
    despawn_one(e, &batch);
    ++despawned;
  }
  // Each storage erases its entities in the order one despawn after the other would have.
  for (std::size_t w = 0; w < batch.storages.size(); ++w)
    for (std::uint64_t word = batch.storages[w]; word; word &= word - 1)
      by_bit_[w * 64 + std::size_t(__builtin_ctzll(word))]->erase_listed(batch.list);
  return despawned;
}

void World::unlink_from_parent(Entity child) {
  auto* parents = find_storage<Parent>();
  if (!parents || !parents->contains(child)) return;
  // Copied out before the erase, which moves another entry into this position.
  Entity parent = parents->at(parents->position(child)).entity_;
  parents->erase(child);
  auto* kids = find_storage<Children>();
  if (!kids || !kids->contains(parent)) return;
  std::uint32_t at = kids->position(parent);
  auto& list = kids->at(at).list_;
  list.erase(std::remove(list.begin(), list.end(), child), list.end());
  kids->ticks_at(at).changed = tick_;
  // An entity has `Children` only while it has at least one child.
  if (list.empty()) kids->erase(parent);
}

bool World::add_child(Entity parent, Entity child) {
  if (!alive(parent) || !alive(child) || parent == child) return false;
  // Refuse a link that would make `child` its own ancestor.
  for (std::optional<Entity> up = this->parent(parent); up; up = this->parent(*up))
    if (*up == child) return false;
  // An existing link keeps its place among the siblings and its ticks.
  if (this->parent(child) == parent) return true;
  unlink_from_parent(child);
  storage<Parent>().insert(child, Parent(parent), tick_);
  auto& kids = storage<Children>();
  if (!kids.contains(parent)) kids.insert(parent, Children(), tick_);
  // Looked up after the insert, which may just have created the entry.
  std::uint32_t at = kids.position(parent);
  kids.at(at).list_.push_back(child);
  kids.ticks_at(at).changed = tick_;
  return true;
}

bool World::remove_parent(Entity child) {
  if (!parent(child)) return false;
  unlink_from_parent(child);
  return true;
}

std::optional<Entity> World::parent(Entity e) const {
  const Parent* p = get<Parent>(e);
  return p ? std::optional(p->get()) : std::nullopt;
}

std::span<const Entity> World::children(Entity e) const {
  const Children* c = get<Children>(e);
  return c ? c->list() : std::span<const Entity>();
}

void World::update_messages() {
  // A removed message resource stays registered, so its box may be null here.
  for (const auto& type : message_types_)
    if (type.resource < resources_.size() && resources_[type.resource])
      type.update(*resources_[type.resource]);
}

void World::missing_resource(const std::type_info& type) {
  throw std::logic_error("missing resource " + type_name(type));
}

}  // namespace engine
