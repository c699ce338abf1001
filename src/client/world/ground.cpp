/*
 * Turns presses of the interact and trade keys into messages for the server, and puts an item
 * lying on the ground into the world as one sprite at the centre of its tile.
 */
#include "client/world/ground.hpp"

#include "client/session/network.hpp"
#include "protocol/client_msg.hpp"

namespace client::ground {

void interact_input(engine::Res<engine::Keyboard> keyboard, engine::Res<keys::KeyBindings> bindings,
                    engine::Res<network::Net> net) {
  // While a rebind waits for a key, a press belongs to it, so neither message goes out.
  if (bindings->waiting_for) return;
  if (bindings->key(keys::Action::Interact).pressed_in(*keyboard))
    net->send(protocol::ClientMsg{protocol::ClientMsg::Interact{}});
  if (bindings->key(keys::Action::Trade).pressed_in(*keyboard))
    net->send(protocol::ClientMsg{protocol::ClientMsg::RequestTrade{}});
}

engine::Entity spawn(engine::Commands& commands, const sheets::Sheets& sheets,
                     const protocol::GroundItemInfo& info) {
  const characters::Vec2 at = characters::tile_centre(info.pos.x, info.pos.y);
  return commands
      .spawn(engine::Sprite::from_atlas(sheets.items.image, sheets.items.layout, info.item.picture),
             engine::Transform::from_xyz(at[0], at[1], 1.9f))
      .id();
}

}  // namespace client::ground
