// The client program: starts the log, assembles the engine application from the installation,
// the server and the saved window layout, and runs its frame loop.

#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "client/assembly.hpp"
#include "client/shell/log_file.hpp"
#include "engine/app.hpp"

namespace client {
namespace {

// Leaves without running static destructors or waiting for the detached threads, once the log
// is on disk.
[[noreturn]] void leave(int code) {
  spdlog::shutdown();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

// Ends start-up: the text on standard error and exit code 1. A window that fails to open does
// so after the network thread started, so this leaves the quick way too.
[[noreturn]] void fail(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  leave(1);
}

}  // namespace

int main(int argc, char** argv) {
  log_file::start();

  // The application in its window, from the program's arguments and environment.
  auto assembled = assembly::assemble(assembly::read_inputs(argc, argv), assembly::Display::Window);
  if (!assembled) fail(assembled.error());
  auto app = std::move(*assembled);

  log_file::record_panics();
  // The exit reason does not matter once the loop has run. Dropping the application ends the
  // channels to the detached threads; nothing waits for them.
  app->run();
  app.reset();
  leave(0);
}

}  // namespace client

int main(int argc, char** argv) { return client::main(argc, argv); }
