#pragma once
// Spell animations: twelve frames of 0.05 s on a figure, following it while they play.

#include <cstdint>

#include "client/world/characters.hpp"
#include "client/world/sheets.hpp"
#include "engine/commands.hpp"
#include "engine/sprite.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

namespace client::spell_animations {

struct Playing {
  engine::Entity target;  // the figure it plays on
  float elapsed = 0;      // seconds since it started
  std::uint16_t anim = 0;
  bool large = false;  // from the large spell sheet (96-unit cells)
};

// Starts animation `anim` (cells anim × 12 to anim × 12 + 11) at a world point just over the
// figure `target`.
void play(engine::Commands& commands, const sheets::Sheets& sheets, engine::Entity target, std::uint16_t anim,
          bool large, characters::Vec2 at);

// Moves every animation with its figure (where the figure went, it stays), shows its frame (the
// sprite is written only when the frame changes) and removes it after the twelfth.
void advance(engine::Res<engine::Time> time, engine::Commands& commands,
             engine::Query<engine::Entity, Playing, engine::Transform, const engine::Sprite> playing,
             engine::Query<const engine::Transform, engine::Without<Playing>> targets,
             engine::Query<engine::Sprite, engine::With<Playing>> sprites);

}  // namespace client::spell_animations
