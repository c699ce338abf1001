/*
 * Shows queued monster lines as a background sprite with a text child, hung beneath the speaking
 * figure. show_bubbles spawns the pair with a background of size zero, as the text's extent is not
 * known yet. fit_bubbles sizes the background once the layout has changed, and expire_bubbles
 * despawns it when the clock reaches the deadline stored at spawning.
 */
#include "client/world/bubbles.hpp"

#include <algorithm>
#include <utility>

#include "client/session/session.hpp"

namespace client::bubbles {

namespace {
// In seconds, added to the clock when a line is shown: one taken at 1.5 s goes at 5.5 s.
constexpr float kLife = 4.0f;
}  // namespace

void show_bubbles(engine::Commands& commands, engine::ResMut<session::Session> session,
                  engine::Res<engine::Time> time,
                  engine::Query<engine::Opt<const characters::Large>, engine::Opt<const engine::Children>,
                                engine::With<characters::Character>> figures,
                  engine::Query<engine::Entity, engine::With<Bubble>> bubbles) {
  if (std::as_const(session)->bubbles.empty()) return;
  // The whole queue is taken at once, so a line skipped below is gone and not tried again next
  // frame.
  auto lines = std::exchange(session->bubbles, {});
  const float expires = float(time->elapsed()) + kLife;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto& [monster, text] = lines[i];
    // A bubble spawned here is not yet a child of its figure: of one monster's lines in this
    // frame only the last is shown, so that two never overlap.
    const bool later = std::any_of(lines.begin() + std::ptrdiff_t(i) + 1, lines.end(),
                                   [&, id = monster](const auto& line) { return line.first == id; });
    if (later) continue;
    const auto found = session->monsters.find(monster);
    if (found == session->monsters.end()) continue;
    const engine::Entity figure = found->second;
    auto parts = figures.get(figure);
    if (!parts) continue;
    const auto& [large, children] = *parts;
    // Only children that are bubbles are removed; whatever else hangs on the figure stays.
    if (children)
      for (engine::Entity child : *children)
        if (bubbles.contains(child)) commands.entity(child).despawn();

    engine::Sprite background = engine::Sprite::sized(engine::Color::srgb(0.98f, 0.96f, 0.88f, 0.95f), {0, 0});
    background.anchor = engine::Anchor::bottom_center();
    const engine::Entity bubble =
        commands
            .spawn(std::move(background),
                   engine::Transform::from_xyz(0, large ? 65.0f : 33.0f, 0.3f).with_scale(engine::Vec3::splat(0.5f)),
                   Bubble{expires})
            .id();
    commands.entity(figure).add_child(bubble);
    engine::Text2d said;
    said.text = std::move(text);
    said.font_size = 20;
    said.color = engine::Color::srgb(0.18f, 0.12f, 0.08f);
    said.justify = engine::Justify::Center;
    said.wrap_width = 240;
    said.anchor = engine::Anchor::bottom_center();
    // The offset of 6 is the lower margin; fit_bubbles adds 12 to the height, which leaves 6 above
    // the text.
    const engine::Entity words = commands.spawn(std::move(said), engine::Transform::from_xyz(0, 6, 0.01f), BubbleText{}).id();
    commands.entity(bubble).add_child(words);
  }
}

void fit_bubbles(engine::Query<const engine::Parent, const engine::TextLayoutInfo, engine::With<BubbleText>,
                               engine::Changed<engine::TextLayoutInfo>> texts,
                 engine::Query<engine::Sprite, engine::With<Bubble>> bubbles) {
  for (auto [parent, layout] : texts) {
    engine::Sprite* bubble = bubbles.get(parent.get());
    if (!bubble) continue;
    // The layout is in physical pixels; the bubble's units are the text's.
    const float per_unit = std::max(layout.scale_factor, 1.0f);
    // A layout 300 pixels wide at scale factor 2 gives 150 + 12 = 162. Factors below 1 count as 1,
    // which also rules out a division by zero.
    bubble->custom_size = engine::Vec2{layout.size.x / per_unit + 12, layout.size.y / per_unit + 12};
  }
}

void expire_bubbles(engine::Res<engine::Time> time, engine::Commands& commands,
                    engine::Query<engine::Entity, const Bubble> bubbles) {
  // Converted to float just as the deadline was, so both sides of the comparison are rounded
  // alike.
  const float now = float(time->elapsed());
  for (auto [e, bubble] : bubbles)
    if (bubble.expires <= now) commands.entity(e).despawn();
}

}  // namespace client::bubbles
