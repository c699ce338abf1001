// The scripted world end to end: the real client assembled in-process in a real window, playing
// against the scripted game server on loopback, driven by its keys and mouse: a fight to a kill
// and a level up, the sign and the edge crossing, a second player, spells and the hotbar.

#include <SDL2/SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "client/session/session.hpp"
#include "client/shell/log_capture_testing.hpp"
#include "client/ui/chat.hpp"
#include "client/world/characters.hpp"
#include "client_run.hpp"
#include "driver.hpp"
#include "editor_plugin/view.hpp"
#include "game_server_testing.hpp"

namespace {

namespace world = game_server::world;
using namespace std::chrono_literals;
using client::characters::Character;
using engine::gui::Shown;
using game_core::map::TilePos;
using protocol::ClientMsg;
using protocol::ServerMsg;

constexpr std::string_view kStats = "stats-panel";

class WorldRun : public e2e::ClientRun {
 protected:
  void SetUp() override {
    start("world-run");
    if (IsSkipped() || HasFatalFailure()) return;
    add_field_sheet();
    // A remembered login skips the log-in form.
    remember_login("walker", {7, 7, 7, 7});
  }

  // Makes a character and plays it, until its map is drawn.
  void play(e2e::Driver& driver, const std::string& name) {
    ASSERT_TRUE(driver.click_field("new-name"));
    driver.type(name);
    ASSERT_TRUE(driver.click("Make character", "account"));
    ASSERT_TRUE(driver.click("Play", "account"));
    ASSERT_TRUE(driver.shows(name + " · level 1", kStats));
    ASSERT_TRUE(driver.until([&] { return shown_map() == world::field_id() && me(); }));
  }

  std::optional<game_core::ids::MapId> shown_map() {
    const auto& shown = app_->world().resource<editor_plugin::view::ShownMap>();
    if (!shown.map) return std::nullopt;
    return shown.map->id;
  }
  // My figure, once it stands.
  const Character* me() {
    auto& w = app_->world();
    for (engine::Entity e : w.entities())
      if (w.has<client::characters::Me>(e) && w.has<Character>(e)) return w.get<Character>(e);
    return nullptr;
  }
  const Character* player(game_core::PlayerId id) {
    auto it = session().players.find(id);
    if (it == session().players.end() || !app_->world().has<Character>(it->second)) return nullptr;
    return app_->world().get<Character>(it->second);
  }
  const Character* monster(protocol::MonsterId id) {
    auto it = session().monsters.find(id);
    if (it == session().monsters.end() || !app_->world().has<Character>(it->second)) return nullptr;
    return app_->world().get<Character>(it->second);
  }

  template <class T>
  std::size_t count() const {
    const auto got = server_->received();
    return std::size_t(std::count_if(got.begin(), got.end(), [](const ClientMsg& m) { return m.is<T>(); }));
  }

  // Presses the key `n` times, each once the step before is done and confirmed; returns where
  // I stand.
  TilePos walk(e2e::Driver& driver, SDL_Scancode key, int n) {
    for (int i = 0; i < n; ++i) {
      const std::size_t steps = count<ClientMsg::Step>();
      driver.key(key);
      EXPECT_TRUE(driver.until([&] { return count<ClientMsg::Step>() > steps; })) << "step " << i;
      EXPECT_TRUE(driver.until([&] {
        const Character* m = me();
        return m && m->progress >= 1.0f && session().predicted_steps.empty() && !session().edge_crossing;
      })) << "step " << i;
    }
    const Character* m = me();
    return m ? TilePos{m->x, m->y} : TilePos{};
  }

  // Holds the attack key until the server has `n` attacks (the client attacks about once a second).
  bool attack_until(e2e::Driver& driver, std::size_t n) {
    return driver.until([&] {
      if (count<ClientMsg::Attack>() >= n) return true;
      driver.key(SDL_SCANCODE_LCTRL);
      return count<ClientMsg::Attack>() >= n;
    });
  }

  // A right click at a point, then a click on the entry of the menu it opens.
  bool menu_entry(e2e::Driver& driver, ImVec2 at, std::string_view entry, std::string_view window) {
    driver.right_click(at);
    const Shown* found = nullptr;
    if (!driver.until([&] { return (found = driver.shown().find(Shown::Kind::Entry, entry, window)) != nullptr; }))
      return false;
    driver.click_at(found->centre());
    return true;
  }

