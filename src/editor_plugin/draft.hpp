#pragma once
// The map draft: edits made in the editor and not yet accepted by the server, in undo groups,
// with the server's version of the map underneath.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "game_core/map.hpp"
#include "game_core/map_edit.hpp"

namespace editor_plugin::draft {

using Edits = std::vector<game_core::map_edit::MapEdit>;

struct Draft {
  // The most edits the groups hold together.
  static constexpr std::size_t kMaxEdits = 2000;

  std::vector<Edits> steps;   // undo groups in the order made; none is empty
  std::vector<Edits> undone;  // the redo stack, the last undone group last
  std::optional<game_core::map::Map> base;  // the map before the draft, with others' edits
  std::optional<Edits> in_flight;           // the sent batch awaiting an answer; locks the draft
  std::optional<std::string> refusal;       // why the last batch was not sent or was refused

  // The edits of all groups together.
  std::size_t edit_count() const;

  // Takes an edit of the shown map, into a new group or the last one; false (nothing changes)
  // while a batch is in flight or the groups hold kMaxEdits edits.
  bool push(const game_core::map::Map& map, game_core::map_edit::MapEdit edit, bool new_group);
  // Move the last group to the redo stack, or back; false when nothing moved.
  bool undo();
  bool redo();
  // The groups flattened in order, kept as the batch in flight; nothing when there is nothing
  // to send or a batch is in flight already.
  std::optional<Edits> send();
  // Drops every group and the redo stack; the base and a batch in flight stay.
  void discard();

  // Edits the server applied: my own batch answered empties the draft, base included; any
  // other edits are replayed on the base.
  void server_edited(const Edits& applied, bool mine);
  // The server refused the sent batch; the groups stay.
  void server_refused(std::string reason);
};

}  // namespace editor_plugin::draft
