#pragma once
// The heads-up display around the map view: the stats panel (the window buttons, the bars,
// experience, attributes, "Settings…" and "Log out"), the map name with the location line
// over the map, and the labels of the effects running on the player.

#include <optional>

#include "game_core/tile.hpp"

namespace game_core::map {
struct Map;
}
namespace client::network {
class Net;
}
namespace client::session {
class Session;
}

namespace client::hud {

// The stats panel: an area from (512, 0) to (800, 384) holding the strip and the stats block.
void panel(session::Session& session, const network::Net& net);
// The column of eight window buttons.
void strip(session::Session& session);
// The bars, experience, attributes and the bottom row of buttons.
void stats(session::Session& session, const network::Net& net);
// The map name, centred on x = 256 from y = 6, and the location line under it while
// `show_location` is set and my tile is known.
void map_overlay(const session::Session& session, const game_core::map::Map& map,
                 std::optional<game_core::map::TilePos> tile);

}  // namespace client::hud

namespace client::ui {

// The map's name in the monospace font, in its zone's colours with an outline, at most 358.4
// points wide.
void map_name(const game_core::map::Map& map);
// One label per running effect, in an area whose top right corner is at (506, 6).
void effect_labels(const session::Session& session);

}  // namespace client::ui
