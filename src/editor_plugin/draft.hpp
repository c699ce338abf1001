#pragma once
// The map draft: edits made in the editor and not yet accepted by the server.

#include <optional>
#include <string>
#include <vector>

#include "game_core/map.hpp"
#include "game_core/map_edit.hpp"

namespace editor_plugin::draft {

struct Draft {
  std::optional<game_core::map::Map> base;  // the map the draft started on, with server edits
  std::vector<game_core::map_edit::MapEdit> edits;  // pending edits in the order made
  bool in_flight = false;                            // a sent batch awaits the server's answer
  std::optional<std::string> refusal;                // why the server refused the last batch

  // Edits the server applied: mine with a batch waiting empties the draft, base included;
  // otherwise they are replayed on the base, when there is one.
  void server_edited(const std::vector<game_core::map_edit::MapEdit>& applied, bool mine);
  // The server refused the sent batch.
  void server_refused(std::string reason);
};

}  // namespace editor_plugin::draft
