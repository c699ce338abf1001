/*
 * Finds, downloads and hands over a new release of the game. Updater::start runs check on a
 * detached thread, which fetches the signed manifest, picks a package and downloads it unless a
 * good copy is already there. The thread reports through a mutex-guarded StatusChannel, and
 * receive moves those reports into the Updater resource on the engine side. Once the status is
 * Ready and a restart is asked for, restart_with checks the package again, starts a copy of the
 * helper program and asks the game to quit.
 */
#include "client/shell/updater.hpp"

#include "client/shell/keys.hpp"
#include "client/shell/log_file.hpp"
#include "client/shell/map_cache.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <spdlog/logger.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program; posix_spawn gets it so that the helper inherits
// the game's environment.
extern char** environ;

namespace client::updater {

// Called on the updater thread while the engine side calls take, hence the lock in both.
void StatusChannel::send(Status status) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(status));
}

std::deque<Status> StatusChannel::take() {
  std::lock_guard lock(mutex_);
  // Swaps in an empty queue, so the lock is held only briefly and each status is handed out once,
  // in the order it was sent.
  return std::exchange(queue_, {});
}

namespace {

// The buffer size for reading files, and the size asked of libcurl for received data.
constexpr std::size_t piece_size = 65'536;
// Bytes between two progress reports, equal to four full pieces: 4 x 65,536 = 262,144.
constexpr std::uint64_t report_every = 262'144;
constexpr std::string_view game_title = "Brymoral";

spdlog::logger& logger() { return log_file::logger("client::updater"); }

std::string system_error(int error) { return std::error_code(error, std::generic_category()).message(); }

void init_curl() {
  static std::once_flag once;
  // The global set-up must happen once per process; call_once makes repeated calls and calls from
  // several threads harmless.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Names the calling thread as debuggers and process listings show it.
void name_this_thread(const char* name) {
#if defined(__APPLE__)
  // macOS can name only the calling thread, so its call takes no thread argument.
  pthread_setname_np(name);
#else
  // Linux refuses names over 15 characters, so keep them short.
  pthread_setname_np(pthread_self(), name);
#endif
}

// Takes an advisory lock that another client writing the same file would hold.
bool lock_exclusively(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

// A closed file descriptor on scope exit.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  ~Fd() { reset(); }
  // A copy would close the same descriptor twice.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  void reset() {
    if (fd >= 0) ::close(fd);
    // Marks it closed, so a second reset or the destructor can't close a number the system has
    // since given to another file.
    fd = -1;
  }
};

// One write may take only part of the data, so it loops over the rest and repeats a call
// interrupted by a signal. Callers read errno straight after a false.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads the file in pieces into a fresh check; a failure text unless it is the listed file.
codec::Status<std::string> verify_file(const fs::path& path, const updater_core::Package& package) {
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return codec::fail("can't read " + path.string() + ": " + system_error(errno));
  updater_core::Download check;
  std::vector<unsigned char> buffer(piece_size);
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return codec::fail("can't read " + path.string() + ": " + system_error(errno));
    if (n == 0) break;
    check.add(std::span(buffer.data(), static_cast<std::size_t>(n)));
    // More bytes than listed already rule the file out, so the rest of a huge file isn't read.
    if (check.got() > package.size) break;
  }
  // Also reached by a file that is too short or too long; the verdict is left to finish, the same
  // call that download uses.
  if (auto done = std::move(check).finish(package); !done) return codec::fail(done.error().text());
  return codec::Ok{};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// HTTP

struct HttpClient::Impl {
  CURL* curl = nullptr;
  // The longest wait for the response head, enforced by on_progress. Without it only the connect
  // and whole-request limits apply.
  std::optional<std::chrono::milliseconds> head;
};

namespace {

// How one request ended badly.
struct HttpFailure {
  // Request is a failure before the final head arrived and Body one after it; both get a prefix
  // from the caller. Own is a callback's complete text, used without one.
  enum class Phase { Request, Body, Own } phase;
  std::string text;
};

// One GET request's state, shared with libcurl's callbacks.
struct Transfer {
  CURL* curl = nullptr;
  // Runs once the head of a successful answer is complete, before its body.
  std::function<bool(Transfer&)> on_head;  // false stops the request
  std::function<bool(Transfer&, std::string_view)> on_body;
  std::optional<std::chrono::steady_clock::time_point> head_deadline;
  std::chrono::milliseconds head_limit{0};
  // Ends the head deadline and tells a Request failure from a Body failure.
  bool head_done = false;
  // Lets get name the time limit; libcurl itself would just report a transfer stopped by a
  // callback.
  bool head_timed_out = false;
  std::optional<std::string> own_failure;  // the request's failure text, as it stands
};

// libcurl calls this for each header line, with no terminating zero, and a blank line ends a head.
// After a redirect there are two heads: the blank line of the 302 is passed over and that of the
// 200 sets head_done.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line != "\r\n" && line != "\n") return size * count;
  long code = 0;
  curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &code);
  // Informational answers and redirects are followed by the real head.
  if (code < 200 || (code >= 300 && code < 400)) return size * count;
  if (code >= 400) return size * count;  // libcurl fails the request itself
  transfer.head_done = true;
  // Returning a count other than the one received makes libcurl stop the request.
  if (transfer.on_head && !transfer.on_head(transfer)) return 0;
  return size * count;
}

