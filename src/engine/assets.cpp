/*
 * Loads pictures and sounds from one folder, hands out handles that index growing lists, and
 * limits how long decoded pixels stay in memory. A load looks its path up among those already
 * seen, then resolves and reads the file, and appends an entry even on failure, so the caller gets
 * a handle either way and a lookup through it gives null. Pictures from files keep their encoded
 * bytes, which lets pixels() decode them again after the pixels were let go. uploaded() lets
 * pixels go unless keep_pixels() was called for that handle first.
 */
#include "engine/assets.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <spdlog/spdlog.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace engine {

Assets::Assets(std::filesystem::path folder, FilePixels file_pixels)
    : folder_(std::move(folder)), file_pixels_(file_pixels) {}

// Judges the text of the path only; whether the file exists is left to the caller. Any ".."
// segment is refused, even in "a/../b.png", which would end up inside the folder.
std::optional<std::filesystem::path> Assets::resolve(std::string_view path) const {
  std::filesystem::path relative(path);
  // Joining a path that has a root could discard folder_ altogether, so this test has to come
  // before the join.
  if (relative.empty() || relative.has_root_path()) return std::nullopt;
  for (const auto& part : relative)
    if (part == "..") return std::nullopt;
  return folder_ / relative;
}

namespace {

// Takes the loaded surface: its pixels as RGBA, rows from the top.
std::optional<Image> to_image(SDL_Surface* loaded, std::string& error) {
  // Accepts the null of a failed load, so both decoders can pass their result straight in.
  if (!loaded) {
    error = IMG_GetError();
    return std::nullopt;
  }
  SDL_Surface* rgba = loaded;
  if (loaded->format->format != SDL_PIXELFORMAT_RGBA32) {
    rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    // The source is freed whether or not the conversion worked, so the null check below has
    // nothing left to release.
    SDL_FreeSurface(loaded);
  }
  if (!rgba) {
    error = SDL_GetError();
    return std::nullopt;
  }
  Image image;
  image.width = rgba->w;
  image.height = rgba->h;
  // Widened before multiplying, so the product is not computed in int.
  image.rgba.resize(std::size_t(rgba->w) * std::size_t(rgba->h) * 4);
  SDL_LockSurface(rgba);
  // Copied row by row because the pitch may include padding: a row 3 pixels wide holds 12 bytes
  // but may take up 16 in the surface.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(&image.rgba[std::size_t(y) * std::size_t(rgba->w) * 4],
                static_cast<const std::uint8_t*>(rgba->pixels) + std::size_t(y) * std::size_t(rgba->pitch),
                std::size_t(rgba->w) * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return image;
}

// Hands the free pages of the heap back to the system: without it, the pixels of a large
// picture let go between other allocations would stay resident.
void return_free_memory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

void let_go(Image& image) {
  // Swapping with an empty vector gives up the capacity, which clear() would keep. Width and
  // height stay, so the picture's size can still be asked for.
  std::vector<std::uint8_t>().swap(image.rgba);
  return_free_memory();
}

}  // namespace

std::optional<Image> decode_image_file(const std::filesystem::path& file, std::string& error) {
  return to_image(IMG_Load(file.string().c_str()), error);
}

// The bytes are read in place, and their count is cast to int, so the caller must keep it within
// INT_MAX. The type is a format name such as "png".
std::optional<Image> decode_image(const std::vector<std::uint8_t>& bytes, const std::string& type,
                                  std::string& error) {
  SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  if (!source) {
    error = SDL_GetError();
    return std::nullopt;
  }
  // The 1 makes SDL_image close the source, also when decoding fails.
  return to_image(IMG_LoadTyped_RW(source, 1, type.c_str()), error);
}

