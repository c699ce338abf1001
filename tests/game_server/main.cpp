// brymoral-test-server: the scripted game server on 127.0.0.1, for playing the client locally.
//   brymoral-test-server [--port N] [--cert FILE]
// Defaults: port 7001 and dev-cert.der in the source tree root, where a client started from
// the build tree looks for it. Runs until interrupted.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "game_server.hpp"

namespace {

volatile std::sig_atomic_t stop_requested = 0;
void on_signal(int) { stop_requested = 1; }

int usage() {
  std::fputs("usage: brymoral-test-server [--port N] [--cert FILE]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  game_server::Options options;
  options.port = 7001;
  options.cert_path = std::string(BRYMORAL_SOURCE_ROOT) + "/dev-cert.der";
  options.lifetime = std::chrono::hours(24 * 365);
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    if (arg == "--port") {
      char* end = nullptr;
      const long port = std::strtol(value, &end, 10);
      if (*value == '\0' || *end != '\0' || port < 0 || port > 65535) return usage();
      options.port = static_cast<std::uint16_t>(port);
    } else if (arg == "--cert") {
      options.cert_path = value;
    } else {
      return usage();
    }
  }

  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  auto server = game_server::GameServer::start(options);
  if (!server) {
    std::fprintf(stderr, "brymoral-test-server: %s\n", server.error().text().c_str());
    return 1;
  }
  const auto at = (*server)->address();
  std::printf("listening on %s:%u, certificate in %s\n", at.ip.c_str(), unsigned{at.port},
              options.cert_path.c_str());
  std::fflush(stdout);
  while (!stop_requested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}
