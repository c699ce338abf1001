/*
 * Keeps commands of different types in raw memory and runs them in queue order. Pushing constructs
 * a command in a place from allocate; clear destroys them by hand and rewinds to the first block,
 * keeping the blocks for the next round.
 */
#include "engine/commands.hpp"

namespace engine {

CommandQueue::~CommandQueue() { clear(); }

void* CommandQueue::allocate(std::size_t size, std::size_t align) {
  // Counting the alignment as well ensures that what passes this test fits a fresh block, so the
  // loop below ends.
  if (size + align > block_size) {
    large_.push_back(std::make_unique<std::byte[]>(size + align));
    void* p = large_.back().get();
    std::size_t space = size + align;
    return std::align(align, size, p, space);
  }
  for (;;) {
    if (block_ == blocks_.size()) blocks_.push_back(std::make_unique<std::byte[]>(block_size));
    void* p = blocks_[block_].get() + used_;
    std::size_t space = block_size - used_;
    if (std::align(align, size, p, space)) {
      used_ = std::size_t(static_cast<std::byte*>(p) - blocks_[block_].get()) + size;
      return p;
    }
    ++block_;
    used_ = 0;
  }
}

void CommandQueue::clear() {
  for (Base* command : commands_) command->~Base();
  commands_.clear();
  large_.clear();
  block_ = 0;
  used_ = 0;
}

void CommandQueue::apply(World& world) {
  // A command gets only the world, so nothing can be queued here while the queue runs.
  struct Reset {
    CommandQueue* q;
    ~Reset() { q->clear(); }
  } reset{this};
  for (Base* command : commands_) command->run(world);
}

}  // namespace engine
