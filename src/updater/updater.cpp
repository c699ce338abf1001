/*
 * Replaces an installed game with the release in a tar archive once the running game has exited,
 * then starts the game again. run() drives it: it waits on the process id from parse(), puts back
 * a copy that an interrupted run left aside, and calls install(), which unpacks beside the game
 * and swaps folders by renaming. Failures travel back as reason strings that run() logs, so a
 * failed install still leads to a start of the game. Waiting and renaming go through the System
 * passed in, while unpacking and deleting act on the disk directly.
 */
#include "updater/updater.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <charconv>
#include <thread>

#include "platform/platform.hpp"

extern char** environ;

namespace talveri_updater {
namespace fs = std::filesystem;

namespace {

// Both folders are made in the game's parent folder, so the swap is a rename between siblings. The
// old-version name must stay the same between runs, because run() looks for it to recover.
constexpr std::string_view new_folder_name = ".talveri-update-new";
constexpr std::string_view old_folder_name = ".talveri-update-old";

std::string message(const std::error_code& error) { return error.message(); }
std::string message(int error) { return std::error_code(error, std::generic_category()).message(); }

std::optional<std::uint32_t> read_pid(const std::string& text) {
  // Ten digits at most, so the value always fits 64 bits and the conversion below can't overflow:
  // "9999999999" converts and is then refused by the range check.
  if (text.empty() || text.size() > 10) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  // 0 and ids beyond a positive pid_t would make kill() probe a group or every process.
  if (value == 0 || value > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

struct SpawnOptions {
  bool detach = false;
  int stdout_fd = -1;  // the child's standard output, inherited when -1
};

// Starts a program by name (searched on PATH) with an argument vector, never through a shell.
codec::Result<pid_t, int> spawn(const std::vector<std::string>& args, const SpawnOptions& options) {
  // The pointers borrow from `args`, which must hold at least the program name and outlive the
  // call; the list ends with the null that the spawn functions require.
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.stdout_fd >= 0) {
    // The duplicate doesn't inherit a close-on-exec flag, so the child keeps its output while the
    // pipe's original descriptors can close.
    posix_spawn_file_actions_adddup2(&actions, options.stdout_fd, STDOUT_FILENO);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (options.detach) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

  pid_t child = 0;
  const bool by_path = args.front().find('/') == std::string::npos;
  // These calls return the error number instead of setting errno, so that number is what the
  // caller gets.
  const int error = by_path ? posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ)
                            : posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return codec::fail(error);
  return child;
}

// The status of an ended child in the usual wording.
std::string describe(int status) {
  if (WIFEXITED(status)) return "exit status: " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal: " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

int wait_child(pid_t child) {
  int status = 0;
  // A signal can interrupt the wait before the child has ended, so it is repeated.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

using Reason = std::string;

// Runs tar and waits for it; the error is the install failure reason.
codec::Result<std::string, Reason> run_tar(const std::vector<std::string>& args, bool capture) {
  int pipe_fds[2] = {-1, -1};
  if (capture && !platform::pipe_closed_on_exec(pipe_fds)) {
    return codec::fail("couldn't run tar: " + message(errno));
  }
  SpawnOptions options;
  options.stdout_fd = capture ? pipe_fds[1] : -1;
  auto child = spawn(args, options);
  // The parent must drop its writing end, or the read loop below would never see the end of the
  // output.
  if (capture) close(pipe_fds[1]);
  if (!child) {
    if (capture) close(pipe_fds[0]);
    return codec::fail("couldn't run tar: " + message(child.error()));
  }
  std::string output;
  // The pipe is emptied before waiting for tar: with a listing larger than the pipe holds, tar
  // would block on writing and never exit.
  if (capture) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
      if (n > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    close(pipe_fds[0]);
  }
  const int status = wait_child(*child);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return codec::fail("couldn't unpack the update (" + describe(status) + ")");
  }
  return output;
}

// A member that would land outside the folder it is unpacked into.
bool escapes(std::string_view member) {
  // Names are judged component by component, without resolving them: "a/../b" is refused although
  // it would stay inside, while "a..b/c" passes because no whole component is "..".
  if (member.starts_with('/')) return true;
  while (!member.empty()) {
    const auto slash = member.find('/');
    if (member.substr(0, slash) == "..") return true;
    if (slash == std::string_view::npos) break;
    member.remove_prefix(slash + 1);
  }
  return false;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Checks the archive's member names, then unpacks it into `into`.
codec::Status<Reason> unpack(const fs::path& package, const fs::path& into) {
  // The listing is checked in full before anything is extracted, so one refused name means that
  // nothing is written.
  auto listing = run_tar({"tar", "-tzf", package.string()}, true);
  if (!listing) return codec::fail(std::move(listing).error());
  std::string_view rest = *listing;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const auto member = rest.substr(0, end);
    if (escapes(member)) return codec::fail("the update holds a path outside its folder: " + quoted(member));
    // A last line without a newline is still checked before the loop ends.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  auto unpacked = run_tar({"tar", "-xzf", package.string(), "-C", into.string()}, false);
  if (!unpacked) return codec::fail(std::move(unpacked).error());
  return codec::Ok{};
}

// The one visible folder that the archive unpacked to.
codec::Result<fs::path, Reason> only_folder(const fs::path& folder) {
  // Plain files and names starting with a dot are passed over: an archive with "game/",
  // "notes.txt" and ".meta/" yields "game". No folder, or two, is an error, since there would be
  // no single thing to move in.
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return codec::fail("can't read " + folder.string() + ": " + message(error));
  std::vector<fs::path> kept;
  for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(error)) {
    if (error) break;
    const auto name = it->path().filename().string();
    if (name.starts_with('.')) continue;
    std::error_code status_error;
    if (fs::is_directory(it->path(), status_error)) kept.push_back(it->path());
  }
  if (kept.size() != 1) {
    return codec::fail("the update should hold one folder, but holds " + std::to_string(kept.size()));
  }
  return kept.front();
}

void remove_all_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// Looks at the entry itself, so a symbolic link counts as present even when its target is gone.
bool exists_no_follow(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

// Swaps the release in; the log receives what cannot go into the reason.
codec::Status<Reason> install(const Job& job, const fs::path& parent, const System& system, Log& log) {
  const fs::path fresh = parent / new_folder_name;
  const fs::path old = parent / old_folder_name;
  std::error_code error;

  // Leftovers of an earlier run must go first, or only_folder() could count a stale folder beside
  // the new one.
  remove_all_quietly(fresh);
  fs::create_directories(fresh, error);
  if (error) return codec::fail("can't make " + fresh.string() + ": " + message(error));

  if (auto unpacked = unpack(job.package, fresh); !unpacked) return codec::fail(std::move(unpacked).error());
  auto folder = only_folder(fresh);
  if (!folder) return codec::fail(std::move(folder).error());

  // Renaming a folder onto one that isn't empty fails, so the old-version folder is cleared first.
  // Up to here the installed game is untouched, and any failure above leaves it in place.
  remove_all_quietly(old);
  system.rename(job.into, old, error);
  if (error) return codec::fail("can't move the installed game aside: " + message(error));

  system.rename(*folder, job.into, error);
  if (error) {
    std::error_code back_error;
    // The game's path is vacant at this point, so the old version is moved back. If that fails
    // too, the old folder is kept, being the only installed copy, and a later run() can restore
    // it.
    system.rename(old, job.into, back_error);
    if (back_error) {
      log.line("couldn't move the old version back, so it stays in " + old.string() + ": " +
               message(back_error));
    }
    remove_all_quietly(fresh);
    return codec::fail("can't move the new version in: " + message(error));
  }
  // The old version is deleted only once the new one stands in its place; failing to delete it
  // doesn't undo the install.
  remove_all_quietly(old);
  remove_all_quietly(fresh);
  return codec::Ok{};
}

// Starts the game again without waiting for it. macOS opens the application; elsewhere the
// program itself is started, in a session of its own.
codec::Status<int> start_game(const Job& job) {
#ifdef __APPLE__
  auto child = spawn({"open", job.into.string()}, {});
#else
  SpawnOptions options;
  options.detach = true;
  auto child = spawn({job.start.string()}, options);
#endif
  if (!child) return codec::fail(child.error());
  return codec::Ok{};
}

}  // namespace

std::optional<Job> parse(const std::vector<std::string>& args) {
  // Five flags, each followed by its value, in this fixed order; a missing, extra or reordered
  // argument refuses the whole command line.
  if (args.size() != 10) return std::nullopt;
  if (args[0] != "--wait" || args[2] != "--package" || args[4] != "--into" || args[6] != "--start" ||
      args[8] != "--log") {
    return std::nullopt;
  }
  auto pid = read_pid(args[1]);
  if (!pid) return std::nullopt;
  // The values fill Job by position, so this order must match the order of its fields.
  return Job{*pid, args[3], args[5], args[7], args[9]};
}

Log::Log(const fs::path& file) {
  std::error_code ignored;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ignored);
  // Appending keeps the entries of earlier runs, and close-on-exec keeps the descriptor out of tar
  // and the restarted game. When opening fails, line() does nothing and the update goes on without
  // a log.
  fd_ = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}

Log::~Log() {
  if (fd_ >= 0) ::close(fd_);
}

void Log::line(std::string_view message) {
  if (fd_ < 0) return;
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::max<std::int64_t>(
      0, std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
  // The whole line, such as "1000 installed" with its newline, is built first and handed over in
  // one write.
  std::string text = std::to_string(seconds);
  text += ' ';
  text += message;
  text += '\n';
  [[maybe_unused]] auto written = ::write(fd_, text.data(), text.size());
}

System System::real() {
  System system;
  // Signal 0 delivers nothing; it only tests whether the process exists and may be signalled.
  system.running = [](std::uint32_t pid) {
    // Ended or not ours to signal: the game runs as our own user, so that is not the game.
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
  };
  system.sleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
  system.rename = [](const fs::path& from, const fs::path& to, std::error_code& error) {
    fs::rename(from, to, error);
  };
  return system;
}

// Adds up the requested sleeps instead of reading a clock. With a limit of 300 ms and a check
// every 100 ms, it would look at 0, 100, 200 and 300 ms and then give up; a process that ended
// during the last sleep still counts as exited.
bool wait_for_exit(std::uint32_t pid, const System& system) {
  std::chrono::milliseconds slept{0};
  while (system.running(pid)) {
    if (slept >= wait_at_most) return false;
    system.sleep(check_every);
    slept += check_every;
  }
  return true;
}

namespace {

// With a trailing slash, a path has an empty file name and its parent is the folder itself, so
// "/opt/game/" would give "/opt/game". A lone "/" is kept.
fs::path without_trailing_slashes(const fs::path& path) {
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

// "/opt/game/" gives "/opt", a bare "game" gives ".", and "/" gives nothing because it has no name
// to rename.
std::optional<fs::path> parent_folder(const fs::path& path) {
  const fs::path trimmed = without_trailing_slashes(path);
  if (!trimmed.has_filename()) return std::nullopt;
  const fs::path parent = trimmed.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// Acts only on a program named for this job, such as "talveri-updater-4321" for process 4321, so
// an updater started under another name is left alone.
void remove_own_copy(const Job& job, const fs::path& program) {
  // The game copies the installer out of the application before starting it, under this name.
  if (program.filename() != "talveri-updater-" + std::to_string(job.pid)) return;
  std::error_code ignored;
  fs::remove(program, ignored);
  const fs::path folder = program.parent_path();
  std::error_code error;
  // The log goes only when it is empty and lies in the program's own folder, compared as real
  // folders, not as text. A log with entries stays, and its folder with it.
  if (fs::equivalent(job.log.parent_path(), folder, error) && fs::is_regular_file(job.log, error) &&
      fs::file_size(job.log, error) == 0 && !error) {
    fs::remove(job.log, ignored);
  }
  // Removes only an empty folder.
  fs::remove(folder, ignored);
}

int run(const Job& job, const System& system) {
  Log log(job.log);
  log.line("updating " + job.into.string() + " from " + job.package.string());

  // The game is still running here, so this path neither touches its files nor starts it again.
  if (!wait_for_exit(job.pid, system)) {
    log.line("the game didn't exit, so nothing was changed");
    return 1;
  }

  // This failure stands when the path has no parent folder, and is otherwise replaced by the
  // result of install().
  codec::Status<Reason> installed = codec::fail(std::string("the installed game has no folder"));
  if (const auto parent = parent_folder(job.into)) {
    Job trimmed = job;
    trimmed.into = without_trailing_slashes(job.into);
    // A run that stopped between the two renames left the only copy in the old-version folder.
    const fs::path old = *parent / old_folder_name;
    // This must come before install(), which clears the old-version folder and would delete the
    // only copy. When both folders exist, the old one is a mere leftover and isn't restored.
    if (!exists_no_follow(trimmed.into) && exists_no_follow(old)) {
      std::error_code error;
      system.rename(old, trimmed.into, error);
      if (error) {
        log.line("couldn't install, so the old version stays: can't move " + old.string() +
                 " back: " + message(error));
        return 1;
      }
    }
    installed = install(trimmed, *parent, system, log);
  }

  if (installed) {
    log.line("installed");
    std::error_code ignored;
    // The archive is deleted only after a successful install; a failed one leaves it where it was.
    fs::remove(job.package, ignored);
  } else {
    log.line("couldn't install, so the old version stays: " + installed.error());
  }

  if (auto started = start_game(job)) {
    log.line("started the game");
  } else {
    log.line("couldn't start the game: " + message(started.error()));
  }
  // The exit code tells only whether the install succeeded; a game that couldn't be started is
  // just logged.
  return installed ? 0 : 1;
}

}  // namespace talveri_updater
