// The client's memory in a game: the real program in its window, with the generated sheets in its
// assets folder, logged in with a saved login to the scripted game server on loopback and shown
// its map; then its resident memory is read from /proc. Needs a display:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/<dir>/tests/client_e2e/client_memory_bench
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
#include "client/session/remember.hpp"
#include "client/shell/map_cache.hpp"
#include "game_server.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using protocol::ClientMsg;
using protocol::ServerMsg;

struct Memory {
  double resident_mb = 0;   // VmRSS
  double peak_mb = 0;       // VmHWM: the most it was resident, during loading too
  double anonymous_mb = 0;  // RssAnon: the heap, the large allocations and the driver's buffers
  double heap_mb = 0;       // the [heap] mapping alone
};

// The kilobytes after `key` on a line of a /proc file such as "VmRSS:   1234 kB".
std::optional<double> field_kb(const std::string& line, std::string_view key) {
  if (!line.starts_with(key)) return std::nullopt;
  std::istringstream rest(line.substr(key.size()));
  double kb = 0;
  if (!(rest >> kb)) return std::nullopt;
  return kb;
}

std::optional<Memory> memory_of(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  Memory m;
  bool resident = false;
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);) {
    if (auto kb = field_kb(line, "VmRSS:")) {
      m.resident_mb = *kb / 1024;
      resident = true;
    }
    if (auto kb = field_kb(line, "VmHWM:")) m.peak_mb = *kb / 1024;
    if (auto kb = field_kb(line, "RssAnon:")) m.anonymous_mb = *kb / 1024;
  }
  // The Rss line of the mapping whose header ends in [heap].
  std::ifstream maps(proc + "/smaps");
  bool in_heap = false;
  for (std::string line; std::getline(maps, line);) {
    // A mapping's header ("5600-5700 rw-p 00000000 00:00 0   [heap]") has no colon in its first word.
    if (line.substr(0, line.find(' ')).find(':') == std::string::npos) {
      in_heap = line.ends_with("[heap]");
      continue;
    }
    if (in_heap)
      if (auto kb = field_kb(line, "Rss:")) m.heap_mb += *kb / 1024;
  }
  if (!resident) return std::nullopt;
  return m;
}

// The client in an installation of its own whose assets folder holds the generated sheets and
// fonts, with settings and cache folders of its own and a saved login for the server.
struct GameClient {
  fs::path root;
  std::unique_ptr<game_server::GameServer> server;
  client::testing::ClientProcess process;
  std::string error;

  GameClient() {
    std::string pattern = (fs::temp_directory_path() / "memory-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      error = "no temporary folder";
      return;
    }
    root = pattern;
    const fs::path install = root / "Brymoral";
    fs::create_directories(install);
    fs::copy(ASSET_FOLDER, install / "assets", fs::copy_options::recursive);
    std::error_code linked;
    fs::create_hard_link(CLIENT_PROGRAM, install / "client", linked);
    if (linked) fs::copy_file(CLIENT_PROGRAM, install / "client");

    const std::string cert = (root / "server.der").string();
    auto started = game_server::GameServer::start({cert, 0, 10min});
    if (!started) {
      error = started.error().text();
      return;
    }
    server = std::move(*started);
    const std::vector<std::uint8_t> token{7, 7, 7, 7};
    server->remember(token, "ada");
    // The saved login takes the player straight into the field, as Play would.
    server->set_answer([](const ClientMsg& m) -> std::optional<std::vector<ServerMsg>> {
      if (m.is<ClientMsg::SavedLogIn>()) return entering();
      if (const auto* request = m.get_if<ClientMsg::RequestMap>()) {
        auto package = game_server::world::map_package();
        if (request->map != package.map.id) return std::vector<ServerMsg>{};
        return std::vector<ServerMsg>{ServerMsg::MapPackage{codec::Box<protocol::MapPackage>(std::move(package))}};
      }
      return std::nullopt;
    });
    const auto at = server->address();
    ::setenv("TALVERI_CACHE", (root / "cache").c_str(), 1);
    const auto folder = client::map_cache::server_folder({at.ip, at.port});
    if (!folder) {
      error = "no cache folder";
      return;
    }
    client::remember::save(*folder / "login.txt", {"ada", token});

    std::vector<std::string> words{(install / "client").string(), at.ip + ":" + std::to_string(at.port)};
    process = client::testing::ClientProcess(
        std::move(words), {"TALVERI_SETTINGS=" + (root / "settings").string(),
                           "TALVERI_CACHE=" + (root / "cache").string(), "TALVERI_CERT=" + cert});
    if (!process.started()) error = "the client did not start";
  }

  ~GameClient() {
    process = client::testing::ClientProcess();  // ends the client before its server and folder
    server.reset();
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
  }

  static std::vector<ServerMsg> entering() {
    const auto package = game_server::world::map_package();
    protocol::PlayerInfo self;
    self.id = 1;
    self.name = "Ada";
    self.look = 5;
    self.pos = game_server::world::kStart;
    self.facing = game_core::movement::Direction::Down;
    protocol::CharacterSummary summary;
    summary.id = 1;
    summary.name = self.name;
    summary.look = self.look;
    summary.class_name = game_server::world::only_class().name;
    summary.level = 1;
    ServerMsg::LoggedIn logged_in;
    logged_in.characters = {summary};
    logged_in.classes = {game_server::world::only_class()};
    protocol::CharacterSheet sheet;
    sheet.name = self.name;
    sheet.level = 1;
    sheet.hp = sheet.max_hp = 30;
    sheet.mp = sheet.max_mp = 10;
    sheet.next_level = 100;
    sheet.base_stats = game_server::world::only_class().start_stats;
    return {logged_in, ServerMsg::EnteredGame{self.id},
            ServerMsg::EnterMap{package.map.id, package.revision(), {self}, {}, {}},
            ServerMsg::CharacterSheet{sheet}};
  }

  bool running() const { return process.running(); }
};

void BM_ClientMemoryInAGame(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs a display");
    return;
  }
  GameClient client;
  if (!client.error.empty()) {
    state.SkipWithError(client.error.c_str());
    return;
  }
  const bool asked = client.server->wait_for([](const ClientMsg& m) { return m.is<ClientMsg::RequestMap>(); }, 30s);
  if (!asked || !client.running()) {
    state.SkipWithError("the client did not enter the game");
    return;
  }
  // Frames with the map, the figure and the game windows drawn.
  std::this_thread::sleep_for(4s);
  Memory memory;
  for (auto _ : state) {
    auto read = memory_of(client.process.pid());
    if (!read || !client.running()) {
      state.SkipWithError("can't read the client's memory");
      return;
    }
    memory = *read;
  }
  state.counters["resident_MB"] = memory.resident_mb;
  state.counters["peak_resident_MB"] = memory.peak_mb;
  state.counters["anonymous_MB"] = memory.anonymous_mb;
  state.counters["heap_MB"] = memory.heap_mb;
}
BENCHMARK(BM_ClientMemoryInAGame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
