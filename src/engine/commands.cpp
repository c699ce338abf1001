#include "engine/commands.hpp"

namespace engine {

void CommandQueue::apply(World& world) {
  // A command gets only the world, so nothing can be queued here while the queue runs.
  for (auto& command : commands_) command->run(world);
  commands_.clear();
}

}  // namespace engine
