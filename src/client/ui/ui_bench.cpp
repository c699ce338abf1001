// One frame of the game's GUI pass with the game screen and its windows open (the stats panel,
// 50 long chat lines, 200 rankings, the map overlay with the location line, effect labels),
// recording off; against the same frame out of the game, where the pass draws one empty window.
// A second game frame adds the social and staff windows: the staff panel with 1000 players, an
// offer of 624 looks, a guild, a party, a quest giver and the tracker, and a sign.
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

void fill_social(Screen& screen) {
  auto& s = screen.session();
  for (int i = 0; i < 1000; ++i)
    s.staff.players.push_back({"Player " + std::to_string(i), protocol::Role::Player, std::uint16_t(i % 100), "dock"});
  for (int i = 0; i < 20; ++i) s.staff.maps.push_back({"map" + std::to_string(i), "Map " + std::to_string(i)});
  s.staff.open = true;
  std::vector<std::uint16_t> looks;
  for (std::uint16_t i = 0; i < 624; ++i) looks.push_back(i);
  s.look_offer = {{std::move(looks), 0}};
  protocol::GuildView guild{"Wolves", "WLF", game_core::guild::GuildRank::Leader, {}, 50};
  for (int i = 0; i < 30; ++i)
    guild.members.push_back({"Member " + std::to_string(i), game_core::guild::GuildRank(i % 4 == 3 ? 0 : i % 4), i % 2 == 0});
  s.guild = guild;
  s.guild_open = true;
  for (int i = 0; i < 5; ++i)
    s.party.push_back({game_core::PlayerId(i), "Friend " + std::to_string(i), 10, {40, 50}, {10, 20}, i % 2 == 0});
  protocol::QuestView quest;
  quest.name = "Wolf Hunt";
  quest.monster = "Wolf";
  quest.needed = 10;
  quest.experience = 150;
  quest.status = game_core::quest::QuestStatus::InProgress{3};
  s.quests.assign(5, quest);
  s.quest_giver = {{"Old Tom", std::vector<protocol::QuestView>(5, quest)}};
  s.sign = client::sign::OpenSign{"Sign", "Welcome to the dock. Mind the gulls.", std::nullopt};
}

void BM_GamePassSocialAndStaff(benchmark::State& state) {
  Screen screen(headless());
  screen.play();
  fill(screen);
  fill_social(screen);
  screen.frame(3);
  for (auto _ : state) screen.frame();
}
BENCHMARK(BM_GamePassSocialAndStaff)->Unit(benchmark::kMicrosecond);

void BM_OutOfGamePass(benchmark::State& state) {
  Screen screen(headless());
  screen.frame(3);
  for (auto _ : state) screen.frame();
}
BENCHMARK(BM_OutOfGamePass)->Unit(benchmark::kMicrosecond);

}  // namespace
