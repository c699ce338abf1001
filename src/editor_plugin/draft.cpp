/*
 * Holds pending map edits as undo groups over a base map and hands them out as one batch. undo and
 * redo move whole groups between steps and undone. send copies the flattened groups into
 * in_flight, which blocks push, undo, redo and another send until an answer clears it.
 */
#include "editor_plugin/draft.hpp"

#include <utility>

namespace editor_plugin::draft {

std::size_t Draft::edit_count() const {
  std::size_t n = 0;
  for (const auto& group : steps) n += group.size();
  return n;
}

bool Draft::push(const game_core::map::Map& map, game_core::map_edit::MapEdit edit, bool new_group) {
  if (in_flight || edit_count() >= kMaxEdits) return false;
  // Only the id decides whether the map is another one, so an edited copy of the same map keeps
  // the first base.
  if (!base || base->id != map.id) {
    base = map;
    steps.clear();
  }
  refusal.reset();
  undone.clear();
  if (steps.empty() || new_group) {
    steps.push_back({std::move(edit)});
  } else {
    steps.back().push_back(std::move(edit));
  }
  return true;
}

namespace {

// Moves the last group of one stack to the end of the other; false when there is none.
bool move_last(std::vector<Edits>& from, std::vector<Edits>& to) {
  if (from.empty()) return false;
  to.push_back(std::move(from.back()));
  from.pop_back();
  return true;
}

}  // namespace

bool Draft::undo() {
  if (in_flight) return false;
  refusal.reset();
  return move_last(steps, undone);
}

bool Draft::redo() {
  if (in_flight) return false;
  refusal.reset();
  return move_last(undone, steps);
}

std::optional<Edits> Draft::send() {
  if (in_flight || edit_count() == 0) return std::nullopt;
  Edits batch;
  batch.reserve(edit_count());
  for (const auto& group : steps) batch.insert(batch.end(), group.begin(), group.end());
  in_flight = batch;
  refusal.reset();
  return batch;
}

void Draft::discard() {
  steps.clear();
  undone.clear();
  refusal.reset();
}

void Draft::server_edited(const Edits& applied, bool mine) {
  // push is locked while a batch is in flight, so resetting everything here loses no edit made
  // after the send.
  if (mine && in_flight) {
    *this = Draft{};
    return;
  }
  if (!base) return;
  for (const auto& edit : applied) edit.apply(*base);
}

void Draft::server_refused(std::string reason) {
  in_flight.reset();
  refusal = std::move(reason);
}

}  // namespace editor_plugin::draft
