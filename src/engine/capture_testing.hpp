#pragma once
// Test support for the window tests: a captured picture read back, and a colour matcher; with
// the support for saves that fail (files_testing.hpp).

#include <gmock/gmock.h>
#include <stb/stb_image.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/files_testing.hpp"

namespace engine::testing {

struct Rgb {
  int r, g, b;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  Rgb at(int x, int y) const {
    const std::uint8_t* p = &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }
  // Pixels brighter than 200 in every channel inside [x0, x1) × [y0, y1).
  int bright(float x0, float y0, float x1, float y1) const {
    int n = 0;
    for (int y = int(y0); y < int(y1); ++y)
      for (int x = int(x0); x < int(x1); ++x) {
        Rgb c = at(x, y);
        if (c.r > 200 && c.g > 200 && c.b > 200) ++n;
      }
    return n;
  }
};

// Empty when the file cannot be read.
inline Picture load_png(const std::filesystem::path& path) {
  Picture pic;
  int channels = 0;
  unsigned char* data = stbi_load(path.string().c_str(), &pic.width, &pic.height, &channels, 4);
  if (data) {
    pic.rgba.assign(data, data + std::size_t(pic.width) * std::size_t(pic.height) * 4);
    stbi_image_free(data);
  }
  return pic;
}

// Within 3 of the given channels.
MATCHER_P3(IsColour, r, g, b, "") {
  *result_listener << "is (" << arg.r << ", " << arg.g << ", " << arg.b << ")";
  return std::abs(arg.r - r) <= 3 && std::abs(arg.g - g) <= 3 && std::abs(arg.b - b) <= 3;
}

}  // namespace engine::testing
