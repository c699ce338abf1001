#pragma once
// Deferred commands: a system queues them and they take effect, in queue order, right after
// that system has run. A spawn hands back the new entity's id at once (the entity exists, its
// components arrive with the flush). Commands on an entity that is no longer alive do nothing.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "engine/world.hpp"

namespace engine {

// Commands live in reused memory blocks, so queueing costs no allocation in steady state.
class CommandQueue {
 public:
  CommandQueue() = default;
  CommandQueue(const CommandQueue&) = delete;
  CommandQueue& operator=(const CommandQueue&) = delete;
  ~CommandQueue();

  template <class F>
  void push(F f) {
    void* place = allocate(sizeof(Of<F>), alignof(Of<F>));
    commands_.push_back(new (place) Of<F>(std::move(f)));
  }
  // Runs every queued command in order and empties the queue (also when a command throws).
  void apply(World& world);
  bool empty() const { return commands_.empty(); }
  std::size_t size() const { return commands_.size(); }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual void run(World& world) = 0;
  };
  template <class F>
  struct Of final : Base {
    explicit Of(F fn) : f(std::move(fn)) {}
    void run(World& world) override { f(world); }
    F f;
  };
  static constexpr std::size_t block_size = 16 * 1024;

  void* allocate(std::size_t size, std::size_t align);
  void clear();

  std::vector<Base*> commands_;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;  // kept for reuse
  std::size_t block_ = 0;                             // block being filled
  std::size_t used_ = 0;                              // bytes used in it
  std::vector<std::unique_ptr<std::byte[]>> large_;   // commands larger than a block
};

class EntityCommands {
 public:
  EntityCommands(World&, CommandQueue& queue, Entity e) : queue_(&queue), entity_(e) {}

  Entity id() const { return entity_; }

  template <UserComponent... Cs>
  EntityCommands& insert(Cs... components) {
    queue_->push([e = entity_, ... cs = std::move(components)](World& w) mutable {
      w.insert(e, std::move(cs)...);
    });
    return *this;
  }
  template <UserComponent T>
  EntityCommands& remove() {
    queue_->push([e = entity_](World& w) { w.remove<T>(e); });
    return *this;
  }
  // Appends `child` to this entity's children (see World::add_child).
  EntityCommands& add_child(Entity child) {
    queue_->push([e = entity_, child](World& w) { w.add_child(e, child); });
    return *this;
  }
  EntityCommands& set_parent(Entity parent) {
    queue_->push([e = entity_, parent](World& w) { w.add_child(parent, e); });
    return *this;
  }
  EntityCommands& remove_parent() {
    queue_->push([e = entity_](World& w) { w.remove_parent(e); });
    return *this;
  }
  // Despawns the entity with all its descendants.
  void despawn() {
    queue_->push([e = entity_](World& w) { w.despawn(e); });
  }

 private:
  CommandQueue* queue_;
  Entity entity_;
};

class Commands {
 public:
  Commands(World& world, CommandQueue& queue) : world_(&world), queue_(&queue) {}

  template <UserComponent... Cs>
  EntityCommands spawn(Cs... components) {
    Entity e = world_->spawn_empty();
    EntityCommands out(*world_, *queue_, e);
    if constexpr (sizeof...(Cs) > 0) out.insert(std::move(components)...);
    return out;
  }
  // Spawns `count` entities at once (see World::spawn_batch); World::insert_batch in one
  // queued command gives them their components.
  std::vector<Entity> spawn_batch(std::size_t count) { return world_->spawn_batch(count); }
  EntityCommands entity(Entity e) { return EntityCommands(*world_, *queue_, e); }
  // Despawns each listed entity with its descendants, in list order, as one command.
  void despawn_batch(std::vector<Entity> list) {
    queue_->push([list = std::move(list)](World& w) { w.despawn_batch(list); });
  }

  template <Component T>
  void insert_resource(T value) {
    queue_->push([v = std::move(value)](World& w) mutable { w.insert_resource(std::move(v)); });
  }
  template <Component T>
  void init_resource() {
    queue_->push([](World& w) { w.init_resource<T>(); });
  }
  template <Component T>
  void remove_resource() {
    queue_->push([](World& w) { w.remove_resource<T>(); });
  }
  // Queues any other change to the world.
  template <class F>
  void add(F f) {
    queue_->push(std::move(f));
  }

 private:
  World* world_;
  CommandQueue* queue_;
};

}  // namespace engine
