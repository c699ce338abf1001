/*
 * Sets up logging to stderr and a file, and records a fatal stop before the process ends. start
 * builds the sinks and install gives them to the default logger and to those already registered,
 * while logger creates named ones on demand from the default's sinks. record_panics hooks
 * std::terminate and five fatal signals. The terminate path logs through spdlog; the signal path
 * builds its lines in fixed buffers and writes them straight to stderr and to the descriptor
 * FileSink publishes in g_file_fd. Both share g_recorded, so one stop is recorded once even though
 * terminate ends in SIGABRT.
 */
#include "client/shell/log_file.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ucontext.h>  // macOS refuses <ucontext.h> without _XOPEN_SOURCE
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>

// The build defines CLIENT_HAVE_LIBBACKTRACE where it links GCC's libbacktrace.
#if defined(CLIENT_HAVE_LIBBACKTRACE)
#include <backtrace.h>
#endif
#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define CLIENT_HAVE_EXECINFO 1
#endif

#include "client/shell/keys.hpp"

namespace client::log_file {

namespace {

constexpr std::string_view kTarget = "client::log_file";

// Each text is five characters wide so the columns line up; err and critical both come out as
// ERROR.
std::string_view level_text(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace: return "TRACE";
    case spdlog::level::debug: return "DEBUG";
    case spdlog::level::info: return " INFO";
    case spdlog::level::warn: return " WARN";
    default: return "ERROR";
  }
}

class LevelFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    auto text = level_text(msg.level);
    dest.append(text.data(), text.data() + text.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelFlag>(); }
};

// "2026-12-21T20:55:00.123456Z  WARN client::map_cache: message"; the terminal colours the level.
std::unique_ptr<spdlog::formatter> line_format() {
  auto f = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
  // The flag must be added before set_pattern, which compiles the pattern and looks up custom
  // flags then. The literal Z holds because the formatter is built for UTC.
  f->add_flag<LevelFlag>('*').set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %^%*%$ %n: %v");
  return f;
}

// The open log file, for the fatal-signal record, which may only write(2).
std::atomic<int> g_file_fd{-1};

// Continues after short writes and EINTR, and drops the rest on any other error. It neither
// allocates nor locks, so the signal path can use it too.
void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Whole lines, written straight to the file under the sink's lock; never coloured.
class FileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit FileSink(int fd) : fd_(fd) { g_file_fd.store(fd); }
  ~FileSink() override {
    // compare_exchange overwrites its expected value on a mismatch, hence the copy: fd_ must stay
    // intact for close. The published descriptor is cleared only if it is still this sink's.
    int fd = fd_;
    g_file_fd.compare_exchange_strong(fd, -1);
    ::close(fd_);
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    write_all(fd_, line.data(), line.size());
  }
  void flush_() override {}

 private:
  int fd_;
};

// Makes the lookup and registration in logger one step; otherwise two threads asking for the same
// new name could both register it, and spdlog throws on a duplicate.
std::mutex g_loggers_mutex;

// --- Thread names -----------------------------------------------------------------------------

// The name threads inherit from the program on systems that copy it into new threads.
char g_inherited_name[32] = {};

// Writes the calling thread's name: "main" for the program's first thread, "unnamed" for a
// thread that was never given a name of its own. Safe in a signal handler.
void thread_name(char (&out)[32]) {
  // The zero fill also supplies the terminator for the four-byte copies of "main" below.
  std::memset(out, 0, sizeof out);
#if defined(__linux__)
  if (::syscall(SYS_gettid) == ::getpid()) {
    std::memcpy(out, "main", 4);
    return;
  }
  pthread_getname_np(pthread_self(), out, 16);
  // Linux threads start with the name of the thread that made them.
  if (out[0] == '\0' || std::strcmp(out, g_inherited_name) == 0) std::strcpy(out, "unnamed");
#elif defined(__APPLE__)
  if (pthread_main_np()) {
    std::memcpy(out, "main", 4);
    return;
  }
  pthread_getname_np(pthread_self(), out, sizeof out - 1);
  if (out[0] == '\0') std::strcpy(out, "unnamed");
#else
  std::strcpy(out, "unnamed");
#endif
}

void remember_inherited_name() {
#if defined(__linux__)
  char name[32] = {};
  if (pthread_getname_np(pthread_self(), name, 16) == 0) std::memcpy(g_inherited_name, name, sizeof name);
#endif
}

// --- Backtraces -------------------------------------------------------------------------------

struct Frame {
  std::uintptr_t pc = 0;
  std::string function;
  std::string file;
  int line = 0;
};