ImageHandle Assets::load_image(std::string_view path) {
  if (auto it = image_paths_.find(path); it != image_paths_.end()) return it->second;
  // The index the entry will get from the push_back at the end; nothing may be appended to images_
  // in between.
  ImageHandle handle{std::uint32_t(images_.size())};
  // Recorded before the file is tried, so a path that failed is not read or warned about again.
  image_paths_.emplace(std::string(path), handle);
  auto file = resolve(path);
  std::string error;
  Picture picture;
  if (!file) {
    error = "the path leaves the asset folder";
  } else if (!std::filesystem::is_regular_file(*file)) {
    error = "no such file";
  } else {
    std::ifstream in(*file, std::ios::binary);
    picture.encoded.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Stream buffer iterators do not set the stream's state at the end of the file, so a failed
    // stream here points to the open, not to a normal end.
    if (!in || picture.encoded.size() > std::size_t(INT_MAX)) {
      error = "it could not be read";
    } else {
      picture.type = file->extension().string();
      // Drops the dot: ".png" becomes "png".
      if (!picture.type.empty()) picture.type.erase(0, 1);
      picture.image = decode_image(picture.encoded, picture.type, error);
    }
  }
  if (!picture.image) {
    spdlog::warn("image {} could not be loaded: {}", std::string(path), error);
    // Drops the bytes read as well, but the empty entry is still appended to keep later indexes in
    // step.
    picture = {};
  } else if (file_pixels_ == FilePixels::OnUpload) {
    let_go(*picture.image);
  }
  images_.push_back(std::move(picture));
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
  // Opening a directory as a stream can succeed on some systems, hence the separate test for a
  // regular file.
  if (file && in && std::filesystem::is_regular_file(*file)) {
    sound = Sound{{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
  } else {
    spdlog::warn("sound {} could not be loaded: {}", std::string(path),
                 file ? "no such file" : "the path leaves the asset folder");
  }
  sounds_.push_back(std::move(sound));
  return handle;
}

// Has no encoded bytes behind it: once its pixels are let go, pixels() gives null.
ImageHandle Assets::add_image(Image image) {
  ImageHandle handle{std::uint32_t(images_.size())};
  images_.push_back({std::move(image), {}, {}});
  return handle;
}

// Non-null does not mean the pixels are there, only that the size is known; has_pixels() tells the
// two apart.
const Image* Assets::image(ImageHandle handle) const {
  if (handle.id >= images_.size() || !images_[handle.id].image) return nullptr;
  return &*images_[handle.id].image;
}

bool Assets::has_pixels(ImageHandle handle) const {
  const Image* picture = image(handle);
  return picture && !picture->rgba.empty();
}

const Image* Assets::pixels(ImageHandle handle) {
  if (!image(handle)) return nullptr;
  Picture& picture = images_[handle.id];
  Image& held = *picture.image;
  // A picture with a zero side has no bytes by nature, so it is returned as it is instead of being
  // decoded again.
  if (!held.rgba.empty() || held.width == 0 || held.height == 0) return &held;
  if (picture.encoded.empty()) return nullptr;
  // These bytes were decoded when the picture was loaded; a failure now is no fault of the file.
  std::string error;
  auto again = decode_image(picture.encoded, picture.type, error);
  // The size must match what image() has already reported, or the new pixels would not fit it.
  if (!again || again->width != held.width || again->height != held.height) {
    spdlog::warn("a picture of {} x {} could not be decoded again: {}", held.width, held.height,
                 again ? "its size changed" : error);
    return nullptr;
  }
  held.rgba = std::move(again->rgba);
  return &held;
}

const Image* Assets::keep_pixels(ImageHandle handle) {
  if (!image(handle)) return nullptr;
  // Set before decoding, so it holds even if pixels() fails, and is not cleared by uploaded().
  images_[handle.id].keep = true;
  return pixels(handle);
}

void Assets::uploaded(ImageHandle handle) {
  // has_pixels() also turns away unknown handles, which makes the indexing after it valid.
  if (!has_pixels(handle) || images_[handle.id].keep) return;
  let_go(*images_[handle.id].image);
}

const Sound* Assets::sound(SoundHandle handle) const {
  if (handle.id >= sounds_.size() || !sounds_[handle.id]) return nullptr;
  return &*sounds_[handle.id];
}

}  // namespace engine
