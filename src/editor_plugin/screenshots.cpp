/*
 * Asks the engine's Screenshots resource for pictures of the window, on a key press and once at a
 * set time. ScreenshotPlugin::build reads the path and the delay from the environment, with
 * read_after parsing the delay, and stores them in AutoShot. From then on take runs in Update, and
 * the stored path doubles as the sign that the automatic picture is still due.
 */
#include "editor_plugin/screenshots.hpp"

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace editor_plugin::screenshots {
namespace {

// Only a is lowered, so b must be given in lower case.
bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// Whether the text is [sign] digits [. digits] [e [sign] digits] with at least one digit.
bool decimal(std::string_view s) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    return i - from;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // Digits on both sides of the point are added up, so "5." and ".5" pass but "." does not.
  std::size_t n = digits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    n += digits();
  }
  if (n == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == s.size();
}

}  // namespace

float read_after(std::optional<std::string_view> text) {
  constexpr float kDefault = 4.0f;
  if (!text) return kDefault;
  std::string_view s = *text;
  bool negative = false;
  std::string_view body = s;
  // from_chars accepts no leading plus, so the sign is taken off here and applied at the end.
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (same_letters(body, "inf") || same_letters(body, "infinity"))
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  if (same_letters(body, "nan")) return std::numeric_limits<float>::quiet_NaN();
  // Checks the text with its sign: in "+-2" the body "-2" alone would still parse.
  if (!decimal(s)) return kDefault;
  float value = 0;
  const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (end != body.data() + body.size()) return kDefault;
  if (error == std::errc::result_out_of_range) {
    // Too large reads as infinite, too small as 0: decide by the exponent of a double read.
    double wide = 0;
    std::from_chars(body.data(), body.data() + body.size(), wide);
    // For example, 1e39 is at least 1 and becomes infinite, while 1e-50 becomes 0.
    value = std::fabs(wide) >= 1.0 ? std::numeric_limits<float>::infinity() : 0.0f;
  } else if (error != std::errc()) {
    return kDefault;
  }
  return negative ? -value : value;
}

void take(engine::Res<engine::Keyboard> keys, engine::Res<engine::Time> time, engine::ResMut<AutoShot> shot,
          engine::ResMut<engine::Screenshots> screenshots, engine::Local<std::uint32_t> counter) {
  if (keys->just_pressed(engine::Key::F12)) {
    ++*counter;
    screenshots->save(fmt::format("screenshot-{}.png", *counter));
  }
  // No time reaches infinity and comparisons with NaN are false, so such delays never fire; a
  // negative one fires on the first run.
  if (std::as_const(shot)->path && time->elapsed() >= double(std::as_const(shot)->after)) {
    std::filesystem::path path = std::move(*shot->path);
    // A moved-from optional still holds a value, so without the reset the picture would be asked
    // for again.
    shot->path.reset();
    screenshots->save(std::move(path));
  }
}

void ScreenshotPlugin::build(engine::App& app) {
  AutoShot shot;
  if (const char* path = std::getenv("TALVERI_SCREENSHOT")) shot.path = std::filesystem::path(path);
  const char* after = std::getenv("TALVERI_SCREENSHOT_AFTER");
  // A string_view must not be built from a null pointer, hence the test for an unset variable.
  shot.after = read_after(after ? std::optional<std::string_view>(after) : std::nullopt);
  app.insert_resource(std::move(shot));
  app.add_systems(engine::Update, take);
}

}  // namespace editor_plugin::screenshots