#if defined(CLIENT_HAVE_LIBBACKTRACE)
std::string demangle(const char* name) {
  if (name == nullptr) return {};
  int status = 0;
  char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string out = status == 0 && plain != nullptr ? plain : name;
  std::free(plain);
  return out;
}

// The exported symbol that holds `pc`, for code without debug information.
std::string exported_name(std::uintptr_t pc) {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(pc), &info) == 0 || info.dli_sname == nullptr) return {};
  return demangle(info.dli_sname);
}

backtrace_state* g_backtrace_state = nullptr;
void ignore_backtrace_error(void*, const char*, int) {}
#endif

// The calling thread's stack, innermost frame first, with source places where debug
// information gives them.
std::vector<Frame> capture_frames() {
  std::vector<Frame> frames;
#if defined(CLIENT_HAVE_LIBBACKTRACE)
  if (g_backtrace_state == nullptr) {
    g_backtrace_state = backtrace_create_state(nullptr, 1, ignore_backtrace_error, nullptr);
  }
  if (g_backtrace_state != nullptr) {
    backtrace_full(
        g_backtrace_state, 0,
        [](void* data, std::uintptr_t pc, const char* file, int line, const char* function) -> int {
          auto& out = *static_cast<std::vector<Frame>*>(data);
          if (pc == static_cast<std::uintptr_t>(-1)) return 0;
          std::string name = demangle(function);
          if (name.empty()) name = exported_name(pc);
          out.push_back({pc, std::move(name), file != nullptr ? file : "", line});
          return 0;
        },
        ignore_backtrace_error, &frames);
  }
#elif defined(CLIENT_HAVE_EXECINFO)
  void* pcs[128];
  int n = ::backtrace(pcs, 128);
  char** names = ::backtrace_symbols(pcs, n);
  for (int i = 0; i < n; ++i) {
    frames.push_back({reinterpret_cast<std::uintptr_t>(pcs[i]), names != nullptr ? names[i] : "", "", 0});
  }
  // backtrace_symbols puts all its strings in one block, so one free releases them; the frames
  // hold copies by now.
  std::free(names);
#endif
  return frames;
}

std::string hex(std::uintptr_t value) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%zx", static_cast<std::size_t>(value));
  return buf;
}

// Frames of these handlers, and of runtime code without source places (the C++ runtime, the
// unwinder, sanitizer interceptors), lie between the failure and the code that raised it.
bool is_handler_or_runtime_frame(const Frame& f) {
  // Matches this source file by name, so renaming the file means changing the suffix here.
  return f.file.empty() || f.file.ends_with("log_file.cpp");
}

std::string place_of(const Frame& f) {
  if (!f.file.empty()) return f.file + ":" + std::to_string(f.line);
  if (!f.function.empty()) return f.function;
  return hex(f.pc);
}

// The innermost frame that is neither a handler nor runtime code.
std::string panic_place(const std::vector<Frame>& frames) {
  for (const Frame& f : frames) {
    if (!is_handler_or_runtime_frame(f)) return place_of(f);
  }
  return frames.empty() ? std::string("unknown place") : place_of(frames.front());
}

std::string backtrace_text(const std::vector<Frame>& frames) {
  std::string text;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    text += fmt::format("{:>4}: {}", i, f.function.empty() ? hex(f.pc) : f.function);
    if (!f.file.empty()) text += fmt::format("\n             at {}:{}", f.file, f.line);
    if (i + 1 < frames.size()) text += '\n';
  }
  return text;
}

// --- The record -------------------------------------------------------------------------------

std::atomic<bool> g_recorded{false};
std::terminate_handler g_previous_terminate = nullptr;

// Allocates and takes logger locks, so only the terminate path calls it; signals go through
// record_signal.
void record(const std::string& message) {
  char name[32];
  thread_name(name);
  auto frames = capture_frames();
  auto& log = logger(kTarget);
  log.error("the game stopped on a bug (panic) in thread {} at {}: {}", name, panic_place(frames), message);
  log.error("backtrace:\n{}", backtrace_text(frames));
  log.flush();
}

