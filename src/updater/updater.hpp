#pragma once
// The update installer: waits for the game to exit, swaps a downloaded release in for the
// installed application (keeping the old one on failure) and starts the game again.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "codec/result.hpp"

namespace talveri_updater {

inline constexpr std::string_view usage =
    "talveri-updater is started by the game when it updates itself; it isn't run by hand\n";

// The parsed command line.
struct Job {
  std::uint32_t pid = 0;
  std::filesystem::path package;
  std::filesystem::path into;
  std::filesystem::path start;
  std::filesystem::path log;
  bool operator==(const Job&) const = default;
};

// The arguments after the program name; nothing when they are not exactly the expected ten.
std::optional<Job> parse(const std::vector<std::string>& args);

// The installer's log: lines of seconds since 1970, a blank and the message. Lines are dropped
// when the file could not be opened.
class Log {
 public:
  explicit Log(const std::filesystem::path& file);
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void line(std::string_view message);
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// What a run needs of the system; tests replace parts of it.
struct System {
  // Whether the process still runs.
  std::function<bool(std::uint32_t pid)> running;
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<void(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::error_code& error)>
      rename;

  static System real();
};

inline constexpr std::chrono::milliseconds check_every{250};
inline constexpr std::chrono::milliseconds wait_at_most{60'000};

// Waits for the process to end; false when it still runs after the time limit.
bool wait_for_exit(std::uint32_t pid, const System& system);

// The parent of the installed application, trailing slashes ignored; nothing when it has none.
std::optional<std::filesystem::path> parent_folder(const std::filesystem::path& path);

// One whole run after the command line was read; returns the exit code.
int run(const Job& job, const System& system);

// Removes the game's temporary copy of the installer once the run is over: `program` when it
// carries the name the game gives the copy for the process in `job.pid`, the log beside it when
// nothing was written to it, then their folder when nothing else is in it.
void remove_own_copy(const Job& job, const std::filesystem::path& program);

}  // namespace talveri_updater
