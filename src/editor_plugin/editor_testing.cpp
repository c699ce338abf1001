/*
 * Builds a headless editor app for tests and captures what is logged meanwhile. The constructor
 * puts in the resources the editor takes its input from; after that a test changes input or writes
 * a message, runs a frame, and a system late in that frame copies the editor's messages into Sent
 * for the test to read. Warnings swaps the default logger for one that writes to a string, and
 * puts the old one back when it is destroyed.
 */
#include "editor_plugin/editor_testing.hpp"

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "engine/camera.hpp"
#include "engine/gizmos.hpp"
#include "engine/gui.hpp"
#include "engine/input.hpp"
#include "engine/transform.hpp"
#include "engine/window_plugin.hpp"

namespace editor_plugin::testing {

struct Warnings::State {
  std::ostringstream out;
  // Taken while State is built, before the constructor's body replaces the default logger, so this
  // is the one to restore.
  std::shared_ptr<spdlog::logger> previous = spdlog::default_logger();
};

Warnings::Warnings() : state_(std::make_unique<State>()) {
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(state_->out);
  // Puts the level first, as in "warning no such tile", which is the prefix count() matches.
  sink->set_pattern("%l %v");
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("warnings", sink));
}

// Without this the default logger would go on writing to the stream in state_ after it is gone.
Warnings::~Warnings() { spdlog::set_default_logger(state_->previous); }

int Warnings::count(const std::string& part, const std::string& level) const {
  std::istringstream lines(state_->out.str());
  int n = 0;
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with(level + " ") && line.find(part) != std::string::npos) ++n;
  return n;
}

EditorApp::EditorApp(bool standalone) {
  app.insert_resource(engine::Assets("no-assets"));
  app.insert_resource(engine::Keyboard{});
  app.insert_resource(engine::MouseButtons{});
  app.insert_resource(engine::Cursor{});
  engine::PrimaryWindow window;
  window.logical_size = {1108, 686};
  app.insert_resource(std::move(window));
  app.insert_resource(engine::Gizmos{});
  app.insert_resource(engine::gui::GuiWants{});
  app.insert_resource(Sent{});
  app.add_plugins(tools::EditorPlugin{standalone});
  app.add_systems(engine::PreUpdate, [](engine::ResMut<engine::Gizmos> g) { g->clear(); });
  app.add_systems(engine::PostUpdate, [](engine::MessageReader<tools::SendEdits> r,
                                         engine::MessageReader<tools::EditorEdit> e,
                                         engine::MessageReader<tools::DraftAction> a, engine::ResMut<Sent> s) {
    for (auto m : a.read()) s->actions.push_back(m);
    for (const auto& m : r.read()) s->all.push_back(m);
    // std::get throws if the message holds an edit of another kind than Map.
    for (const auto& m : e.read()) s->edits.push_back(std::get<tools::EditorEdit::Map>(m.value).edit);
  });
  world().resource_mut<engine::Time>().set_manual(true);
  assets = &world().resource<engine::Assets>();
}

EditorApp::~EditorApp() = default;

void EditorApp::show(game_core::map::Map m) {
  engine::CommandQueue queue;
  engine::Commands commands(world(), queue);
  shown().show(commands, *assets, std::move(m), sheet_of(32));
  // Applied at once, so the map is shown without running a frame.
  queue.apply(world());
}

void EditorApp::edit(game_core::map_edit::MapEdit e) {
  world().write_message(tools::EditorEdit{tools::EditorEdit::Map{std::move(e)}});
}

std::vector<game_core::map_edit::MapEdit> EditorApp::written() {
  return std::exchange(world().resource<Sent>().edits, {});
}

engine::Entity EditorApp::camera(float scale) {
  world().resource<engine::PrimaryWindow>().scale_factor = scale;
  engine::Camera2d camera;
  // At scale 2 the 512 x 384 view takes 1024 x 768 physical pixels, while the centre below stays
  // the same in world units.
  camera.viewport = engine::Viewport{0, 0, std::uint32_t(512 * scale), std::uint32_t(384 * scale)};
  engine::GlobalTransform at;
  at.translation = {256, -192, 0};
  return world().spawn(camera, at, view::MapCamera{});
}

void EditorApp::mouse(std::optional<engine::Vec2> at, std::initializer_list<engine::MouseButton> down,
                      std::initializer_list<engine::MouseButton> up) {
  auto& buttons = world().resource<engine::MouseButtons>();
  world().resource<engine::Cursor>().position = at;
  for (auto b : down) buttons.press(b);
  for (auto b : up) buttons.release(b);
  app.update();
  // Keeps this frame's presses from counting again in the next. A button given only in `down`
  // isn't released here, so a drag can span several calls.
  world().resource<engine::MouseButtons>().clear();
}

void EditorApp::press(engine::Key key) {
  auto& keys = world().resource<engine::Keyboard>();
  keys.press(key);
  app.update();
  keys.release(key);
  keys.clear();
}

}  // namespace editor_plugin::testing
