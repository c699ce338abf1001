#pragma once
// Test support for the window tests: a captured picture read back, and a colour matcher; for
// saves that fail: a file size limit, and file permissions that hold also for root.

#include <gmock/gmock.h>
#include <linux/capability.h>
#include <stb/stb_image.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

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

// While it lives, no file of this process grows beyond `bytes`: a write past it fails half-way
// with "File too large", as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    signal_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*signal_)(int) = SIG_DFL;
};

// While it lives, file permissions bind the calling thread even when it runs as root: the
// capabilities that override them leave its effective set.
class PermissionsHold {
 public:
  PermissionsHold() {
    saved_ok_ = ::syscall(SYS_capget, &header_, saved_) == 0;
    if (!saved_ok_) return;
    __user_cap_data_struct data[2] = {saved_[0], saved_[1]};
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) data[cap / 32].effective &= ~(1u << (cap % 32));
    ::syscall(SYS_capset, &header_, data);
  }
  ~PermissionsHold() {
    if (saved_ok_) ::syscall(SYS_capset, &header_, saved_);
  }
  PermissionsHold(const PermissionsHold&) = delete;
  PermissionsHold& operator=(const PermissionsHold&) = delete;

  // Whether a folder without write permission refuses a new file here.
  static bool holds_in(const std::filesystem::path& read_only_folder) {
    const std::filesystem::path probe = read_only_folder / "probe";
    std::ofstream(probe) << "x";
    std::error_code ignored;
    return !std::filesystem::remove(probe, ignored);
  }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool saved_ok_ = false;
};

// The names in a folder, hidden ones included.
inline std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace engine::testing
