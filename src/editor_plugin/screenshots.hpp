#pragma once
// Pictures of the window: one for each F12 press, and one automatic picture after a delay.

#include <filesystem>
#include <optional>
#include <string_view>

#include "engine/app.hpp"
#include "engine/input.hpp"
#include "engine/system.hpp"
#include "engine/time.hpp"
#include "engine/window_plugin.hpp"

namespace editor_plugin::screenshots {

struct AutoShot {
  std::optional<std::filesystem::path> path;  // taken out once the picture is asked for
  float after = 4.0f;                         // seconds since start
};

// A delay as written in the environment: a whole decimal number (sign, digits, point,
// exponent) or "inf", "infinity", "nan" in any case; anything else gives 4.0.
float read_after(std::optional<std::string_view> text);

void take(engine::Res<engine::Keyboard> keys, engine::Res<engine::Time> time, engine::ResMut<AutoShot> shot,
          engine::ResMut<engine::Screenshots> screenshots, engine::Local<std::uint32_t> counter);

struct ScreenshotPlugin {
  void build(engine::App& app);
};

}  // namespace editor_plugin::screenshots