void on_terminate() {
  if (!g_recorded.exchange(true)) {
    std::string message = "(no message)";
    try {
      // Rethrowing is how the message of the exception in flight is reached. Without one, or with
      // a type not derived from std::exception, the default message stays.
      if (auto current = std::current_exception()) std::rethrow_exception(current);
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
    }
    // An exception must not escape a terminate handler, so a failure while recording is swallowed
    // and the process still ends.
    try {
      record(message);
    } catch (...) {
    }
  }
  // The previous handler normally aborts; the abort below covers one that returns or is absent.
  // The SIGABRT then reaches on_signal, which finds g_recorded set and adds no second record.
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

// --- Fatal signals, recorded with write(2) only -----------------------------------------------

constexpr std::array<int, 5> kSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Entry i holds the action that kSignals[i] had before installation, for on_signal to restore.
struct sigaction g_previous_actions[kSignals.size()];

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

// A fixed buffer for building one line without allocating.
struct LineBuf {
  // Text beyond 512 bytes is cut off, and the buffer is not null-terminated: use size.
  char data[512];
  std::size_t size = 0;
  void add(const char* text) {
    while (*text != '\0' && size < sizeof data) data[size++] = *text++;
  }
  // Digits come out lowest first, are padded with zeros to the width and then copied in reverse: 7
  // with width 2 collects '7', '0' and gives "07". The 24 places hold any 64-bit value in base 10
  // or 16.
  void number(std::uint64_t value, int width, int base = 10) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[value % static_cast<unsigned>(base)];
      value /= static_cast<unsigned>(base);
    } while (value > 0 && n < 24);
    while (n < width && n < 24) digits[n++] = '0';
    while (n > 0 && size < sizeof data) data[size++] = digits[--n];
  }
};

// The time stamp and level of a line, as the line format writes them.
void line_start(LineBuf& line) {
  // Only clock_gettime and arithmetic are used, since gmtime and strftime are not on the POSIX
  // list of functions allowed in signal handlers.
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::int64_t secs = now.tv_sec;
  std::int64_t days = secs / 86400;
  std::int64_t rest = secs % 86400;
  // Civil date from days since 1970-01-01.
  std::int64_t z = days + 719468;
  // Days are counted in 400-year eras of 146097 days, with years that begin on 1 March so the leap
  // day falls last. For 1970-01-01 days is 0 and z 719468, giving era 4 and doe 135080.
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Continuing that example, yoe is 369 and doy 306, so mp is 10, the tenth month after March: day
  // 1, month 1. January and February belong to the next civil year, hence 369 + 1600 + 1 = 1970.
  std::int64_t mp = (5 * doy + 2) / 153;
  std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  line.number(static_cast<std::uint64_t>(year), 4);
  line.add("-");
  line.number(static_cast<std::uint64_t>(month), 2);
  line.add("-");
  line.number(static_cast<std::uint64_t>(day), 2);
  line.add("T");
  line.number(static_cast<std::uint64_t>(rest / 3600), 2);
  line.add(":");
  line.number(static_cast<std::uint64_t>(rest / 60 % 60), 2);
  line.add(":");
  line.number(static_cast<std::uint64_t>(rest % 60), 2);
  line.add(".");
  // Nanoseconds become six digits of microseconds: 5000000 gives 5000, written as 005000.
  line.number(static_cast<std::uint64_t>(now.tv_nsec / 1000), 6);
  // Level and target are spelled out here and must follow level_text and kTarget if those change.
  line.add("Z ERROR client::log_file: ");
}

// The instruction at which the signal arose, from the handler's machine context; 0 if unknown.
std::uintptr_t signal_pc(void* context) {
  if (context == nullptr) return 0;
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__linux__) && defined(__x86_64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__linux__) && defined(__aarch64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#elif defined(__APPLE__) && defined(__x86_64__)
  // On macOS uc_mcontext is a pointer, unlike on Linux.
  return static_cast<std::uintptr_t>(uc->uc_mcontext->__ss.__rip);
#elif defined(__APPLE__) && defined(__aarch64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext->__ss.__pc);
#else
  (void)uc;
  return 0;
#endif
}

void record_signal(int sig, void* context) {
  void* pcs[64];
  int n = 0;
#if defined(CLIENT_HAVE_EXECINFO)
  n = ::backtrace(pcs, 64);
#endif
  char name[32];
  thread_name(name);
  LineBuf first;
  line_start(first);
  first.add("the game stopped on a bug (panic) in thread ");
  first.add(name);
  first.add(" at ");
  if (std::uintptr_t pc = signal_pc(context)) {
    first.add("0x");
    first.number(pc, 1, 16);
  } else {
    first.add("unknown place");
  }
  first.add(": fatal signal ");
  first.add(signal_name(sig));
  first.add("\n");
  LineBuf second;
  line_start(second);
  second.add("backtrace:\n");

  // The descriptor is -1 while no file sink is open; stderr gets the record regardless.
  const int fds[] = {g_file_fd.load(), STDERR_FILENO};
  for (int fd : fds) {
    if (fd < 0) continue;
    write_all(fd, first.data, first.size);
    write_all(fd, second.data, second.size);
#if defined(CLIENT_HAVE_EXECINFO)
    ::backtrace_symbols_fd(pcs, n, fd);
#endif
  }
}

