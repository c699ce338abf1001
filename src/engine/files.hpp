#pragma once
// Writing a whole file so that it appears at once: a reader, or the next start after a crash or a
// full disk, finds the earlier file or the new one, never a part of it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

namespace engine::files {

struct WriteOptions {
  // Create the missing folders above the file first (0777 less the file-creation mask).
  bool make_folders = false;
  // Flush the new file to the disk before it replaces the earlier one, so that one of the two
  // also survives a power cut.
  bool sync = true;
  // Where the folder takes no new files (permission denied, read-only), write the file in place,
  // which still works when the file itself is writable; that write is not atomic.
  bool in_place_fallback = false;
  // The file is readable and writable by its owner only (0600), also after replacing a file that
  // was not; otherwise it keeps the permission bits of the file it replaces.
  bool owner_only = false;
  // A link at the path is followed and the file it ends at is replaced; without, the link itself
  // is replaced and whatever it names stays untouched.
  bool follow_links = true;
  // A temporary file of the caller's naming, created or emptied when it exists, in place of a new
  // hidden one; it stays after a failure, for the next write to empty.
  std::optional<std::filesystem::path> temporary = std::nullopt;
};

// Writes `bytes` to a new hidden file beside the target (".save-<process>-<n>.tmp", or the given
// temporary) and renames it over the target. A failure leaves what was there, and no hidden
// temporary file behind. A file at the target that this process may not write is not replaced
// (EACCES). Gives the error of the first step that failed, or none.
std::error_code write_whole(const std::filesystem::path& path, std::string_view bytes,
                            const WriteOptions& options = {});

inline std::error_code write_whole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                   const WriteOptions& options = {}) {
  return write_whole(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), options);
}

}  // namespace engine::files
