#pragma once
// For tests that start network threads: waiting for them to end.

#include <chrono>
#include <thread>

#include "client/session/network.hpp"

namespace client::testing {

// Every network thread of the test has ended (the process must not exit under one).
inline bool threads_ended(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (network::running_threads() != 0) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace client::testing
