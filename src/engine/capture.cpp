#include "engine/capture.hpp"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cctype>

namespace engine {

codec::Status<std::string> save_image(const std::filesystem::path& path, const Pixels& pixels) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (ext != ".png") {
    std::string shown = ext.empty() ? "no extension" : "\"" + path.extension().string() + "\"";
    return codec::fail("cannot save " + path.string() + ": image format of " + shown +
                       " is not supported (use .png)");
  }
  if (pixels.width <= 0 || pixels.height <= 0 ||
      pixels.rgba.size() != std::size_t(pixels.width) * std::size_t(pixels.height) * 4)
    return codec::fail("cannot save " + path.string() + ": the picture is empty");
  // A window capture is opaque whatever the framebuffer's alpha holds.
  std::vector<std::uint8_t> opaque = pixels.rgba;
  for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
  if (!stbi_write_png(path.string().c_str(), pixels.width, pixels.height, 4, opaque.data(), pixels.width * 4))
    return codec::fail("cannot save " + path.string() + ": the file could not be written");
  return codec::Ok{};
}

}  // namespace engine
