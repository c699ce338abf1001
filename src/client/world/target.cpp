/*
 * Turns a left click in the map view into a SetTarget message and outlines the current target.
 * click_to_target takes the cursor through the map camera to a world point, then to a tile, and
 * through figure_on to a figure's id; a stage that yields nothing ends it without sending. The
 * session's target links the two systems: neither writes it, the click compares with it and
 * draw_marker looks up its figure.
 */
#include "client/world/target.hpp"

#include <algorithm>
#include <cmath>

#include "client/session/network.hpp"
#include "client/session/session.hpp"
#include "protocol/client_msg.hpp"

namespace client::target {

namespace {

// The figure (a monster before a player) standing on or walking to a tile.
std::optional<protocol::Who> figure_on(const session::Session& s,
                                       const engine::Query<const characters::Character>& figures,
                                       std::uint16_t x, std::uint16_t y) {
  auto on_tile = [&](engine::Entity e) {
    const characters::Character* c = figures.get(e);
    return c && c->x == x && c->y == y;
  };
  // Searching the monsters first is what gives them precedence; among several on one tile, the
  // first in the container's order wins.
  for (const auto& [id, e] : s.monsters)
    if (on_tile(e)) return protocol::Who::monster(id);
  for (const auto& [id, e] : s.players)
    if (on_tile(e)) return protocol::Who::player(id);
  return std::nullopt;
}

}  // namespace

void click_to_target(
    engine::Res<engine::MouseButtons> buttons, engine::Res<engine::Cursor> cursor,
    engine::Res<engine::PrimaryWindow> window,
    engine::Query<const engine::Camera2d, engine::Opt<const engine::GlobalTransform>,
                  engine::With<editor_plugin::view::MapCamera>> cameras,
    engine::Res<editor_plugin::view::ShownMap> shown, engine::Res<editor_plugin::tools::Editor> editor,
    engine::Res<network::Net> net, engine::Res<session::Session> session,
    engine::Query<const characters::Character> figures) {
  if (editor->open) return;
  if (!buttons->just_pressed(engine::MouseButton::Left) || !shown->map || !cursor->position) return;
  auto camera = cameras.single();
  if (!camera) return;
  const auto& [cam, at] = *camera;
  // The cursor is in logical pixels already; outside the map view there is no world point.
  const auto point = engine::viewport_to_world_2d(cam, at ? *at : engine::GlobalTransform{}, window->geometry(),
                                                  *cursor->position);
  // The map extends right and down from world (0, 0), so its tiles have x from 0 up and y from 0
  // down.
  if (!point || point->x < 0 || point->y > 0) return;
  // World point (80, −112) gives column 2 and row 3. The cap keeps huge values within 16 bits, and
  // the size check then comes before the casts.
  const double column = std::min(std::floor(double(point->x) / 32), 65535.0);
  const double row = std::min(std::floor(double(-point->y) / 32), 65535.0);
  if (column >= shown->map->width || row >= shown->map->height) return;
  const auto who = figure_on(*session, figures, std::uint16_t(column), std::uint16_t(row));
  if (!who) return;
  // An empty target in the message means clear.
  const bool again = session->target && *session->target == *who;
  net->send(protocol::ClientMsg{protocol::ClientMsg::SetTarget{again ? std::nullopt : who}});
}

void draw_marker(engine::Res<session::Session> session, engine::Query<const characters::Character> figures,
                 engine::ResMut<engine::Gizmos> gizmos) {
  if (!session->target) return;
  // The target may name a figure the session does not list, or one without a Character; then
  // nothing is drawn.
  const auto e = session::figure(*session, *session->target);
  const characters::Character* c = e ? figures.get(*e) : nullptr;
  if (!c) return;
  const characters::Vec2 at = c->position();
  constexpr engine::Color gold = engine::Color::srgb(1.0f, 0.85f, 0.2f);
  gizmos->rect_2d({at[0], at[1]}, {32, 32}, gold);
  gizmos->rect_2d({at[0], at[1]}, {30, 30}, gold);
}

}  // namespace client::target
