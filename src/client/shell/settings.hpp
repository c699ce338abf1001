#pragma once
// The player's four choices of the settings window, kept in `settings.txt`.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace client::settings {

struct Settings {
  // `settings.txt` in the settings folder; none without a settings folder (then nothing is saved).
  std::optional<std::filesystem::path> path;
  bool decline_trades = false;
  bool fullscreen = false;
  std::uint8_t music_volume = 60;    // percent, 0 to 100
  std::uint8_t effects_volume = 80;  // percent, 0 to 100

  // The settings from `settings.txt` in the settings folder, read leniently; never fails.
  static Settings load_or_default();
  // As above in the given settings folder; the defaults, never saved, without one.
  static Settings load_or_default(const std::optional<std::filesystem::path>& settings_folder);
  // The settings from the given file (or the defaults without one), read leniently.
  static Settings load(std::optional<std::filesystem::path> path);

  // Writes `settings.txt` when there is a path; a failure is one warning.
  void save() const;
  // The text of `settings.txt`.
  std::string to_text() const;

  bool operator==(const Settings&) const = default;
};

}  // namespace client::settings
