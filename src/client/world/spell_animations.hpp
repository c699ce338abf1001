#pragma once
// Spell animation sprites that follow a figure while they play.

#include "client/world/characters.hpp"
#include "client/world/sheets.hpp"
#include "engine/commands.hpp"
#include "game_core/spell.hpp"

namespace client::spell_animations {

struct Playing {
  engine::Entity follow;
  game_core::spell::SpellAnimation animation;
  characters::Vec2 at{};
};

void play(engine::Commands& commands, const sheets::Sheets& sheets, engine::Entity follow,
          const game_core::spell::SpellAnimation& animation, characters::Vec2 at);

}  // namespace client::spell_animations
