/*
 * Creates the map and GUI cameras and keeps the map camera in step with the window and my figure.
 * setup must have run first, as the other two find the map camera by its MapCamera component.
 * place_view decides where in the window it draws, follow which part of the map it shows.
 */
#include "client/world/camera.hpp"

#include <algorithm>
#include <cmath>

#include "client/world/characters.hpp"
#include "editor_plugin/view.hpp"
#include "engine/gui.hpp"

namespace client::camera {

void setup(engine::Commands& commands) {
  commands.spawn(engine::Camera2d{}, engine::Transform{}, editor_plugin::view::MapCamera{});
  engine::Camera2d gui;
  gui.order = 1;
  // Clearing here would wipe out the world already drawn by the map camera.
  gui.clear = engine::ClearColorConfig::none();
  gui.layers = engine::RenderLayers::layer(31);
  commands.spawn(std::move(gui), engine::Transform{}, engine::gui::PrimaryGuiContext{});
}

void place_view(engine::Res<engine::PrimaryWindow> window,
                engine::Query<engine::Entity, const engine::Camera2d, engine::With<editor_plugin::view::MapCamera>> cameras,
                engine::Query<engine::Camera2d, engine::With<editor_plugin::view::MapCamera>> writable) {
  const float s = window->scale_factor;
  // Rounded half away from zero, in physical pixels.
  const engine::Viewport wanted{0, 0, std::uint32_t(std::lround(kViewWidth * s)),
                                std::uint32_t(std::lround(kViewHeight * s)), 0, 1};
  // Compares through the read-only query and fetches the writable one only on a difference, so an
  // unchanged camera is not marked as changed.
  for (auto [e, camera] : cameras)
    if (camera.viewport != wanted) writable.get(e)->viewport = wanted;
}

void follow(engine::Res<editor_plugin::view::ShownMap> shown,
            engine::Query<const engine::Transform, engine::With<characters::Me>> mine,
            engine::Query<engine::Transform, engine::With<editor_plugin::view::MapCamera>,
                          engine::Without<characters::Me>> cameras) {
  const engine::Transform* me = mine.single();
  if (!me || !shown->map) return;
  const float width = float(shown->map->width) * 32, height = float(shown->map->height) * 32;
  const float half_w = kViewWidth / 2, half_h = kViewHeight / 2;
  // The size test also guards std::clamp, whose lower bound must not exceed the upper. A map 40
  // tiles wide is 1280, so x stays within 256 to 1024.
  const float x = width > kViewWidth ? std::clamp(me->translation.x, half_w, width - half_w) : width / 2;
  // Map y runs downwards into the negative, so it is negated for the clamp and back again.
  const float y = height > kViewHeight ? -std::clamp(-me->translation.y, half_h, height - half_h) : -height / 2;
  for (engine::Transform& camera : cameras) {
    camera.translation.x = std::round(x);
    camera.translation.y = std::round(y);
  }
}

}  // namespace client::camera
