#pragma once
// Test support for the updater's tests: files read and written whole, a SHA-256 in hex, the log
// as one text, and waiting for what another thread or process does.

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "client/shell/log_capture_testing.hpp"
#include "client/shell/updater.hpp"

namespace client::updater_testing {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string sha256_hex(std::string_view bytes) {
  updater_core::Download d;
  d.add(bytes);
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return updater_core::to_hex(digest);
}

// Every log line written while it lives, as one text.
class LogCapture {
 public:
  std::string text() const {
    std::string all;
    for (const auto& line : capture_.lines()) all += line + "\n";
    return all;
  }

 private:
  client::testing::LogCapture capture_;
};

template <class Predicate>
bool eventually(Predicate done) {
  for (int i = 0; i < 400 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  return done();
}

}  // namespace client::updater_testing
