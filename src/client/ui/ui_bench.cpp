// One frame of the game's GUI pass with the game screen and its windows open (the stats panel,
// 50 long chat lines, 200 rankings, the map overlay with the location line, effect labels, the
// settings window on its Keys tab), recording off; against the same frame out of the game, where
// the pass draws the title and the log-in form. Further game frames add the social and staff
// windows (the staff panel with 1000 players, an offer of 624 looks, a guild, a party, a quest
// giver and the tracker, a sign) and the item windows.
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

// The same with the item windows open: 100 bag slots, 200 bank slots, a shop of 50 entries,
// the equipment, character, spell book and trade windows and a full hotbar.
void BM_GamePassItemWindows(benchmark::State& state) {
  Screen screen(headless());
  screen.play();
  fill(screen);
  auto& s = screen.session();
  client::session::Inventory inv;
  const auto item = [](int i) {
    protocol::ItemView v;
    v.name = "Item " + std::to_string(i);
    v.description = "A thing to carry.";
    v.picture = std::uint16_t(i % 600);
    v.count = std::uint32_t(i % 4);
    if (i % 5 == 0) v.durability = protocol::Durability{std::uint16_t(i % 40), 40, 100};
    return v;
  };
  for (int i = 0; i < 100; ++i) inv.items.emplace_back(item(i));
  for (int i = 0; i < 200; ++i) inv.bank.emplace_back(item(i));
  for (auto slot : game_core::item::kWornSlots) inv.worn.emplace_back(slot, item(int(slot) * 5));
  s.inventory = inv;
  protocol::ShopView shop{"Smithy", 50, "Gold", {}};
  for (int i = 0; i < 50; ++i) shop.entries.push_back({item(i), item(i + 1)});
  s.shop = shop;
  s.bank_open = s.inventory_open = s.equipment_open = s.character_open = s.spell_book_open = true;
  for (int i = 0; i < 20; ++i) s.spells.push_back(protocol::SpellView{"Spell", "", std::uint16_t(i), 5, 1, 1500, 0, 2, 0, true});
  for (int i = 0; i < 12; ++i) s.hotbar.push_back(protocol::HotbarView{"Spell", std::uint16_t(i), std::uint16_t(i)});
  protocol::TradeView trade;
  trade.partner = "Bo";
  for (int i = 0; i < 10; ++i) trade.my_offer.emplace_back(std::uint16_t(i), item(i));
  s.trade = trade;
  screen.frame(3);
  for (auto _ : state) screen.frame();
}
BENCHMARK(BM_GamePassItemWindows)->Unit(benchmark::kMicrosecond);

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
