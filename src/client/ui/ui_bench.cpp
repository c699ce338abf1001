// One frame of the game's GUI pass with the game screen and its windows open (the stats panel,
// 50 long chat lines, 200 rankings, the map overlay with the location line, effect labels, the
// settings window on its Keys tab), recording off; against the same frame out of the game, where
// the pass draws the title and the log-in form.
#include <benchmark/benchmark.h>

#include <chrono>

#include "client/session/session.hpp"
#include "client/ui/ui_testing.hpp"

namespace {

using namespace std::chrono_literals;
using client::ui::testing::Options;
using client::ui::testing::Screen;

Options headless() {
  Options options;
  options.record = false;
  options.role = protocol::Role::Mapper;
  return options;
}

void fill(Screen& screen) {
  auto& s = screen.session();
  protocol::CharacterSheet sheet;
  sheet.name = "Ann";
  sheet.level = 12;
  sheet.experience = 1500;
  sheet.next_level = 3000;
  sheet.points = 3;
  sheet.hp = sheet.max_hp = 120;
  sheet.mp = sheet.max_mp = 40;
  s.sheet = sheet;
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
  for (int i = 0; i < 50; ++i)
    client::session::push_line(s, {"Bo says, '" + words + std::to_string(i) + "'", std::nullopt,
                                   client::chat::LineKind(i % 15)});
  protocol::Rankings rankings{std::nullopt, {"Mage", "Rogue", "Warrior"}, {}};
  for (int i = 0; i < 200; ++i)
    rankings.rankings.push_back({"Player " + std::to_string(i), "Mage", std::uint16_t(200 - i)});
  s.rankings.arrived(rankings);
  s.rankings.open = true;
  s.show_location = true;
  s.settings_open = true;
  s.settings_tab = client::settings_screen::Tab::Keys;
  for (const char* name : {"Poison", "Might", "Sight"})
    s.effects.emplace_back(protocol::RunningView{name, 60000, true, protocol::RunningKind::DamageOverTime{}},
                           *screen.harness.now + 60s);
}

void BM_GamePass(benchmark::State& state) {
  Screen screen(headless());
  screen.play();
  fill(screen);
  screen.frame(3);
  for (auto _ : state) screen.frame();
}
BENCHMARK(BM_GamePass)->Unit(benchmark::kMicrosecond);

// The same without the rankings window, to tell the two large windows apart.
void BM_GamePassRankingsClosed(benchmark::State& state) {
  Screen screen(headless());
  screen.play();
  fill(screen);
  screen.session().rankings.open = false;
  screen.frame(3);
  for (auto _ : state) screen.frame();
}
BENCHMARK(BM_GamePassRankingsClosed)->Unit(benchmark::kMicrosecond);

// The same without the settings window, to tell its key grid apart.
void BM_GamePassSettingsClosed(benchmark::State& state) {
  Screen screen(headless());
  screen.play();
  fill(screen);
  screen.session().settings_open = false;
  screen.frame(3);
  for (auto _ : state) screen.frame();
}
BENCHMARK(BM_GamePassSettingsClosed)->Unit(benchmark::kMicrosecond);

void BM_OutOfGamePass(benchmark::State& state) {
  Screen screen(headless());
  screen.frame(3);
  for (auto _ : state) screen.frame();
}
BENCHMARK(BM_OutOfGamePass)->Unit(benchmark::kMicrosecond);

}  // namespace
