#pragma once
// Saving what the window shows to an image file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/result.hpp"

namespace engine {

// An RGBA picture, rows from the top.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Encodes by the path's extension (".png", ".bmp", ".tga", ".jpg" or ".jpeg", any case) and
// writes a temporary file in the target's folder that is then renamed into place, so a failed
// save leaves no file behind and keeps the one that was there. Where the folder takes no new
// files, an existing file at the target is written in place. Failures give the path and reason.
codec::Status<std::string> save_image(const std::filesystem::path& path, const Pixels& pixels);

}  // namespace engine
