#include "engine/capture.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <optional>
#include <system_error>

namespace engine {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

enum class Format { Png, Bmp, Tga, Jpg };

std::optional<Format> format_of(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (ext == ".png") return Format::Png;
  if (ext == ".bmp") return Format::Bmp;
  if (ext == ".tga") return Format::Tga;
  if (ext == ".jpg" || ext == ".jpeg") return Format::Jpg;
  return std::nullopt;
}

void append(void* context, void* data, int size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  static_cast<Bytes*>(context)->insert(static_cast<Bytes*>(context)->end(), bytes, bytes + size);
}

bool encode(Format format, const Pixels& pixels, Bytes& out) {
  const int w = pixels.width, h = pixels.height;
  const void* data = pixels.rgba.data();
  switch (format) {
    case Format::Png: return stbi_write_png_to_func(append, &out, w, h, 4, data, w * 4) != 0;
    case Format::Bmp: return stbi_write_bmp_to_func(append, &out, w, h, 4, data) != 0;
    case Format::Tga: return stbi_write_tga_to_func(append, &out, w, h, 4, data) != 0;
    case Format::Jpg: return stbi_write_jpg_to_func(append, &out, w, h, 4, data, 90) != 0;
  }
  return false;
}

// The error number of the first call that failed, 0 when the whole file was written and closed.
int write_and_close(int fd, const Bytes& bytes, bool sync) {
  int error = 0;
  for (std::size_t done = 0; done < bytes.size() && !error;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += std::size_t(n);
    else if (n < 0 && errno != EINTR) error = errno;
  }
  if (!error && sync && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  return error;
}

// A new file in the folder of `path`, open for writing; -1 with errno when none can be made.
int make_temporary(const fs::path& path, fs::path& temporary) {
  static std::atomic<unsigned> serial{0};
  for (;;) {
    temporary = path.parent_path() / fmt::format(".save-{}-{}.tmp", ::getpid(), serial++);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
}

int write_in_place(const fs::path& path, const Bytes& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd < 0 ? errno : write_and_close(fd, bytes, false);
}

// The whole file appears at once: a reader never sees it half-written, and a failed save leaves
// what was there.
int write_whole(const fs::path& path, const Bytes& bytes) {
  fs::path temporary;
  const int fd = make_temporary(path, temporary);
  if (fd < 0) {
    const int error = errno;
    // A folder that takes no new files may still hold a writable file at the target.
    if (error == EACCES || error == EPERM || error == EROFS) return write_in_place(path, bytes);
    return error;
  }
  int error = write_and_close(fd, bytes, true);
  if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error) ::unlink(temporary.c_str());
  return error;
}

}  // namespace

codec::Status<std::string> save_image(const std::filesystem::path& path, const Pixels& pixels) {
  const auto fail = [&](std::string_view why) { return codec::fail(fmt::format("cannot save {}: {}", path.string(), why)); };
  const std::optional<Format> format = format_of(path);
  if (!format) {
    std::string shown = path.extension().empty() ? "no extension" : "\"" + path.extension().string() + "\"";
    return fail("image format of " + shown + " is not supported (use .png, .bmp, .tga, .jpg or .jpeg)");
  }
  if (pixels.width <= 0 || pixels.height <= 0 ||
      pixels.rgba.size() != std::size_t(pixels.width) * std::size_t(pixels.height) * 4)
    return fail("the picture is empty");
  // A window capture is opaque whatever the framebuffer's alpha holds.
  Pixels opaque = pixels;
  for (std::size_t i = 3; i < opaque.rgba.size(); i += 4) opaque.rgba[i] = 255;
  Bytes bytes;
  if (!encode(*format, opaque, bytes)) return fail("the picture could not be encoded");
  if (const int error = write_whole(path, bytes)) return fail(std::generic_category().message(error));
  return codec::Ok{};
}

}  // namespace engine