// Hands each piece on as it arrives; as in on_header, returning 0 for a refused piece ends the
// request.
std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (transfer.on_body && !transfer.on_body(transfer, std::string_view(data, size * count))) return 0;
  return size * count;
}

// libcurl calls this about once a second even when nothing arrives, so a silent server is noticed,
// if up to about a second late. A non-zero result stops the request.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (!transfer.head_done && transfer.head_deadline && std::chrono::steady_clock::now() >= *transfer.head_deadline) {
    transfer.head_timed_out = true;
    return 1;
  }
  return 0;
}

// Runs one blocking request on the client's handle and turns the outcome into a phase and a text.
// Every option that refers to this call is set anew, since fetch_small uses the same handle for
// several addresses.
codec::Status<HttpFailure> get(HttpClient::Impl& client, const std::string& address, Transfer& transfer) {
  CURL* curl = client.curl;
  transfer.curl = curl;
  char error_buffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  if (client.head) {
    transfer.head_limit = *client.head;
    // The clock starts here, so connecting and redirects count against the head limit too.
    transfer.head_deadline = std::chrono::steady_clock::now() + *client.head;
    // The progress callback is off by default and would never run without this.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  }
  const CURLcode code = curl_easy_perform(curl);
  // The buffer is local to this call, so the handle must not keep pointing at it.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);

  const auto phase = transfer.head_done ? HttpFailure::Phase::Body : HttpFailure::Phase::Request;
  // Asked before `code`: a callback that stops the request also makes libcurl report an error, and
  // that general text would hide the real reason.
  if (transfer.own_failure) return codec::fail(HttpFailure{HttpFailure::Phase::Own, *transfer.own_failure});
  if (transfer.head_timed_out) {
    return codec::fail(HttpFailure{phase, "no response within " + std::to_string(transfer.head_limit.count()) + " ms"});
  }
  if (code != CURLE_OK) {
    std::string text = curl_easy_strerror(code);
    if (error_buffer[0] != '\0') text += std::string(": ") + error_buffer;
    return codec::fail(HttpFailure{phase, text});
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // Catches what libcurl lets through as a success, such as a 3xx answer that names no new
  // address.
  if (status < 200 || status >= 300) {
    return codec::fail(HttpFailure{HttpFailure::Phase::Request, "HTTP status " + std::to_string(status)});
  }
  return codec::Ok{};
}

}  // namespace

HttpClient::HttpClient(std::chrono::milliseconds connect, std::optional<std::chrono::milliseconds> head,
                       std::chrono::milliseconds whole)
    : impl_(std::make_unique<Impl>()) {
  init_curl();
  CURL* curl = curl_easy_init();
  impl_->curl = curl;
  impl_->head = head;
  // The null handle is kept; fetch_small and download look for it before they start a request.
  if (!curl) return;
  // Keeps libcurl's time limits from using signals, which don't suit a process with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect.count()));
  // Covers the request from start to end, body included, so a slow but steady download can run
  // into it.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(whole.count()));
  // Only web addresses, redirects included; bytes are taken as served, never decompressed.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  // Makes a status of 400 or more an error, so the server's error page never reaches on_body as if
  // it were the file.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(piece_size));
}

HttpClient::~HttpClient() {
  if (impl_->curl) curl_easy_cleanup(impl_->curl);
}

codec::Result<std::string, std::string> fetch_small(HttpClient& client, const std::string& address,
                                                    std::size_t limit) {
  if (!client.impl().curl) return codec::fail("can't fetch " + address + ": the HTTP client didn't start");
  std::string body;
  Transfer transfer;
  transfer.on_body = [&](Transfer& t, std::string_view bytes) {
    // Tested before appending, so `body` never grows past the limit; exactly `limit` bytes are
    // still accepted.
    if (body.size() + bytes.size() > limit) {
      t.own_failure = "can't read " + address + ": the file is over " + std::to_string(limit) + " bytes";
      return false;
    }
    body.append(bytes);
    return true;
  };
  auto done = get(client.impl(), address, transfer);
  if (!done) {
    const auto& failure = done.error();
    switch (failure.phase) {
      // The text already names the address.
      case HttpFailure::Phase::Own: return codec::fail(failure.text);
      case HttpFailure::Phase::Body: return codec::fail("can't read " + address + ": " + failure.text);
      case HttpFailure::Phase::Request: return codec::fail("can't fetch " + address + ": " + failure.text);
    }
  }
  return body;
}

// ---------------------------------------------------------------------------------------------
// Checking and downloading

std::string Status::debug() const {
  // One overload for each kind of status, so a kind added without one stops std::visit from
  // compiling.
  struct Debug {
    std::string operator()(const Off&) const { return "Off"; }
    std::string operator()(const Checking&) const { return "Checking"; }
    std::string operator()(const UpToDate&) const { return "UpToDate"; }
    std::string operator()(const Downloading& d) const {
      return "Downloading { version: " + updater_core::debug_quoted(d.version) + ", got: " + std::to_string(d.got) +
             ", total: " + std::to_string(d.total) + " }";
    }
    std::string operator()(const Ready& r) const {
      return "Ready { version: " + updater_core::debug_quoted(r.version) +
             ", file: " + updater_core::debug_quoted(r.file.string()) + " }";
    }
    std::string operator()(const Failed& f) const { return "Failed(" + updater_core::debug_quoted(f.reason) + ")"; }
  };
  return std::visit(Debug{}, kind);
}

// A missing or unreadable file counts the same as a wrong one: false, without the reason.
bool file_is(const fs::path& path, const updater_core::Package& package) {
  return verify_file(path, package).has_value();
}

// Streams the package into a locked ".part" file, checking the bytes on the way, and gives it its
// final name only when finish accepts it. A file under the final name is therefore never a
// half-done download.
codec::Status<std::string> download(const std::string& updates, const updater_core::Package& package,
                                    const std::string& version, const fs::path& file, const Report& report,
                                    const Limits& limits) {
  const std::string address = updates + package.file;
  // Added to the full name, so "a.zip" becomes "a.zip.part". Being in the same folder lets the
  // rename replace the target in one step.
  const fs::path partial = fs::path(file) += ".part";
  HttpClient client(limits.connect, limits.package_head, limits.package_whole);
  if (!client.impl().curl) return codec::fail("can't fetch " + address + ": the HTTP client didn't start");

  // Holds the lock as well as the file: closing it on return releases the lock, after the rename
  // or the clean-up.
  Fd out;
  bool owns_partial = false;  // only a partial file of our own is removed
  updater_core::Download check;
  std::uint64_t reported = 0;
  const auto cant_write = [&](int error) { return "can't write " + partial.string() + ": " + system_error(error); };

  Transfer transfer;
  // The file is opened only once a good answer has begun, so a refused request leaves nothing on
  // disk.
  transfer.on_head = [&](Transfer& t) {
    // Never truncated before the lock is held: another client may be writing it.
    out.fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (out.fd < 0) {
      t.own_failure = cant_write(errno);
      return false;
    }
    // Doesn't wait: if another client holds the lock, this download fails at once.
    if (!lock_exclusively(out.fd)) {
      // errno is read before reset, whose close could change it.
      t.own_failure = cant_write(errno);
      out.reset();
      return false;
    }
    // From here on give_up may delete the file; before this it could be another client's.
    owns_partial = true;
    // Drops what an interrupted download left; each download starts from the first byte.
    if (::ftruncate(out.fd, 0) != 0) {
      t.own_failure = cant_write(errno);
      return false;
    }
    report(Status{Status::Downloading{version, 0, package.size}});
    return true;
  };
  transfer.on_body = [&](Transfer& t, std::string_view bytes) {
    // Refuses the piece before it is counted or written, so no more than the listed size reaches
    // the disk.
    if (check.got() + bytes.size() > package.size) {
      t.own_failure = "the download is bigger than the release says";
      return false;
    }
    check.add(bytes);
    if (!write_all(out.fd, bytes.data(), bytes.size())) {
      t.own_failure = cant_write(errno);
      return false;
    }
    // With full pieces of 65,536 bytes the first report comes after the fourth, at 262,144.
    // Comparing with the last reported count works for pieces of other sizes too.
    if (check.got() - reported >= report_every) {
      reported = check.got();
      report(Status{Status::Downloading{version, reported, package.size}});
    }
    return true;
  };

  // Runs while `out` is still open, so the partial file is deleted under the lock.
  const auto give_up = [&](std::string text) -> codec::Status<std::string> {
    if (owns_partial) {
      std::error_code ignored;
      fs::remove(partial, ignored);
    }
    return codec::fail(std::move(text));
  };

  auto done = get(client.impl(), address, transfer);
  if (!done) {
    const auto& failure = done.error();
    switch (failure.phase) {
      case HttpFailure::Phase::Own: return give_up(failure.text);
      case HttpFailure::Phase::Body: return give_up("the download stopped: " + failure.text);
      case HttpFailure::Phase::Request: return give_up("can't fetch " + address + ": " + failure.text);
    }
  }
  // The steps below need the descriptor that on_head opens.
  if (out.fd < 0) return give_up("can't fetch " + address + ": no response");

  // The last stretch is usually shorter than a reporting step, so the final count is sent
  // separately.
  report(Status{Status::Downloading{version, check.got(), package.size}});
  // The contents go to disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (::fsync(out.fd) != 0) return give_up(cant_write(errno));
  // This is also where a download that ended too early is turned down.
  if (auto verified = std::move(check).finish(package); !verified) return give_up(verified.error().text());

  // Renamed while the lock is still held, so nobody swaps the file in between.
  std::error_code error;
  fs::rename(partial, file, error);
  if (error) return codec::fail("can't keep the download: " + error.message());
  return codec::Ok{};
}

// Goes from the manifest to a verified package file and stops at the first failure. Progress goes
// through `report`, but the outcome is only returned; start_looking sends it on.
Status check(const std::string& updates, const updater_core::Version& build, std::string_view platform,
             const updater_core::ReleaseKey& key, const fs::path& downloads, const Report& report,
             const Limits& limits) {
  const auto failed = [](std::string text) { return Status{Status::Failed{std::move(text)}}; };
  report(Status{Status::Checking{}});

  HttpClient small(limits.connect, std::nullopt, limits.small_whole);
  // The name is added without a separator, so `updates` has to end in "/".
  auto manifest_bytes = fetch_small(small, updates + "manifest.ron", limits.small_max);
  if (!manifest_bytes) return failed(manifest_bytes.error());
  auto signature = fetch_small(small, updates + "manifest.ron.sig", limits.small_max);
  if (!signature) return failed(signature.error());
  // Only text reads as a signature.
  for (std::size_t i = 0; i < signature->size(); ++i) {
    const auto b = static_cast<unsigned char>((*signature)[i]);
    if (b >= 0x80) {
      // The lead byte gives the character's length: 0xC3 means 2 bytes, 0xE2 means 3. A stray
      // continuation byte such as 0x80 gives 0 and is refused, as is a character cut off by the
      // end.
      std::size_t length = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
      bool valid = length > 0 && i + length <= signature->size();
      for (std::size_t k = 1; valid && k < length; ++k) {
        valid = (static_cast<unsigned char>((*signature)[i + k]) & 0xC0) == 0x80;
      }
      if (!valid) return failed("the signature isn't text");
      // Together with the loop's own step this moves past the whole character.
      i += length - 1;
    }
  }

  // The manifest is read together with its signature and the key, before a version or file name
  // from it is used.
  auto manifest = updater_core::read_manifest(*manifest_bytes, *signature, key);
  if (!manifest) return failed(manifest.error().text());
  auto chosen = updater_core::update_for(*manifest, build, platform);
  if (!chosen) return failed(chosen.error().text());
  // Success with a null package means there is nothing to install for this build and platform.
  if (*chosen == nullptr) return Status{Status::UpToDate{}};
  const updater_core::Package package = **chosen;

  std::error_code error;
  // A folder that already exists isn't an error.
  fs::create_directories(downloads, error);
  if (error) return failed("can't make " + downloads.string() + ": " + error.message());

  const fs::path file = downloads / package.file;
  const Status ready{Status::Ready{manifest->version, file, package}};
  // A package downloaded in an earlier session is used again, but only after its contents are
  // checked.
  if (file_is(file, package)) return ready;
  if (auto fetched = download(updates, package, manifest->version, file, report, limits); !fetched) {
    return failed(fetched.error());
  }
  return ready;
}

// ---------------------------------------------------------------------------------------------
// The updater thread and the engine side

Updater Updater::start(std::optional<std::string> updates, UpdateTarget target) {
  return start(std::move(updates), std::move(target), map_cache::cache_root(), updater_core::release_key());
}

Updater Updater::start(std::optional<std::string> updates, UpdateTarget target,
                       std::optional<fs::path> cache_root, std::optional<updater_core::ReleaseKey> key,
                       Limits limits) {
  Updater updater;
  updater.target = std::move(target);
  // Without an address the status is left as a new Updater has it, and no thread starts.
  if (!updates) return updater;
  if (!key) {
    logger().info("no release key built in (release-key.pub is empty), so no updates");
    return updater;
  }
  if (!cache_root) {
    updater.status = Status{Status::Failed{"no cache folder for downloads"}};
    return updater;
  }
  // Done before the thread exists, so the global set-up doesn't run beside it.
  init_curl();
  // Shared, because the detached thread may outlive the Updater; the last owner frees the channel.
  auto channel = std::make_shared<StatusChannel>();
  // Creating a thread throws when the system has none to give, which becomes a Failed status
  // instead of ending the game.
  try {
    // The thread owns copies of what it uses and its own share of the channel.
    std::thread thread(&Updater::start_looking, channel, *updates, *cache_root / "updates", *key, limits);
    // Nobody waits for the thread, so quitting in the middle of a download just ends it. The
    // partial file left behind is emptied by the next download.
    thread.detach();
  } catch (const std::system_error& e) {
    updater.status = Status{Status::Failed{"couldn't start the updater: " + e.code().message()}};
    return updater;
  }
  // Set only once the thread runs, so an Updater without a receiver has no reports to expect.
  updater.receiver = std::move(channel);
  updater.status = Status{Status::Checking{}};
  return updater;
}

// Takes its arguments by value, since the caller's variables may be gone while the thread still
// runs.
void Updater::start_looking(std::shared_ptr<StatusChannel> sender, std::string updates, fs::path downloads,
                            updater_core::ReleaseKey key, Limits limits) {
  name_this_thread("updater");
  const auto version = updater_core::Version::this_build();
  Status final = check(updates, version, updater_core::platform_key, key, downloads,
                       [&](const Status& status) { sender->send(status); }, limits);
  if (const auto* failed = final.get<Status::Failed>()) {
    logger().warn("couldn't update: {}", failed->reason);
  } else {
    logger().info("updater: {}", final.debug());
  }
  // Sent last, after logging, because the move empties `final`.
  sender->send(std::move(final));
}

void receive_reports(Updater& updater) {
  if (!updater.receiver) return;
  // Applied in order, so after several reports in one frame the newest one stands.
  for (auto& status : updater.receiver->take()) updater.status = std::move(status);
}

void receive(engine::ResMut<Updater> updater) {
  // Only a frame with news marks the resource changed.
  if (updater->receiver) receive_reports(updater.get());
}

UpdateTarget install_target(const fs::path& program, const fs::path& resources, std::string_view platform) {
  std::error_code error;
  // The presence of this file in the resources folder is what marks an installed game.
  if (!fs::is_regular_file(resources / "client.ron", error)) {
    return codec::fail(std::string("only an installed game updates itself"));
  }
  const fs::path folder = program.parent_path();
  if (folder.empty() || !program.has_filename()) return codec::fail(std::string("the game's program has no folder"));
  if (platform == "macos") {
    // For X.app/Contents/MacOS/game, `folder` is MacOS, `contents` is Contents and `candidate` is
    // X.app.
    const fs::path contents = folder.parent_path();
    const fs::path candidate = contents.parent_path();
    // The parent of "/" is "/" itself, so comparing neighbours catches a program too close to the
    // root: for "/game" both `folder` and `contents` are "/".
    const bool has_ancestor = !contents.empty() && contents != folder && !candidate.empty() &&
                              candidate != contents && candidate.has_filename();
    if (!has_ancestor || candidate.extension() != ".app") {
      return codec::fail(std::string("the game isn't inside an app"));
    }
    // macOS may run a newly downloaded app from a temporary read-only place; replacing it there
    // wouldn't change the player's own copy.
    if (candidate.string().find("/AppTranslocation/") != std::string::npos) {
      return codec::fail("Move " + std::string(game_title) + " to your Applications folder, then it can update itself.");
    }
    return Target{candidate, program};
  }
  // On other platforms the folder holding the program is the thing to replace.
  return Target{folder, program};
}

namespace {

// A new folder only this user can enter, in the system's temporary folder.
codec::Result<fs::path, int> private_temp_folder() {
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / "talveri-updater-XXXXXX").string();
  // mkdtemp writes the chosen name over the X characters, so it needs a buffer it may change, and
  // creates the folder with access for its owner only.
  if (::mkdtemp(pattern.data()) == nullptr) return codec::fail(errno);
  return fs::path(pattern);
}

// Copies contents and permission bits into a file that must not exist yet.
codec::Status<int> copy_program(const fs::path& from, const fs::path& to) {
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) return codec::fail(errno);
  struct stat info {};
  if (::fstat(in.fd, &info) != 0) return codec::fail(errno);
  // O_EXCL and O_NOFOLLOW refuse a file or link already under that name. The mode here holds only
  // while copying.
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
  if (out.fd < 0) return codec::fail(errno);
  std::vector<char> buffer(piece_size);
  for (;;) {
    const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return codec::fail(errno);
    if (n == 0) break;
    if (!write_all(out.fd, buffer.data(), static_cast<std::size_t>(n))) return codec::fail(errno);
  }
  // Set at the end and on the descriptor, so the umask doesn't cut the bits down. Returning then
  // closes the copy, which matters because Linux won't run a program that is still open for
  // writing.
  if (::fchmod(out.fd, info.st_mode & 07777) != 0) return codec::fail(errno);
  return codec::Ok{};
}

}  // namespace