  bool chat_shows(e2e::Driver& driver, std::string_view text) {
    return driver.until([&] {
      for (const auto& line : session().chat)
        if (line.text.find(text) != std::string::npos) return true;
      return false;
    });
  }
};

TEST_F(WorldRun, ACharacterKillsTheRatLevelsUpAndSpendsItsStatPoint) {
  auto driver = assemble();
  ASSERT_TRUE(app_);
  play(driver, "Fighter");
  EXPECT_TRUE(driver.shown().find(Shown::Kind::Bar, "HP 30 / 30", kStats));
  EXPECT_TRUE(driver.shown().has_text("Points to spend: 0", kStats));
  ASSERT_TRUE(monster(world::kRat));
  EXPECT_EQ(monster(world::kRat)->health, (protocol::Health{12, 12}));

  // Three steps down face the rat.
  EXPECT_EQ(walk(driver, SDL_SCANCODE_S, 3), (TilePos{5, 8}));

  // A hit on the rat, its health bar down, and its bite on mine.
  ASSERT_TRUE(attack_until(driver, 1));
  ASSERT_TRUE(driver.until([&] { return monster(world::kRat) && monster(world::kRat)->health.current == 7; }));
  EXPECT_EQ(session().target, protocol::Who::monster(world::kRat));
  ASSERT_TRUE(driver.until([&] { return driver.shown().find(Shown::Kind::Bar, "HP 28 / 30", kStats) != nullptr; }));

  // A dodge, then the critical hit that kills it: gone, its tail on its tile, a level.
  ASSERT_TRUE(attack_until(driver, 3));
  ASSERT_TRUE(driver.until([&] { return !session().monsters.count(world::kRat); }));
  ASSERT_TRUE(driver.shows("Fighter · level 2", kStats));
  ASSERT_TRUE(driver.until([&] {
    return std::any_of(session().ground_items.begin(), session().ground_items.end(),
                       [](const auto& i) { return i.second.second == world::kRatPos; });
  }));
  EXPECT_TRUE(chat_shows(driver, "You gain 100 experience."));
  EXPECT_TRUE(driver.shown().has_text("Points to spend: 1", kStats));
  EXPECT_TRUE(driver.shown().find(Shown::Kind::Bar, "HP 35 / 35", kStats));

  // The point, spent on strength with the first "+".
  ASSERT_TRUE(driver.click("+", kStats));
  ASSERT_TRUE(received([](const ClientMsg& m) {
    const auto* spend = m.get_if<ClientMsg::SpendStatPoint>();
    return spend && spend->stat == game_core::stats::Stat::Strength;
  }));
  ASSERT_TRUE(driver.shows("Points to spend: 0", kStats));
  EXPECT_EQ(session().sheet->base_stats.strength, world::only_class().start_stats.strength + 1);
  EXPECT_FALSE(driver.shown().button("+", kStats));
}

TEST_F(WorldRun, TheSignIsReadAndTheEdgeLeadsToTheMeadowAndBackTheSecondTimeFromTheCache) {
  auto driver = assemble();
  ASSERT_TRUE(app_);
  play(driver, "Rover");
  const auto requests = [&](const game_core::ids::MapId& map) {
    const auto got = server_->received();
    return std::count_if(got.begin(), got.end(), [&](const ClientMsg& m) {
      const auto* r = m.get_if<ClientMsg::RequestMap>();
      return r && r->map == map;
    });
  };
  EXPECT_EQ(requests(world::field_id()), 1);

  // The sign post, from below it.
  walk(driver, SDL_SCANCODE_S, 1);
  walk(driver, SDL_SCANCODE_A, 3);
  EXPECT_EQ(walk(driver, SDL_SCANCODE_W, 3), (TilePos{world::kSign.x, world::kSign.y + 1}));
  driver.key(SDL_SCANCODE_SPACE);
  ASSERT_TRUE(driver.shows(world::kSignText, "sign"));
  // Walking away puts it away.
  walk(driver, SDL_SCANCODE_S, 4);
  EXPECT_FALSE(driver.shown().window("sign"));

  // East along the path row to the gap, and over the edge: the meadow, downloaded.
  EXPECT_EQ(walk(driver, SDL_SCANCODE_D, 17), (TilePos{19, 7}));
  walk(driver, SDL_SCANCODE_D, 1);
  ASSERT_TRUE(driver.until([&] { return shown_map() == world::meadow_id(); }));
  EXPECT_EQ(requests(world::meadow_id()), 1);
  ASSERT_TRUE(driver.shows("The Meadow"));
  ASSERT_TRUE(driver.until([&] { return me() && me()->x == 0 && me()->y == 7; }));

  // Back west, and east once more: both maps drawn from the cache, asked for no more.
  walk(driver, SDL_SCANCODE_A, 1);
  ASSERT_TRUE(driver.until([&] { return shown_map() == world::field_id(); }));
  ASSERT_TRUE(driver.shows("The Field"));
  walk(driver, SDL_SCANCODE_D, 1);
  ASSERT_TRUE(driver.until([&] { return shown_map() == world::meadow_id(); }));
  EXPECT_EQ(requests(world::field_id()), 1);
  EXPECT_EQ(requests(world::meadow_id()), 1);
  EXPECT_EQ(count<ClientMsg::RequestMap>(), 2u);
}

TEST_F(WorldRun, TwoPlayersSeeEachOtherAppearWalkChatAndLeave) {
  auto driver = assemble();
  ASSERT_TRUE(app_);
  play(driver, "Ivy");
  const game_core::PlayerId ivy = *session().my_id;

  // A second player on a bare connection of its own.
  auto other = std::make_unique<game_server::testing::Client>(*server_, (root_ / "server.der").string());
  other->ask(ClientMsg::LogIn{"jon", "pw", false});
  auto made = other->ask(ClientMsg::MakeCharacter{"Jon", world::only_class().id, 1});
  ASSERT_FALSE(made.empty());
  ASSERT_TRUE(made[0].is<ServerMsg::CharacterCreated>());
  auto entered = other->ask(ClientMsg::PlayCharacter{made[0].get_if<ServerMsg::CharacterCreated>()->character.id});
  const auto* in = game_server::testing::first_of<ServerMsg::EnteredGame>(entered);
  ASSERT_NE(in, nullptr);
  const game_core::PlayerId jon = in->player;
  const auto* map = game_server::testing::first_of<ServerMsg::EnterMap>(entered);
  ASSERT_NE(map, nullptr);
  EXPECT_THAT(map->players, ::testing::Contains(::testing::Field(&protocol::PlayerInfo::id, ivy)));

  // Ivy sees Jon appear, and hears of him.
  ASSERT_TRUE(driver.until([&] { return player(jon) != nullptr; }));
  EXPECT_EQ(player(jon)->x, world::kStart.x);
  EXPECT_EQ(player(jon)->look, 1);
  // Jon walks up and speaks.
  other->send(ClientMsg::Step{game_core::movement::Direction::Up, false});
  ASSERT_TRUE(driver.until([&] { return player(jon) && player(jon)->y == world::kStart.y - 1; }));
  other->send(ClientMsg::Chat{"hello, Ivy"});
  ASSERT_TRUE(chat_shows(driver, "hello, Ivy"));

  // Ivy walks down and answers; Jon sees and hears both.
  walk(driver, SDL_SCANCODE_S, 1);
  driver.key(SDL_SCANCODE_RETURN);
  driver.type("hi, Jon");
  driver.key(SDL_SCANCODE_RETURN);
  ASSERT_TRUE(received([](const ClientMsg& m) {
    const auto* chat = m.get_if<ClientMsg::Chat>();
    return chat && chat->text == "hi, Jon";
  }));
  bool moved = false, heard = false;
  while (!(moved && heard)) {
    const auto batch = other->read();
    ASSERT_FALSE(batch.empty()) << "the stream ended";
    for (const auto& m : batch) {
      if (const auto* p = m.get_if<ServerMsg::PlayerMoved>(); p && p->player == ivy && p->pos == TilePos{5, 6}) moved = true;
      if (const auto* c = m.get_if<ServerMsg::Chat>(); c && c->name == "Ivy" && c->text == "hi, Jon") heard = true;
    }
  }

  // Jon's connection ends: his figure goes.
  other.reset();
  ASSERT_TRUE(driver.until([&] { return !session().players.count(jon); }));
  EXPECT_TRUE(session().players.count(ivy));
}

TEST_F(WorldRun, ASpellIsCastFromTheBookPutOnTheHotbarAndCastFromThere) {
  auto driver = assemble();
  ASSERT_TRUE(app_);
  play(driver, "Caster");
  ASSERT_TRUE(driver.until([&] { return driver.shown().find(Shown::Kind::Bar, "MP 10 / 10", kStats) != nullptr; }));

  // The spell book on its key: Mend, clicked, is cast.
  driver.key(SDL_SCANCODE_K);
  ASSERT_TRUE(driver.click("Mend", "spell-book"));
  ASSERT_TRUE(received([](const ClientMsg& m) {
    const auto* cast = m.get_if<ClientMsg::CastSpell>();
    return cast && cast->slot == 0;
  }));
  ASSERT_TRUE(driver.until([&] { return session().casting; }));
  ASSERT_TRUE(driver.until([&] { return !session().casting; }));
  ASSERT_TRUE(driver.until([&] { return driver.shown().find(Shown::Kind::Bar, "MP 7 / 10", kStats) != nullptr; }));

  // Its menu puts it on the hotbar, which shows it cooling down.
  const Shown* mend = driver.shown().button("Mend", "spell-book");
  ASSERT_TRUE(mend);
  ASSERT_TRUE(menu_entry(driver, mend->centre(), "Add to hotbar", "spell-book"));
  ASSERT_TRUE(received([](const ClientMsg& m) {
    const auto* set = m.get_if<ClientMsg::SetHotbar>();
    return set && set->slot == 0 && set->source &&
           set->source->get_if<protocol::HotbarSource::Spell>() && set->source->get_if<protocol::HotbarSource::Spell>()->slot == 0;
  }));
  ASSERT_TRUE(driver.until([&] { return driver.shown().button("Mend", "hotbar") != nullptr; }));
  EXPECT_TRUE(driver.shown().find(Shown::Kind::Rect, "cooldown", "hotbar"));

  // Once cooled down, its key casts it again.
  ASSERT_TRUE(driver.until([&] { return !driver.shown().find(Shown::Kind::Rect, "cooldown", "hotbar"); }, 10s));
  driver.key(SDL_SCANCODE_1);
  ASSERT_TRUE(received([](const ClientMsg& m) {
    const auto* use = m.get_if<ClientMsg::UseHotbar>();
    return use && use->slot == 0;
  }));
  ASSERT_TRUE(driver.until([&] { return driver.shown().find(Shown::Kind::Bar, "MP 4 / 10", kStats) != nullptr; }));
}

}  // namespace
