#pragma once
// Test support for saves that fail: a file size limit, file permissions that hold also for root,
// and reading a folder's names and a file's bytes back.

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>

namespace engine::testing {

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

  // Whether a file without write permission refuses writing here (appending nothing to it).
  static bool holds_on(const std::filesystem::path& read_only_file) {
    return !std::ofstream(read_only_file, std::ios::app);
  }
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
