#include "client/world/ground.hpp"

namespace client::ground {

engine::Entity spawn(engine::Commands& commands, const sheets::Sheets&,
                     const protocol::GroundItemInfo& info) {
  return commands.spawn(GroundSprite{info.item.picture, characters::tile_centre(info.pos.x, info.pos.y)})
      .id();
}

}  // namespace client::ground
