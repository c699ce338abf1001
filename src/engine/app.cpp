/*
 * Drives one world through its schedules frame by frame, until an AppExit message is found or an
 * installed runner returns.
 */
#include "engine/app.hpp"

namespace engine {

App::App() {
  world_.insert_resource(Time{});
  world_.init_messages<AppExit>();
}

App::~App() = default;

void App::update() {
  world_.resource_mut<Time>().begin_frame(Time::Clock::now());
  if (!started_) {
    started_ = true;
    schedule(Startup).run(world_);
  }
  for (auto label : {PreUpdate, Update, PostUpdate, GuiPass, Render}) schedule(label).run(world_);
  world_.update_messages();
}

AppExit App::run() {
  if (runner_) return runner_(*this);
  for (;;) {
    update();
    if (auto exit = exit_requested()) return *exit;
  }
}

App& App::set_runner(Runner runner) {
  runner_ = std::move(runner);
  return *this;
}

std::optional<AppExit> App::exit_requested() {
  auto& messages = world_.init_messages<AppExit>();
  // The cursor lives in the App and outlasts this reader, so an exit handed out by one call is not
  // given again by the next.
  MessageReader<AppExit> reader(&messages, &exit_cursor_);
  for (const AppExit& exit : reader.read()) return exit;
  return std::nullopt;
}

}  // namespace engine