void on_signal(int sig, siginfo_t* info, void* context) {
  // The calls below may change errno, which the interrupted code or a chained handler could still
  // read.
  int saved_errno = errno;
  if (!g_recorded.exchange(true)) record_signal(sig, context);
  std::size_t i = 0;
  while (i < kSignals.size() && kSignals[i] != sig) ++i;
  if (i == kSignals.size()) return;
  // The previous action goes back before it is chained to, so a repeat of the signal no longer
  // comes here.
  struct sigaction previous = g_previous_actions[i];
  ::sigaction(sig, &previous, nullptr);
  errno = saved_errno;
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    if (previous.sa_sigaction != nullptr) previous.sa_sigaction(sig, info, context);
  } else if (previous.sa_handler == SIG_DFL) {
    ::raise(sig);  // delivered with the default action once this handler returns
  } else if (previous.sa_handler != SIG_IGN) {
    previous.sa_handler(sig);
  }
}

void install_signal_handlers() {
  // Room to run on after a stack overflow, unless the thread already has an alternate stack.
  static char alternate[64 * 1024];
  stack_t current{};
  // An alternate stack belongs to one thread, so this covers only the calling one.
  if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    stack_t ss{};
    ss.ss_sp = alternate;
    ss.ss_size = sizeof alternate;
    ::sigaltstack(&ss, nullptr);
  }
#if defined(CLIENT_HAVE_EXECINFO)
  // The first backtrace loads the unwinder; do that now rather than inside a handler.
  void* warm[4];
  ::backtrace(warm, 4);
#endif
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_sigaction = on_signal;
    // SA_SIGINFO supplies the context that signal_pc reads; SA_ONSTACK makes the handler run on
    // the alternate stack, without which a stack overflow would leave it no room.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(kSignals[i], &action, &g_previous_actions[i]);
  }
}

}  // namespace

SinkPtr layer() {
  auto folder = keys::settings_folder();
  if (!folder) return nullptr;
  std::error_code ec;
  if (!folder->empty()) {
    std::filesystem::create_directories(*folder, ec);
    if (ec) return nullptr;
  }
  const auto file = *folder / "client.log";
  // Has to come before the open, whose O_TRUNC would empty the last run's log. The error is
  // ignored, as on a first run there is nothing to rename.
  std::filesystem::rename(file, *folder / "client.previous.log", ec);
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  auto sink = std::make_shared<FileSink>(fd);
  sink->set_formatter(line_format());
  return sink;
}

void start() {
  auto terminal = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
  terminal->set_formatter(line_format());
  std::vector<SinkPtr> sinks{terminal};
  if (auto file = layer()) sinks.push_back(std::move(file));
  install(std::move(sinks));
}

void install(std::vector<SinkPtr> sinks) {
  std::lock_guard lock(g_loggers_mutex);
  auto main_logger = std::make_shared<spdlog::logger>("client", sinks.begin(), sinks.end());
  main_logger->set_level(spdlog::level::info);
  spdlog::set_default_logger(main_logger);
  // Loggers already handed out are changed in place, so references from logger stay valid and gain
  // the new sinks.
  spdlog::apply_all([&sinks](const std::shared_ptr<spdlog::logger>& l) {
    l->sinks() = sinks;
    l->set_level(spdlog::level::info);
  });
}

spdlog::logger& logger(std::string_view target) {
  std::lock_guard lock(g_loggers_mutex);
  std::string name(target);
  // The registry keeps its own shared_ptr to the logger, so the returned reference outlives the
  // local one.
  if (auto found = spdlog::get(name)) return *found;
  const auto& sinks = spdlog::default_logger_raw()->sinks();
  auto made = std::make_shared<spdlog::logger>(name, sinks.begin(), sinks.end());
  made->set_level(spdlog::level::info);
  spdlog::register_logger(made);
  return *made;
}

// Call it once: a second call would save on_terminate and on_signal as their own predecessors, and
// chaining would loop. On Linux the calling thread's name is the one thread_name later reports as
// "unnamed" in other threads.
void record_panics() {
  remember_inherited_name();
#if defined(CLIENT_HAVE_LIBBACKTRACE)
  if (g_backtrace_state == nullptr) {
    g_backtrace_state = backtrace_create_state(nullptr, 1, ignore_backtrace_error, nullptr);
  }
#endif
  g_previous_terminate = std::set_terminate(on_terminate);
  install_signal_handlers();
}

}  // namespace client::log_file
