#pragma once
// Reading a whole file into memory: bounded, without blocking and without throwing. Every file
// the client reads whole goes through here.

#include <cstddef>
#include <filesystem>
#include <string>

#include "codec/result.hpp"

namespace client::whole_file {

// The bound of the small text files: client.ron, layout.ron, keys.txt, settings.txt, login.txt.
inline constexpr std::size_t kTextLimit = std::size_t{1} << 20;

// The file's bytes, or why they could not be read: it is missing, it is not a regular file (a
// folder, FIFO or device, also behind a link), it holds more than `limit` bytes, or reading it
// failed. A FIFO is refused without waiting for a writer. A file over the limit is also one
// warning naming it.
codec::Result<std::string, std::string> read(const std::filesystem::path& path, std::size_t limit);

}  // namespace client::whole_file
