/*
 * Routes the process's log lines into memory and changes environment variables for the length of a
 * test. LogCapture installs its own sink in place of the outputs in force, and its destructor
 * installs an empty list instead of putting those back. ScopedEnv notes each old value before
 * changing it.
 */
#pragma once
// For tests: collects the formatted log lines of every logger.

#include <spdlog/sinks/base_sink.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "client/shell/log_file.hpp"

namespace client::testing {

class LogCapture {
 public:
  LogCapture() : sink_(std::make_shared<Sink>()) {
    sink_->set_pattern("%l %n: %v");
    log_file::install({sink_});
  }
  ~LogCapture() { log_file::install({}); }

  // Returns a copy taken under the sink's own mutex, which base_sink also holds while it calls
  // sink_it_.
  std::vector<std::string> lines() const {
    std::lock_guard lock(sink_->mutex_);
    return sink_->lines;
  }

 private:
  struct Sink final : spdlog::sinks::base_sink<std::mutex> {
    using spdlog::sinks::base_sink<std::mutex>::mutex_;
    std::vector<std::string> lines;
    void sink_it_(const spdlog::details::log_msg& msg) override {
      spdlog::memory_buf_t buf;
      formatter_->format(msg, buf);
      std::string line(buf.data(), buf.size());
      // The formatter ends a line with a newline, dropped here so tests compare bare text.
      if (line.ends_with('\n')) line.pop_back();
      lines.push_back(std::move(line));
    }
    void flush_() override {}
  };
  std::shared_ptr<Sink> sink_;
};

// Sets or unsets environment variables for the life of the value, then restores them.
class ScopedEnv {
 public:
  void set(const char* name, const char* value);  // nullptr unsets
  ~ScopedEnv();

 private:
  struct Saved {
    std::string name;
    // Tells an unset variable from one set to an empty string.
    bool had = false;
    std::string value;
  };
  std::vector<Saved> saved_;
};

inline void ScopedEnv::set(const char* name, const char* value) {
  const char* old = std::getenv(name);
  saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
  if (value != nullptr) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

inline ScopedEnv::~ScopedEnv() {
  // Newest first: after changes A to B to C, restoring B and then A ends at A.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->had) {
      ::setenv(it->name.c_str(), it->value.c_str(), 1);
    } else {
      ::unsetenv(it->name.c_str());
    }
  }
}

}  // namespace client::testing
