#pragma once
// Assets loaded by path relative to the asset folder. Each path is loaded once and shared; a
// file that cannot be loaded is one warning in the log and an empty asset, never a failure.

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

class Assets {
 public:
  explicit Assets(std::filesystem::path folder = "assets");

  const std::filesystem::path& folder() const { return folder_; }
  // The same path gives the same handle; the file is read on the first call only.
  ImageHandle load_image(std::string_view path);
  SoundHandle load_sound(std::string_view path);
  // An image made in memory (not from a file).
  ImageHandle add_image(Image image);

  // Null while the handle names nothing or its file could not be loaded.
  const Image* image(ImageHandle handle) const;
  const Sound* sound(SoundHandle handle) const;
  std::size_t image_count() const { return images_.size(); }

 private:
  // The file of an asset path; absent for paths that would leave the asset folder.
  std::optional<std::filesystem::path> resolve(std::string_view path) const;

  std::filesystem::path folder_;
  std::map<std::string, ImageHandle, std::less<>> image_paths_;
  std::map<std::string, SoundHandle, std::less<>> sound_paths_;
  std::vector<std::optional<Image>> images_;
  std::vector<std::optional<Sound>> sounds_;
};

// Decodes a picture file (PNG and the other formats SDL2_image reads) to RGBA.
std::optional<Image> decode_image_file(const std::filesystem::path& file, std::string& error);

}  // namespace engine
