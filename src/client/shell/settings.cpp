/*
 * Loads and saves the player's settings as "name = value" lines. Loading starts from the defaults
 * and overwrites them entry by entry, so a missing file, an unknown name or a bad volume leaves
 * usable settings. Saving writes the whole text anew from the fields, so other lines in the file
 * are lost.
 */
#include "client/shell/settings.hpp"

#include <spdlog/logger.h>

#include <string_view>

#include "client/shell/keys.hpp"
#include "client/shell/log_file.hpp"
#include "client/shell/player_file.hpp"

namespace client::settings {

namespace {

// A volume: digits with one optional leading "+", at most 255 to read and at most 100 to take.
std::optional<std::uint8_t> volume(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Checking after each digit keeps `value` at 2559 or less, so a long row of digits can't
    // overflow. Leading zeros are harmless: "030" gives 30.
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 255) return std::nullopt;
  }
  if (value > 100) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

const char* yes_no(bool value) { return value ? "yes" : "no"; }

}  // namespace

Settings Settings::load_or_default() { return load_or_default(keys::settings_folder()); }

Settings Settings::load_or_default(const std::optional<std::filesystem::path>& settings_folder) {
  return load(settings_folder ? std::optional(*settings_folder / "settings.txt") : std::nullopt);
}

Settings Settings::load(std::optional<std::filesystem::path> path) {
  Settings s;
  s.path = std::move(path);
  if (!s.path) return s;
  auto text = player_file::read_text(*s.path);
  if (!text) return s;
  player_file::for_each_entry(*text, [&s](std::string_view name, std::string_view value) {
    if (name == "decline_trades") {
      // Anything but exactly "yes" means false, so a later "no" or "true" undoes an earlier "yes".
      s.decline_trades = value == "yes";
    } else if (name == "fullscreen") {
      s.fullscreen = value == "yes";
    } else if (name == "music_volume") {
      // A refused volume changes nothing: 40 followed by 101 stays 40.
      if (auto v = volume(value)) s.music_volume = *v;
    } else if (name == "effects_volume") {
      if (auto v = volume(value)) s.effects_volume = *v;
    }
  });
  return s;
}

std::string Settings::to_text() const {
  return std::string("decline_trades = ") + yes_no(decline_trades) + "\nmusic_volume = " +
         std::to_string(music_volume) + "\neffects_volume = " + std::to_string(effects_volume) +
         "\nfullscreen = " + yes_no(fullscreen) + "\n";
}

void Settings::save() const {
  if (!path) return;
  if (const auto error = player_file::write_whole(*path, to_text())) {
    // The caller isn't told; the fields keep their values.
    log_file::logger("client::settings").warn("couldn't save the settings in {}: {}", path->string(), error.message());
  }
}

}  // namespace client::settings
