#include "engine/world.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace engine {

std::string type_name(const std::type_info& type) {
  int status = 0;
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
}  // namespace detail

World::World() = default;
World::~World() {
  storages_.clear();
  for (auto it = resource_order_.rbegin(); it != resource_order_.rend(); ++it)
    resources_[*it].reset();
}

void World::forget_resource(std::uint32_t index) {
  resource_order_.erase(std::find(resource_order_.begin(), resource_order_.end(), index));
}

Entity World::spawn_empty() {
  Entity e;
  if (!free_.empty()) {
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
  unlink_from_parent(e);
  despawn_one(e);
  return true;
}

void World::despawn_one(Entity e) {
  // Children first, depth first; the list is taken out so that it cannot change underneath.
  if (auto* kids = find_storage<Children>(); kids && kids->contains(e)) {
    std::vector<Entity> list = std::move(kids->at(kids->position(e)).list_);
    for (Entity child : list)
      if (alive(child)) despawn_one(child);
  }
  for (auto& storage : storages_)
    if (storage && storage->contains(e)) storage->erase(e);
  alive_.erase(e);
  ++slots_[e.index].generation;
  free_.push_back(e.index);
}

void World::unlink_from_parent(Entity child) {
  auto* parents = find_storage<Parent>();
  if (!parents || !parents->contains(child)) return;
  Entity parent = parents->at(parents->position(child)).entity_;
  parents->erase(child);
  auto* kids = find_storage<Children>();
  if (!kids || !kids->contains(parent)) return;
  std::uint32_t at = kids->position(parent);
  auto& list = kids->at(at).list_;
  list.erase(std::remove(list.begin(), list.end(), child), list.end());
  kids->ticks_at(at).changed = tick_;
  if (list.empty()) kids->erase(parent);
}

bool World::add_child(Entity parent, Entity child) {
  if (!alive(parent) || !alive(child) || parent == child) return false;
  // Refuse a link that would make `child` its own ancestor.
  for (std::optional<Entity> up = this->parent(parent); up; up = this->parent(*up))
    if (*up == child) return false;
  if (this->parent(child) == parent) return true;
  unlink_from_parent(child);
  storage<Parent>().insert(child, Parent(parent), tick_);
  auto& kids = storage<Children>();
  if (!kids.contains(parent)) kids.insert(parent, Children(), tick_);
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
  for (const auto& type : message_types_)
    if (type.resource < resources_.size() && resources_[type.resource])
      type.update(*resources_[type.resource]);
}

void World::missing_resource(const std::type_info& type) {
  throw std::logic_error("missing resource " + type_name(type));
}

}  // namespace engine
