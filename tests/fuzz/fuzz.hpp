#pragma once
// Shared by the fuzz targets: the property check, the heap's peak during one call, a scratch
// folder of the process's own, and the input cut into parts.

#include <sanitizer/allocator_interface.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fuzz {

// A property that does not hold ends the run; libFuzzer keeps the input as a crash.
[[noreturn]] inline void failed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, what);
  std::abort();
}
#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fuzz::failed(#condition, __FILE__, __LINE__))

// The bytes as text.
inline std::string_view text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The most heap one call holds at once above what was held when it started, through the
// sanitizer's allocation hooks (libFuzzer's own limits use the same hooks).
namespace detail {
inline std::atomic<bool> measuring{false};
inline std::atomic<std::int64_t> live{0};
inline std::atomic<std::int64_t> peak{0};

inline void on_malloc(const volatile void*, std::size_t size) {
  if (!measuring.load(std::memory_order_relaxed)) return;
  const std::int64_t now = live += static_cast<std::int64_t>(size);
  std::int64_t high = peak.load(std::memory_order_relaxed);
  while (now > high && !peak.compare_exchange_weak(high, now)) {
  }
}
inline void on_free(const volatile void* p) {
  if (!measuring.load(std::memory_order_relaxed) || p == nullptr) return;
  live -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(p));
}
}  // namespace detail

template <class F>
std::int64_t peak_heap(F&& call) {
  [[maybe_unused]] static const bool installed =
      __sanitizer_install_malloc_and_free_hooks(detail::on_malloc, detail::on_free) != 0;
  detail::live = 0;
  detail::peak = 0;
  detail::measuring = true;
  call();
  detail::measuring = false;
  return detail::peak.load();
}

// A folder under the temporary folder that only this process uses, removed at exit.
inline const std::filesystem::path& scratch() {
  struct Folder {
    std::filesystem::path path;
    Folder() {
      std::error_code ignored;
      path = std::filesystem::temp_directory_path(ignored) /
             ("brymoral-fuzz-" + std::to_string(::getpid()));
      std::filesystem::create_directories(path, ignored);
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

// Writes the whole file, created or truncated.
inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(out.good());
}

// The file `name` of the scratch folder, holding the bytes.
inline std::filesystem::path scratch_file(std::string_view name, std::string_view bytes) {
  auto path = scratch() / name;
  write_file(path, bytes);
  return path;
}

// The input cut at every byte `separator`; n separators give n + 1 parts.
inline std::vector<std::string_view> split(std::string_view input, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = input.find(separator);
    parts.push_back(input.substr(0, at));
    if (at == std::string_view::npos) return parts;
    input.remove_prefix(at + 1);
  }
}

}  // namespace fuzz
