#pragma once
// Choosing a target by clicking its tile, and the gold marker around the current target.

#include "client/world/characters.hpp"
#include "editor_plugin/tools.hpp"
#include "editor_plugin/view.hpp"
#include "engine/camera.hpp"
#include "engine/gizmos.hpp"
#include "engine/input.hpp"
#include "engine/query.hpp"
#include "engine/system.hpp"
#include "engine/window_plugin.hpp"

namespace client::network {
class Net;
}
namespace client::session {
class Session;
}

namespace client::target {

// A left click on a figure's tile in the map view asks the server to target it (a monster
// before a player on the same tile), or to clear the target when it is the target already.
// Nothing changes here: the server's answer sets the target. Clicks belong to the map editor
// while it is open.
void click_to_target(
    engine::Res<engine::MouseButtons> buttons, engine::Res<engine::Cursor> cursor,
    engine::Res<engine::PrimaryWindow> window,
    engine::Query<const engine::Camera2d, engine::Opt<const engine::GlobalTransform>,
                  engine::With<editor_plugin::view::MapCamera>> cameras,
    engine::Res<editor_plugin::view::ShownMap> shown, engine::Res<editor_plugin::tools::Editor> editor,
    engine::Res<network::Net> net, engine::Res<session::Session> session,
    engine::Query<const characters::Character> figures);

// Two gold outlines, 32 and 30 units square, on the current target as it is drawn.
void draw_marker(engine::Res<session::Session> session, engine::Query<const characters::Character> figures,
                 engine::ResMut<engine::Gizmos> gizmos);

}  // namespace client::target
