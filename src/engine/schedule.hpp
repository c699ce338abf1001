#pragma once
// A schedule: systems run one after another on the calling thread, in an order that respects
// every chain and `after`, and otherwise keeps the order in which they were added. A failed
// run is logged as a warning, once while the same failure lasts.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/system.hpp"
#include "engine/world.hpp"

namespace engine {

class Schedule {
 public:
  // Builds the systems and their conditions against `world` (their parameters set up now).
  void add(const SystemConfigs& configs, World& world);
  // Runs every system whose conditions hold. Throws std::logic_error on an ordering cycle.
  void run(World& world);
  std::size_t size() const { return entries_.size(); }
  // System names in run order (for diagnostics).
  std::vector<std::string> order();

 private:
  struct Entry {
    std::unique_ptr<System> system;
    SystemKey key;
    std::vector<std::unique_ptr<Condition::Instance>> conditions;
    std::vector<SystemKey> after;
    std::vector<std::size_t> before_me;  // entries that must run first, from chains
    std::optional<std::string> reported;  // the failure last logged, until a run succeeds
  };
  void build();

  std::vector<Entry> entries_;
  std::vector<std::size_t> order_;
  bool dirty_ = false;
};

}  // namespace engine
