#include "editor_plugin/draft.hpp"

namespace editor_plugin::draft {

void Draft::server_edited(const std::vector<game_core::map_edit::MapEdit>& applied, bool mine) {
  if (mine && in_flight) {
    *this = Draft{};
    return;
  }
  if (!base) return;
  for (const auto& edit : applied) edit.apply(*base);
}

void Draft::server_refused(std::string reason) {
  in_flight = false;
  refusal = std::move(reason);
}

}  // namespace editor_plugin::draft
