/*
 * Runs systems one at a time in an order derived from chains and `after` keys. Adding systems just
 * appends entries and marks the order stale; the next run, or a request for the names, rebuilds it
 * with a topological sort, so a system added late can still go before an earlier one. A run walks
 * the sorted indexes, tests each entry's conditions right before its system, and hands the outcome
 * to the failure log, whose memory is kept per entry.
 */
#include "engine/schedule.hpp"

#include <spdlog/spdlog.h>

#include <queue>
#include <stdexcept>

namespace engine {

namespace {

// A failure that repeats every frame is logged once; a new text, or a success in between, makes
// the next failure worth a line again.
void report(const System& system, const Outcome& outcome, std::optional<std::string>& reported) {
  if (!outcome.failed()) {
    reported.reset();
    return;
  }
  if (reported == outcome.error()) return;
  reported = outcome.error();
  spdlog::warn("system {} failed: {}", system.name(), outcome.error());
}

}  // namespace

void Schedule::add(const SystemConfigs& configs, World& world) {
  std::size_t base = entries_.size();
  for (const auto& spec : configs.specs()) {
    Entry entry;
    entry.system = spec.make(world);
    entry.key = spec.key;
    for (const auto& c : spec.conditions) entry.conditions.push_back(c.instantiate(world));
    entry.after = spec.after;
    entries_.push_back(std::move(entry));
  }
  // Edges count from the start of this batch: with 3 entries already present, edge (0, 1) makes
  // entry 4 wait for entry 3.
  for (auto [earlier, later] : configs.edges())
    entries_[base + later].before_me.push_back(base + earlier);
  dirty_ = true;
}

void Schedule::build() {
  const std::size_t n = entries_.size();
  std::vector<std::vector<std::size_t>> next(n);
  std::vector<std::size_t> waiting(n, 0);
  auto edge = [&](std::size_t earlier, std::size_t later) {
    next[earlier].push_back(later);
    ++waiting[later];
  };
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t earlier : entries_[i].before_me) edge(earlier, i);
    // A key matches each entry that carries it, so `after` can wait for several systems; a key
    // with no match adds no edge.
    for (SystemKey key : entries_[i].after)
      for (std::size_t j = 0; j < n; ++j)
        if (j != i && entries_[j].key == key) edge(j, i);
  }
  // Among the systems whose predecessors have all run, the earliest added goes first.
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
  for (std::size_t i = 0; i < n; ++i)
    if (waiting[i] == 0) ready.push(i);
  order_.clear();
  while (!ready.empty()) {
    std::size_t i = ready.top();
    ready.pop();
    order_.push_back(i);
    for (std::size_t later : next[i])
      if (--waiting[later] == 0) ready.push(later);
  }
  // Systems on a cycle, or behind one, never reach a count of zero. `dirty_` stays true, so the
  // next run throws again.
  if (order_.size() != n) {
    std::string names;
    for (std::size_t i = 0; i < n; ++i)
      if (waiting[i] > 0) names += (names.empty() ? "" : ", ") + entries_[i].system->name();
    order_.clear();
    throw std::logic_error("system ordering cycle among: " + names);
  }
  dirty_ = false;
}

void Schedule::run(World& world) {
  if (dirty_) build();
  for (std::size_t i : order_) {
    Entry& entry = entries_[i];
    bool due = true;
    // The first false condition ends the test, and later ones are not evaluated. A skipped system
    // leaves `reported` as it was.
    for (auto& c : entry.conditions)
      if (!c->evaluate(world)) {
        due = false;
        break;
      }
    if (due) report(*entry.system, entry.system->run(world), entry.reported);
  }
}

std::vector<std::string> Schedule::order() {
  if (dirty_) build();
  std::vector<std::string> out;
  for (std::size_t i : order_) out.push_back(entries_[i].system->name());
  return out;
}

}  // namespace engine
