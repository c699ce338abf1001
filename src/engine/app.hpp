#pragma once
// The application: a world, plugins, the schedules and the frame loop.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "engine/schedule.hpp"
#include "engine/system.hpp"
#include "engine/time.hpp"
#include "engine/world.hpp"

namespace engine {

// Startup runs once before the first frame; every frame then runs the other schedules in the
// order they are listed here.
enum class ScheduleLabel : std::uint8_t { Startup, PreUpdate, Update, PostUpdate, GuiPass, Render };
inline constexpr ScheduleLabel Startup = ScheduleLabel::Startup;
inline constexpr ScheduleLabel PreUpdate = ScheduleLabel::PreUpdate;
inline constexpr ScheduleLabel Update = ScheduleLabel::Update;
inline constexpr ScheduleLabel PostUpdate = ScheduleLabel::PostUpdate;
inline constexpr ScheduleLabel GuiPass = ScheduleLabel::GuiPass;
inline constexpr ScheduleLabel Render = ScheduleLabel::Render;

// Written to end the app: the loop stops after the frame in which it was written.
struct AppExit {
  int code = 0;
  bool operator==(const AppExit&) const = default;
};

class App;

// A plugin is any object with `void build(App&)`.
template <class P>
concept Plugin = requires(P& p, App& app) { p.build(app); };

class App {
 public:
  // Decides how run() drives frames; a window plugin installs its own.
  using Runner = std::function<AppExit(App&)>;

  // An app without plugins: no window, no GPU, no audio. It holds the Time resource and the
  // AppExit messages.
  App();
  // Out of line: tearing down the world and the schedules is a lot of code for every unit that
  // holds an App.
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  World& world() { return world_; }

  template <Plugin... Ps>
  App& add_plugins(Ps&&... plugins) {
    (plugins.build(*this), ...);
    return *this;
  }
  template <Component T>
  App& insert_resource(T value) {
    world_.insert_resource(std::move(value));
    return *this;
  }
  template <Component T>
  App& init_resource() {
    world_.init_resource<T>();
    return *this;
  }
  template <Component T>
  App& add_message() {
    world_.init_messages<T>();
    return *this;
  }
  // Each argument is a function, lambda, system(...), chain(...) or group(...).
  template <class... S>
  App& add_systems(ScheduleLabel label, S&&... systems) {
    (schedule(label).add(into_configs(std::forward<S>(systems)), world_), ...);
    return *this;
  }
  Schedule& schedule(ScheduleLabel label) { return schedules_[std::size_t(label)]; }

  // One frame: the clock, Startup on the first call, PreUpdate, Update, PostUpdate, GuiPass and
  // Render, then the turn-over of messages (so a message written in a frame, or between two
  // frames, can be read in that frame and the next).
  void update();
  // Runs the runner (by default: frames until an AppExit) and gives the exit it ended with.
  AppExit run();
  App& set_runner(Runner runner);
  // The first AppExit written since the last call, if any (runners call it after each frame).
  std::optional<AppExit> exit_requested();

 private:
  World world_;
  std::array<Schedule, 6> schedules_;
  Runner runner_;
  bool started_ = false;
  std::uint64_t exit_cursor_ = 0;
};

}  // namespace engine
