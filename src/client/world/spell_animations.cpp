#include "client/world/spell_animations.hpp"

#include <algorithm>
#include <cmath>

namespace client::spell_animations {

namespace {
constexpr float kFrameSeconds = 0.05f;
constexpr std::uint32_t kFrames = 12;
}  // namespace

void play(engine::Commands& commands, const sheets::Sheets& sheets, engine::Entity target, std::uint16_t anim,
          bool large, characters::Vec2 at) {
  const sheets::Sheet& sheet = large ? sheets.spells_large : sheets.spells;
  // In 32 bits: an animation past the sheet names cells past it, which draw nothing.
  commands.spawn(engine::Sprite::from_atlas(sheet.image, sheet.layout, std::uint32_t{anim} * kFrames),
                 engine::Transform::from_xyz(at[0], at[1], 3.5f), Playing{target, 0, anim, large});
}

void advance(engine::Res<engine::Time> time, engine::Commands& commands,
             engine::Query<engine::Entity, Playing, engine::Transform, const engine::Sprite> playing,
             engine::Query<const engine::Transform, engine::Without<Playing>> targets,
             engine::Query<engine::Sprite, engine::With<Playing>> sprites) {
  const float dt = time->delta();
  for (auto [e, p, transform, sprite] : playing) {
    // A figure that went leaves the animation where it was; its slot's next entity is not it.
    if (const engine::Transform* followed = targets.get(p.target))
      transform.translation = followed->translation + engine::Vec3{0, 0, 0.15f};
    p.elapsed += dt;
    const std::uint32_t frame = std::uint32_t(std::min(std::floor(p.elapsed / kFrameSeconds), 65535.0f));
    if (frame >= kFrames) {
      commands.entity(e).despawn();
      continue;
    }
    const std::uint32_t cell = std::uint32_t{p.anim} * kFrames + frame;
    // Read first, written only for a new cell: a sprite reached for writing counts as changed.
    if (sprite.atlas && sprite.atlas->index != cell) sprites.get(e)->atlas->index = cell;
  }
}

}  // namespace client::spell_animations
