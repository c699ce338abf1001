#pragma once
// Items lying on the map.

#include <cstdint>

#include "client/world/characters.hpp"
#include "client/world/sheets.hpp"
#include "engine/commands.hpp"
#include "protocol/world.hpp"

namespace client::ground {

struct GroundSprite {
  std::uint16_t picture = 0;
  characters::Vec2 at{};
};

engine::Entity spawn(engine::Commands& commands, const sheets::Sheets& sheets,
                     const protocol::GroundItemInfo& info);

}  // namespace client::ground
