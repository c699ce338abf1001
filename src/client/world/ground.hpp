#pragma once
// Items lying on the map, and the keys that act on what lies or stands in front of me.

#include <cstdint>

#include "client/world/characters.hpp"
#include "client/world/sheets.hpp"
#include "client/shell/keys.hpp"
#include "engine/commands.hpp"
#include "protocol/world.hpp"

namespace client::network {
class Net;
}

namespace client::ground {

// Sends an interaction and then a trade request for each press of their keys this frame.
void interact_input(engine::Res<engine::Keyboard> keyboard, engine::Res<keys::KeyBindings> bindings,
                    engine::Res<network::Net> net);

// An item lying on its tile: its picture from the item sheet, over the object layer (depth 1.9)
// and under the figures. A picture past the sheet draws nothing.
engine::Entity spawn(engine::Commands& commands, const sheets::Sheets& sheets,
                     const protocol::GroundItemInfo& info);

}  // namespace client::ground
