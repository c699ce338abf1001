#include "engine/commands.hpp"

namespace engine {

void CommandQueue::apply(World& world) {
  // Taken out first so the queue is empty and reusable whatever a command does.
  auto pending = std::move(commands_);
  commands_.clear();
  for (auto& command : pending) command->run(world);
}

}  // namespace engine
