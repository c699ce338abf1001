#include "client/world/spell_animations.hpp"

namespace client::spell_animations {

void play(engine::Commands& commands, const sheets::Sheets&, engine::Entity follow,
          const game_core::spell::SpellAnimation& animation, characters::Vec2 at) {
  commands.spawn(Playing{follow, animation, at});
}

}  // namespace client::spell_animations
