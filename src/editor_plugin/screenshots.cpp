/*
 * Saves a screenshot on each press of F12 and, if the environment names a path, one more by itself
 * after a set time. The plugin reads the environment once while building; take then checks both
 * triggers on every update.
 */
#include "editor_plugin/screenshots.hpp"

#include <fmt/format.h>

#include <cctype>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/decimal.hpp"

namespace editor_plugin::screenshots {
namespace {

// Only a is lowered, so b must be given in lower case. The cast matters because tolower is
// undefined for negative char values.
bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

}  // namespace

float read_after(std::optional<std::string_view> text) {
  constexpr float kDefault = 4.0f;
  if (!text) return kDefault;
  std::string_view s = *text;
  bool negative = false;
  std::string_view body = s;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  // Infinity and NaN are matched by hand, with an optional sign. With "inf" or "nan" the time
  // comparison in take never holds; with "-inf" it holds at once.
  if (same_letters(body, "inf") || same_letters(body, "infinity"))
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  if (same_letters(body, "nan")) return std::numeric_limits<float>::quiet_NaN();
  float value = 0;
  // Rounded correctly: too large reads as infinite, too small as 0.
  return platform::read_decimal(s, value) ? value : kDefault;
}

void take(engine::Res<engine::Keyboard> keys, engine::Res<engine::Time> time, engine::ResMut<AutoShot> shot,
          engine::ResMut<engine::Screenshots> screenshots, engine::Local<std::uint32_t> counter) {
  if (keys->just_pressed(engine::Key::F12)) {
    ++*counter;
    screenshots->save(fmt::format("screenshot-{}.png", *counter));
  }
  if (std::as_const(shot)->path && time->elapsed() >= double(std::as_const(shot)->after)) {
    std::filesystem::path path = std::move(*shot->path);
    // A moved-from optional still counts as filled, so without the reset the shot would repeat on
    // every update.
    shot->path.reset();
    screenshots->save(std::move(path));
  }
}

void ScreenshotPlugin::build(engine::App& app) {
  AutoShot shot;
  if (const char* path = std::getenv("TALVERI_SCREENSHOT")) shot.path = std::filesystem::path(path);
  const char* after = std::getenv("TALVERI_SCREENSHOT_AFTER");
  shot.after = read_after(after ? std::optional<std::string_view>(after) : std::nullopt);
  app.insert_resource(std::move(shot));
  app.add_systems(engine::Update, take);
}

}  // namespace editor_plugin::screenshots
