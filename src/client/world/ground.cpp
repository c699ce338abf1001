#include "client/world/ground.hpp"

#include "client/session/network.hpp"
#include "protocol/client_msg.hpp"

namespace client::ground {

void interact_input(engine::Res<engine::Keyboard> keyboard, engine::Res<keys::KeyBindings> bindings,
                    engine::Res<network::Net> net) {
  if (bindings->waiting_for) return;
  if (bindings->key(keys::Action::Interact).pressed_in(*keyboard))
    net->send(protocol::ClientMsg{protocol::ClientMsg::Interact{}});
  if (bindings->key(keys::Action::Trade).pressed_in(*keyboard))
    net->send(protocol::ClientMsg{protocol::ClientMsg::RequestTrade{}});
}

engine::Entity spawn(engine::Commands& commands, const sheets::Sheets&,
                     const protocol::GroundItemInfo& info) {
  return commands.spawn(GroundSprite{info.item.picture, characters::tile_centre(info.pos.x, info.pos.y)})
      .id();
}

}  // namespace client::ground
