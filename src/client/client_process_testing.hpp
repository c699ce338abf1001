#pragma once
// The real client program as a child process, for the benchmarks that measure it: started with
// this process's environment less its own TALVERI_ and SDL_AUDIODRIVER settings, plus the given
// ones and SDL's silent sound driver, its output thrown away; ended and waited for on drop.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace client::testing {

class ClientProcess {
 public:
  ClientProcess() = default;
  // `words` are the program's path and its arguments; `settings` are "NAME=value" entries.
  ClientProcess(std::vector<std::string> words, std::vector<std::string> settings) {
    for (char** e = environ; *e; ++e) {
      const std::string_view entry = *e;
      if (entry.starts_with("TALVERI_") || entry.starts_with("SDL_AUDIODRIVER=")) continue;
      settings.emplace_back(entry);
    }
    settings.emplace_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> argv, envp;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (auto& e : settings) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ClientProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ClientProcess(const ClientProcess&) = delete;
  ClientProcess& operator=(const ClientProcess&) = delete;
  ClientProcess& operator=(ClientProcess&& other) noexcept {
    std::swap(pid_, other.pid_);
    return *this;
  }

  bool started() const { return pid_ > 0; }
  bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

}  // namespace client::testing