void restart_with(Updater& updater, const std::function<void()>& exit,
                  const std::optional<fs::path>& settings_folder) {
  if (!updater.restart) return;
  // Cleared before anything can fail, so one request gives one attempt and not one per frame.
  updater.restart = false;
  const auto* ready = updater.status.get<Status::Ready>();
  if (!ready) return;

  const auto fail = [&](const std::string& text) {
    logger().warn("couldn't start the update: {}", text);
    // This overwrites the status that `ready` points into, so every caller returns straight away.
    updater.status = Status{Status::Failed{text}};
  };
  if (!updater.target) return fail(updater.target.error());
  const Target& target = *updater.target;
  const fs::path folder = target.program.parent_path();
  if (folder.empty()) return fail("the game's program has no folder");

  // The package may have changed since it was checked.
  if (auto same = verify_file(ready->file, ready->package); !same) return fail(same.error());

  // The helper is expected beside the game's own program.
  const fs::path installer = folder / updater_core::helper_file_name();
  // The helper runs from a copy outside the game's folder, so it isn't running from among the
  // files being replaced.
  auto private_folder = private_temp_folder();
  if (!private_folder) return fail("can't copy " + installer.string() + ": " + system_error(private_folder.error()));
  // Names the copy and tells the helper which process to wait for.
  const std::string pid = std::to_string(::getpid());
  const fs::path copy = *private_folder / ("talveri-updater-" + pid);
  if (auto copied = copy_program(installer, copy); !copied) {
    std::error_code ignored;
    fs::remove_all(*private_folder, ignored);
    return fail("can't copy " + installer.string() + ": " + system_error(copied.error()));
  }
  // Without a settings folder the log goes beside the copied helper.
  const fs::path log = settings_folder ? *settings_folder / "updater.log" : *private_folder / "talveri-updater.log";

  std::vector<std::string> args = {copy.string(),        "--wait",  pid,
                                   "--package",          ready->file.string(),
                                   "--into",             target.app.string(),
                                   "--start",            target.program.string(),
                                   "--log",              log.string()};
  // posix_spawn wants an array of pointers ending in null. They point into `args`, which must not
  // change until the call is done.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  // The error number is the return value, not errno.
  if (const int error = ::posix_spawn(&child, copy.c_str(), nullptr, nullptr, argv.data(), environ); error != 0) {
    return fail("can't start the updater: " + system_error(error));
  }
  logger().info("updater: the helper is installing the update; quitting");
  // Reached only when the helper has started; after any failure the game keeps running.
  exit();
}

void restart(engine::ResMut<Updater> updater, engine::MessageWriter<engine::AppExit> exit) {
  // restart_with tests this too, but stopping here saves looking up the settings folder in each
  // frame without a request.
  if (!updater->restart) return;
  restart_with(updater.get(), [&] { exit.write(engine::AppExit{0}); }, keys::settings_folder());
}

}  // namespace client::updater
