#pragma once
// Reading and writing the small "name = value" text files of the settings folder.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// Creates the parent folder with its missing parents, then writes the whole file, created or
// truncated. Returns the operating system's error text on failure.
std::optional<std::string> write_whole(const std::filesystem::path& path, std::string_view text);

}  // namespace client::player_file
