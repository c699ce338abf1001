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

// Encodes by the path's extension (".png", any case); other extensions fail with the reason.
codec::Status<std::string> save_image(const std::filesystem::path& path, const Pixels& pixels);

}  // namespace engine
