#pragma once
// Reading the small "name = value" text files of the settings folder, and how its files are
// written.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/files.hpp"

namespace client::player_file {

// The whole file as UTF-8 text; nothing when it is missing, unreadable (whole_file::read, bound
// 1 MiB) or not valid UTF-8.
std::optional<std::string> read_text(const std::filesystem::path& path);

// Calls `entry` with the trimmed name and value of every line that holds a "=", in file order.
// Lines end at "\n" with an optional "\r" before it; the line is split at its first "=".
void for_each_entry(std::string_view text,
                    const std::function<void(std::string_view name, std::string_view value)>& entry);

// Text trimmed of Unicode white space at both ends.
std::string_view trim(std::string_view text);

// Writes a file of the settings folder whole (engine::files::write_whole): its folder made
// first, and in place where the folder takes no new files but the file may be written.
inline std::error_code write_whole(const std::filesystem::path& path, std::string_view text) {
  return engine::files::write_whole(path, text, {.make_folders = true, .in_place_fallback = true});
}

}  // namespace client::player_file
