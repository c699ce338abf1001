/*
 * Turns asset paths into handles and handles into loaded data. A handle's id is an index into
 * images_ or sounds_, and an entry without a value stands for a failed load. The path maps
 * remember failures as well as successes, so a path reaches the disk at most once. Images added
 * from memory share the same vector and numbering as those from files.
 */
#include "engine/assets.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <spdlog/spdlog.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {

Assets::Assets(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::optional<std::filesystem::path> Assets::resolve(std::string_view path) const {
  std::filesystem::path relative(path);
  // A rooted path must be refused here, because joining it with `/` would replace folder_ instead
  // of extending it. Any ".." part is refused too, even in "a/../b.png", which would stay inside.
  if (relative.empty() || relative.has_root_path()) return std::nullopt;
  for (const auto& part : relative)
    if (part == "..") return std::nullopt;
  return folder_ / relative;
}

std::optional<Image> decode_image_file(const std::filesystem::path& file, std::string& error) {
  SDL_Surface* loaded = IMG_Load(file.string().c_str());
  if (!loaded) {
    error = IMG_GetError();
    return std::nullopt;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) {
    error = SDL_GetError();
    return std::nullopt;
  }
  Image image;
  image.width = rgba->w;
  image.height = rgba->h;
  image.rgba.resize(std::size_t(rgba->w) * std::size_t(rgba->h) * 4);
  SDL_LockSurface(rgba);
  // Rows are copied one by one because a surface row may be padded: at width 3 a packed row has 12
  // bytes, while the pitch may be larger.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(&image.rgba[std::size_t(y) * std::size_t(rgba->w) * 4],
                static_cast<const std::uint8_t*>(rgba->pixels) + std::size_t(y) * std::size_t(rgba->pitch),
                std::size_t(rgba->w) * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return image;
}

ImageHandle Assets::load_image(std::string_view path) {
  if (auto it = image_paths_.find(path); it != image_paths_.end()) return it->second;
  // The id is the index that the push_back below will fill, so every path through this function
  // must reach that push_back, failed loads included.
  ImageHandle handle{std::uint32_t(images_.size())};
  image_paths_.emplace(std::string(path), handle);
  auto file = resolve(path);
  std::string error;
  std::optional<Image> image;
  if (!file)
    error = "the path leaves the asset folder";
  else if (!std::filesystem::is_regular_file(*file))
    error = "no such file";
  else
    image = decode_image_file(*file, error);
  if (!image) spdlog::warn("image {} could not be loaded: {}", std::string(path), error);
  images_.push_back(std::move(image));
  return handle;
}

SoundHandle Assets::load_sound(std::string_view path) {
  if (auto it = sound_paths_.find(path); it != sound_paths_.end()) return it->second;
  SoundHandle handle{std::uint32_t(sounds_.size())};
  sound_paths_.emplace(std::string(path), handle);
  auto file = resolve(path);
  std::optional<Sound> sound;
  std::ifstream in;
  if (file) in.open(*file, std::ios::binary);
  // A stream that was never opened still tests true, so `file` has to be checked as well.
  if (file && in && std::filesystem::is_regular_file(*file)) {
    sound = Sound{{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
  } else {
    spdlog::warn("sound {} could not be loaded: {}", std::string(path),
                 file ? "no such file" : "the path leaves the asset folder");
  }
  sounds_.push_back(std::move(sound));
  return handle;
}

ImageHandle Assets::add_image(Image image) {
  ImageHandle handle{std::uint32_t(images_.size())};
  images_.push_back(std::move(image));
  return handle;
}

const Image* Assets::image(ImageHandle handle) const {
  // A default handle has the id UINT32_MAX and fails the range check. The pointer returned lasts
  // until images_ grows, so do not keep it across a load of a new path or an add_image.
  if (handle.id >= images_.size() || !images_[handle.id]) return nullptr;
  return &*images_[handle.id];
}

const Sound* Assets::sound(SoundHandle handle) const {
  if (handle.id >= sounds_.size() || !sounds_[handle.id]) return nullptr;
  return &*sounds_[handle.id];
}

}  // namespace engine
