#pragma once
// Assets loaded by path relative to the asset folder. Each path is loaded once and shared; a
// file that cannot be loaded is one warning in the log and an empty asset, never a failure.
//
// A picture's size is known from its loading on; its pixels are held only while something needs
// them. Without a window they stay. In a windowed app the renderer's texture is the picture: the
// pixels of a picture from a file go once its loading has checked them, and are decoded again
// from the file's bytes (kept as they were read) when the texture is made; those of a picture
// made in memory stay until then. A reader of pixels (a test, a tool) keeps them with
// keep_pixels.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// An RGBA picture, rows from the top.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// The encoded bytes of a sound file (WAV, OGG ...), decoded by whoever plays it.
struct Sound {
  std::vector<std::uint8_t> bytes;
};

struct ImageHandle {
  std::uint32_t id = UINT32_MAX;
  bool operator==(const ImageHandle&) const = default;
};

struct SoundHandle {
  std::uint32_t id = UINT32_MAX;
  bool operator==(const SoundHandle&) const = default;
};

// Whether the pixels of pictures from files stay after loading.
enum class FilePixels {
  Held,      // there is no renderer to hold them
  OnUpload,  // decoded again for the renderer's texture, then let go
};

class Assets {
 public:
  explicit Assets(std::filesystem::path folder = "assets", FilePixels file_pixels = FilePixels::Held);

  const std::filesystem::path& folder() const { return folder_; }
  // The same path gives the same handle; the file is read on the first call only.
  ImageHandle load_image(std::string_view path);
  SoundHandle load_sound(std::string_view path);
  // An image made in memory (not from a file).
  ImageHandle add_image(Image image);

  // Null while the handle names nothing or its file could not be loaded. The size is always
  // there; `rgba` is empty while the pixels are not held (see has_pixels).
  const Image* image(ImageHandle handle) const;
  const Sound* sound(SoundHandle handle) const;
  std::size_t image_count() const { return images_.size(); }

  bool has_pixels(ImageHandle handle) const;
  // The picture with its pixels, decoded again from its file's bytes when they have gone; null
  // when the handle names nothing, and for a picture made in memory whose pixels have gone.
  const Image* pixels(ImageHandle handle);
  // The same, for a reader of pixels: they are held from now on, even once uploaded.
  const Image* keep_pixels(ImageHandle handle);
  // Told by the renderer once it has made the picture's texture: the pixels go unless kept.
  void uploaded(ImageHandle handle);

 private:
  struct Picture {
    std::optional<Image> image;
    std::vector<std::uint8_t> encoded;  // the file's bytes; empty for pictures made in memory
    std::string type;                   // the file's extension, for formats without a signature
    bool keep = false;
  };

  // The file of an asset path; absent for paths that would leave the asset folder.
  std::optional<std::filesystem::path> resolve(std::string_view path) const;

  std::filesystem::path folder_;
  FilePixels file_pixels_;
  std::map<std::string, ImageHandle, std::less<>> image_paths_;
  std::map<std::string, SoundHandle, std::less<>> sound_paths_;
  std::vector<Picture> images_;
  std::vector<std::optional<Sound>> sounds_;
};

// Decodes a picture file (PNG and the other formats SDL2_image reads) to RGBA.
std::optional<Image> decode_image_file(const std::filesystem::path& file, std::string& error);
// The same from the file's bytes; `type` is its extension ("png", "TGA" ...), which formats
// without a signature need.
std::optional<Image> decode_image(const std::vector<std::uint8_t>& bytes, const std::string& type,
                                  std::string& error);

}  // namespace engine
