// Fails on purpose after setting up logging and the panic record: argv[1] is "throw",
// "throw-int", "thread", "terminate" or "signal".
#include <spdlog/logger.h>

#include <csignal>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <thread>

#include "client/shell/log_file.hpp"

namespace {

[[noreturn]] void fail_with_text(int number) {
  throw std::runtime_error(fmt::format("map {} has no tiles", number));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  client::log_file::start();
  client::log_file::logger("probe").info("started");
  client::log_file::record_panics();
  const char* mode = argv[1];
  if (std::strcmp(mode, "throw") == 0) fail_with_text(7);
  if (std::strcmp(mode, "throw-int") == 0) throw 42;
  if (std::strcmp(mode, "thread") == 0) {
    std::thread worker([] { throw std::logic_error("lost the stream"); });
    worker.join();
  }
  if (std::strcmp(mode, "terminate") == 0) std::terminate();
  if (std::strcmp(mode, "signal") == 0) std::raise(SIGSEGV);
  return 3;
}
