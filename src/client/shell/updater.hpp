#pragma once
// Self-update, client side: the background look for a signed release, its download and check,
// and the restart into the installer program.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "codec/result.hpp"
#include "engine/app.hpp"
#include "engine/system.hpp"
#include "updater_core/updater_core.hpp"

namespace client::updater {

namespace fs = std::filesystem;

// The installed game.
struct Target {
  fs::path app;      // what the installer replaces
  fs::path program;  // the running program; the installer starts it again
  bool operator==(const Target&) const = default;
};

// A target, or why this game cannot update itself.
using UpdateTarget = codec::Result<Target, std::string>;

// Start-up's text when the program's own path is unknown.
inline constexpr std::string_view unknown_program = "can't tell where the game is installed";

struct Status {
  struct Off {
    bool operator==(const Off&) const = default;
  };
  struct Checking {
    bool operator==(const Checking&) const = default;
  };
  struct UpToDate {
    bool operator==(const UpToDate&) const = default;
  };
  struct Downloading {
    std::string version;
    std::uint64_t got = 0;
    std::uint64_t total = 0;
    bool operator==(const Downloading&) const = default;
  };
  struct Ready {
    std::string version;
    fs::path file;
    // The listed file, checked again before the installer is started.
    updater_core::Package package;
    bool operator==(const Ready&) const = default;
  };
  struct Failed {
    std::string reason;
    bool operator==(const Failed&) const = default;
  };

  std::variant<Off, Checking, UpToDate, Downloading, Ready, Failed> kind;

  template <class T>
  const T* get() const {
    return std::get_if<T>(&kind);
  }
  // The variant's name with its fields, as the log shows it.
  std::string debug() const;
  bool operator==(const Status&) const = default;
};

// The unbounded channel from the updater thread, shared by both ends. Sending never blocks.
class StatusChannel {
 public:
  void send(Status status);
  // Every waiting status, oldest first.
  std::deque<Status> take();

 private:
  std::mutex mutex_;
  std::deque<Status> queue_;
};

// Time limits of the HTTP requests; tests shorten them.
struct Limits {
  std::chrono::milliseconds connect{5'000};
  std::chrono::milliseconds small_whole{10'000};
  std::chrono::milliseconds package_head{10'000};
  std::chrono::milliseconds package_whole{1'800'000};
  std::size_t small_max = 65'536;
};

using Report = std::function<void(const Status&)>;

// Engine resource.
struct Updater {
  std::shared_ptr<StatusChannel> receiver;  // set only when the updater thread was started
  UpdateTarget target = codec::fail(std::string(unknown_program));
  Status status;
  bool dismissed = false;
  bool restart = false;

  // Decides whether to look for updates and starts the "updater" thread when it does: with the
  // map cache's root folder and the built-in release key.
  static Updater start(std::optional<std::string> updates, UpdateTarget target);
  static Updater start(std::optional<std::string> updates, UpdateTarget target,
                       std::optional<fs::path> cache_root,
                       std::optional<updater_core::ReleaseKey> key = updater_core::release_key(),
                       Limits limits = {});

  // The updater thread's body.
  static void start_looking(std::shared_ptr<StatusChannel> sender, std::string updates,
                            fs::path downloads, updater_core::ReleaseKey key, Limits limits);
};

// One look for an update: reports Checking and every Downloading, returns UpToDate, Ready or
// Failed.
Status check(const std::string& updates, const updater_core::Version& build, std::string_view platform,
             const updater_core::ReleaseKey& key, const fs::path& downloads, const Report& report,
             const Limits& limits = {});

// An HTTP client with a connection, response-head and whole-request time limit.
class HttpClient {
 public:
  HttpClient(std::chrono::milliseconds connect, std::optional<std::chrono::milliseconds> head,
             std::chrono::milliseconds whole);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// The whole body, at most `limit` bytes, or the failure text.
codec::Result<std::string, std::string> fetch_small(HttpClient& client, const std::string& address,
                                                    std::size_t limit = 65'536);

// Whether the file is exactly the listed one.
bool file_is(const fs::path& path, const updater_core::Package& package);

// Streams the package into its ".part" file, checks it and moves it into place.
codec::Status<std::string> download(const std::string& updates, const updater_core::Package& package,
                                    const std::string& version, const fs::path& file, const Report& report,
                                    const Limits& limits = {});

// Takes every waiting status; the latest one wins.
void receive_reports(Updater& updater);

// Engine system, every frame: receive_reports on the resource.
void receive(engine::ResMut<Updater> updater);

// Where the installed game is; platform is "macos" or "linux".
UpdateTarget install_target(const fs::path& program, const fs::path& resources, std::string_view platform);

// On a restart request with a ready update: starts the installer and asks to exit through
// `exit`. The installer logs into the settings folder when there is one.
void restart_with(Updater& updater, const std::function<void()>& exit,
                  const std::optional<fs::path>& settings_folder);

// Engine system, every frame: restart_with the settings folder, exiting with code 0.
void restart(engine::ResMut<Updater> updater, engine::MessageWriter<engine::AppExit> exit);

}  // namespace client::updater
