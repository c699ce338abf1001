#pragma once
// The two cameras: the map camera, drawing the world into a 512 × 384 view at the window's top
// left and following my figure, and the GUI camera over the whole window.

#include "client/world/characters.hpp"
#include "editor_plugin/view.hpp"
#include "engine/camera.hpp"
#include "engine/commands.hpp"
#include "engine/query.hpp"
#include "engine/system.hpp"
#include "engine/transform.hpp"
#include "engine/window_plugin.hpp"

namespace client::camera {

// The view in logical pixels: 16 × 12 tiles.
inline constexpr float kViewWidth = 512;
inline constexpr float kViewHeight = 384;

// Start-up: the map camera (order 0, clearing to the window's clear colour, the default layer)
// and the GUI camera (order 1, no clearing, layer 31 only) that carries the primary GUI context.
void setup(engine::Commands& commands);

// Sizes the map camera's viewport to the view at the window's scale factor, in physical pixels;
// an unchanged viewport is not written.
void place_view(engine::Res<engine::PrimaryWindow> window,
                engine::Query<engine::Entity, const engine::Camera2d, engine::With<editor_plugin::view::MapCamera>> cameras,
                engine::Query<engine::Camera2d, engine::With<editor_plugin::view::MapCamera>> writable);

// Centres the map camera on my figure, never showing beyond the edges of a map larger than the
// view; a map narrower or lower than the view is centred.
void follow(engine::Res<editor_plugin::view::ShownMap> shown,
            engine::Query<const engine::Transform, engine::With<characters::Me>> mine,
            engine::Query<engine::Transform, engine::With<editor_plugin::view::MapCamera>,
                          engine::Without<characters::Me>> cameras);

}  // namespace client::camera
