/*
 * Turns an RGBA picture into an image file. The path's extension picks the encoder, the picture's
 * size is checked and its alpha made opaque, and the encoder fills a byte vector in memory that is
 * then written in one call. The target is not touched before encoding has succeeded, so an earlier
 * failure leaves it as it was.
 */
#include "engine/capture.hpp"

#include <fmt/format.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>

#include "engine/files.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

enum class Format { Png, Bmp, Tga, Jpg };

std::optional<Format> format_of(const fs::path& path) {
  std::string ext = path.extension().string();
  // Taking the character as unsigned matters because std::tolower is undefined for negative
  // values, which bytes outside ASCII can have as plain char.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (ext == ".png") return Format::Png;
  if (ext == ".bmp") return Format::Bmp;
  if (ext == ".tga") return Format::Tga;
  if (ext == ".jpg" || ext == ".jpeg") return Format::Jpg;
  return std::nullopt;
}

// The encoder may call this many times for one picture, so each piece goes after the ones before
// it.
void append(void* context, void* data, int size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  static_cast<Bytes*>(context)->insert(static_cast<Bytes*>(context)->end(), bytes, bytes + size);
}

bool encode(Format format, const Pixels& pixels, Bytes& out) {
  const int w = pixels.width, h = pixels.height;
  const void* data = pixels.rgba.data();
  switch (format) {
    // The last argument is the length of a row in bytes; rows follow each other without padding.
    case Format::Png: return stbi_write_png_to_func(append, &out, w, h, 4, data, w * 4) != 0;
    case Format::Bmp: return stbi_write_bmp_to_func(append, &out, w, h, 4, data) != 0;
    case Format::Tga: return stbi_write_tga_to_func(append, &out, w, h, 4, data) != 0;
    case Format::Jpg: return stbi_write_jpg_to_func(append, &out, w, h, 4, data, 90) != 0;
  }
  return false;
}

}  // namespace

codec::Status<std::string> save_image(const std::filesystem::path& path, const Pixels& pixels) {
  const auto fail = [&](std::string_view why) { return codec::fail(fmt::format("cannot save {}: {}", path.string(), why)); };
  const std::optional<Format> format = format_of(path);
  if (!format) {
    std::string shown = path.extension().empty() ? "no extension" : "\"" + path.extension().string() + "\"";
    return fail("image format of " + shown + " is not supported (use .png, .bmp, .tga, .jpg or .jpeg)");
  }
  // The encoders get only a pointer and the dimensions, so a shorter vector would be read past its
  // end. A 2 × 2 picture must hold exactly 16 bytes.
  if (pixels.width <= 0 || pixels.height <= 0 ||
      pixels.rgba.size() != std::size_t(pixels.width) * std::size_t(pixels.height) * 4)
    return fail("the picture is empty");
  // A window capture is opaque whatever the framebuffer's alpha holds.
  Pixels opaque = pixels;
  for (std::size_t i = 3; i < opaque.rgba.size(); i += 4) opaque.rgba[i] = 255;
  Bytes bytes;
  if (!encode(*format, opaque, bytes)) return fail("the picture could not be encoded");
  if (const std::error_code error = files::write_whole(path, bytes, {.in_place_fallback = true}))
    return fail(error.message());
  return codec::Ok{};
}

}  // namespace engine
