// The idle client: the real program showing the empty world view (no server answers), measured
// as the CPU time of its process over a fixed stretch of wall time. Needs a display:
//   SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x800x24" client_bench --benchmark_filter=Idle
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/client_process_testing.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// User and system time of the process and all its threads, in seconds.
std::optional<double> cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto name_end = stat.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  // After the name: state, then fields 4 to 13, then utime and stime (fields 14 and 15).
  std::istringstream fields(stat.substr(name_end + 2));
  std::string skip;
  for (int i = 3; i < 14; ++i) fields >> skip;
  unsigned long long user = 0, system = 0;
  if (!(fields >> user >> system)) return std::nullopt;
  return double(user + system) / double(::sysconf(_SC_CLK_TCK));
}

// The client in an installation, settings and cache folders of its own, talking to a loopback
// port nobody serves.
struct IdleClient {
  fs::path root;
  client::testing::ClientProcess process;

  IdleClient() {
    std::string pattern = (fs::temp_directory_path() / "idle-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    root = pattern;
    fs::create_directories(root / "Brymoral" / "assets");
    fs::copy_file(CLIENT_PROGRAM, root / "Brymoral" / "client");
    fs::permissions(root / "Brymoral" / "client", fs::perms::owner_all);

    std::vector<std::string> words{(root / "Brymoral" / "client").string(), "127.0.0.1:9"};
    process = client::testing::ClientProcess(
        std::move(words), {"TALVERI_SETTINGS=" + (root / "settings").string(), "TALVERI_CACHE=" + (root / "cache").string()});
  }

  ~IdleClient() {
    process = client::testing::ClientProcess();  // ends the client before its folder goes
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
  }

  bool running() const { return process.running(); }
};

void BM_IdleClientCpu(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs a display");
    return;
  }
  IdleClient client;
  // Start-up (window, GL context, fonts) is not idling.
  std::this_thread::sleep_for(3s);
  if (!client.running()) {
    state.SkipWithError("the client did not start");
    return;
  }
  double share = 0;
  for (auto _ : state) {
    const auto from = std::chrono::steady_clock::now();
    const auto before = cpu_seconds(client.process.pid());
    std::this_thread::sleep_for(5s);
    const auto after = cpu_seconds(client.process.pid());
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - from;
    if (!before || !after) {
      state.SkipWithError("can't read the client's CPU time");
      return;
    }
    share = (*after - *before) / wall.count();
    state.SetIterationTime(wall.count());
  }
  state.counters["cpu_of_one_core_percent"] = share * 100;
}
BENCHMARK(BM_IdleClientCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
