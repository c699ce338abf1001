// The item, counter and people windows end to end: the real client assembled in-process in a real
// window against the scripted world on loopback, walking, dragging, clicking and typing through
// SDL events aimed at what its windows show.

#include <SDL2/SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "client/session/session.hpp"
#include "client/shell/log_capture_testing.hpp"
#include "client/ui/chat.hpp"
#include "client/world/characters.hpp"
#include "client_run.hpp"
#include "driver.hpp"

namespace {

using namespace std::chrono_literals;
using engine::gui::Shown;
using game_core::item::WornSlot;
using protocol::ClientMsg;
namespace world = game_server::world;

// Where nothing but the map view lies: a release there drops on the map.
const ImVec2 kOnTheMap{60, 350};
// Below the inventory's first place: where the counters and the trade go, clear of it.
const ImVec2 kBelow{106, 330};


class ItemsRun : public e2e::ClientRun {
 protected:
  void SetUp() override {
    start("items-run");
    if (IsSkipped() || HasFatalFailure()) return;
    // A remembered login skips the log-in form; the account has no character yet.
    remember_login("trader", {7, 1, 7, 1});
  }

  // Makes a character and plays it, until the inventory has come.
  e2e::Driver play() {
    auto driver = assemble();
    EXPECT_TRUE(driver.click_field("new-name"));
    driver.type("Hero");
    EXPECT_TRUE(driver.click("Make character", "account"));
    EXPECT_TRUE(driver.click("Play", "account"));
    EXPECT_TRUE(driver.until([&] { return session().inventory && me(); }));
    return driver;
  }

  const client::characters::Character* me() {
    auto& w = app_->world();
    for (engine::Entity e : w.entities()) {
      if (w.has<client::characters::Me>(e)) return w.get<client::characters::Character>(e);
    }
    return nullptr;
  }

  std::size_t count(const std::function<bool(const ClientMsg&)>& test) const {
    const auto all = server_->received();
    return std::size_t(std::count_if(all.begin(), all.end(), test));
  }
  template <class T>
  std::size_t count() const {
    return count([](const ClientMsg& m) { return m.is<T>(); });
  }

  // One step with a movement key, once my figure stands, until the server has confirmed it.
  void step(e2e::Driver& driver, SDL_Scancode key) {
    ASSERT_TRUE(driver.until([&] { return me()->progress >= 1 && session().predicted_steps.empty(); }));
    const auto steps = count<ClientMsg::Step>();
    driver.key(key);
    ASSERT_TRUE(driver.until([&] {
      return count<ClientMsg::Step>() > steps && session().predicted_steps.empty() && me()->progress >= 1;
    }));
  }
  // A movement key against a figure: my figure turns to it, and a key press sends `T`.
  template <class T>
  void face_and(e2e::Driver& driver, SDL_Scancode toward, SDL_Scancode key) {
    driver.key(toward);
    const auto before = count<T>();
    driver.key(key);
    ASSERT_TRUE(driver.until([&] { return count<T>() > before; }));
  }

  // The centre of the button showing `label` in `window`, once it stands still.
  ImVec2 at(e2e::Driver& driver, std::string_view label, std::string_view window) {
    const Shown* found = nullptr;
    EXPECT_TRUE(driver.until([&] { return (found = driver.shown().button(label, window)) != nullptr; }));
    for (int i = 0; i < 3; ++i) driver.frame();
    found = driver.shown().button(label, window);
    return found ? found->centre() : ImVec2{};
  }
  // Moves a window by its title bar so that its top left lands at `to`, as a player moves a
  // window that covers another.
  void move_window(e2e::Driver& driver, std::string_view id, ImVec2 to) {
    const Shown* w = nullptr;
    ASSERT_TRUE(driver.until([&] { return (w = driver.shown().window(id)) != nullptr; }));
    for (int i = 0; i < 3; ++i) driver.frame();
    w = driver.shown().window(id);
    const ImVec2 grip{w->min.x + 40, w->min.y + 8};
    driver.stroke({grip, {grip.x + 8, grip.y + 8}, {to.x + 40, to.y + 8}, {to.x + 40, to.y + 8}});
    ASSERT_TRUE(driver.until([&] {
      const Shown* moved = driver.shown().window(id);
      return moved && moved->min.x == to.x && moved->min.y == to.y;
    }));
  }
  // Drags with the left button from one point to another, lingering over the target so that it
  // takes the release.
  void drag(e2e::Driver& driver, ImVec2 from, ImVec2 to) {
    driver.stroke({from, {from.x + 10, from.y + 10}, {(from.x + to.x) / 2, (from.y + to.y) / 2}, to, to, to});
  }
  // Answers the "How many?" window with this amount.
  void how_many(e2e::Driver& driver, std::string_view amount) {
    ASSERT_TRUE(driver.until([&] { return driver.shown().window("how-many") != nullptr; }));
    driver.frame();
    driver.type(amount);
    ASSERT_TRUE(driver.click("OK", "how-many"));
  }
  void say(e2e::Driver& driver, std::string_view text) {
    driver.key(SDL_SCANCODE_RETURN);
    driver.type(text);
    driver.key(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(received([&](const ClientMsg& m) {
      const auto* chat = m.get_if<ClientMsg::Chat>();
      return chat && chat->text == text;
    }));
  }

  const protocol::ItemView* bag(std::size_t slot) {
    const auto& items = session().inventory->items;
    return slot < items.size() && items[slot] ? &*items[slot] : nullptr;
  }
  std::uint32_t carried(std::string_view name) {
    std::uint32_t n = 0;
    for (const auto& s : session().inventory->items) {
      if (s && s->name == name) n += s->count;
    }
    return n;
  }
};

TEST_F(ItemsRun, APlayerWearsTakesOffUsesSplitsDropsAndPicksUpItems) {
  auto driver = play();
  ASSERT_TRUE(app_);
  ASSERT_TRUE(driver.click("Inv", "stats-panel"));
  ASSERT_TRUE(driver.click("Eq", "stats-panel"));
  // The equipment opens over the inventory: aside with it.
  move_window(driver, "equipment", {820, 330});
  EXPECT_TRUE(driver.shown().button("Leather armour", "equipment"));
  EXPECT_TRUE(driver.shown().button("Iron cap", "equipment"));

  // The sword dragged onto the equipment is worn.
  drag(driver, at(driver, "Short sword", "inventory"), at(driver, "Leather armour", "equipment"));
  ASSERT_TRUE(received([](const ClientMsg& m) { return m == ClientMsg{ClientMsg::Wear{1}}; }));
  ASSERT_TRUE(driver.until([&] { return driver.shown().button("Short sword", "equipment") != nullptr; }));
  EXPECT_EQ(bag(1), nullptr);
  EXPECT_EQ(session().sheet->item_stats.strength, 2);
  // A click on it takes it off, back into the bag.
  ASSERT_TRUE(driver.click("Short sword", "equipment"));
  ASSERT_TRUE(received([](const ClientMsg& m) { return m == ClientMsg{ClientMsg::TakeOff{WornSlot::Weapon}}; }));
  ASSERT_TRUE(driver.until([&] { return driver.shown().button("Short sword", "inventory") != nullptr; }));
  EXPECT_EQ(session().sheet->item_stats.strength, 0);

  // A double-click drinks a potion.
  driver.double_click(at(driver, "Healing potion", "inventory"));
  ASSERT_TRUE(received([](const ClientMsg& m) { return m == ClientMsg{ClientMsg::UseItem{2}}; }));
  ASSERT_TRUE(driver.until([&] { return bag(2) && bag(2)->count == 2; }));
  ASSERT_TRUE(driver.shows("You use the Healing potion.", client::chat::kPanelId));

  // Five of the twelve arrows dragged onto the map lie on my tile; the rest stay.
  drag(driver, at(driver, "Arrow", "inventory"), kOnTheMap);
  ASSERT_TRUE(driver.shows("Drop how many? (1 to 12)", "how-many"));
  how_many(driver, "5");
  ASSERT_TRUE(received([](const ClientMsg& m) { return m == ClientMsg{ClientMsg::DropItem{3, 5}}; }));
  ASSERT_TRUE(driver.until([&] { return bag(3) && bag(3)->count == 7 && session().ground_items.size() == 1; }));
  ASSERT_TRUE(driver.shows("You drop 5 Arrow.", client::chat::kPanelId));

  // Space picks them up again.
  driver.key(SDL_SCANCODE_SPACE);
  ASSERT_TRUE(driver.until([&] { return bag(3) && bag(3)->count == 12 && session().ground_items.empty(); }));
  EXPECT_TRUE(driver.shows("You pick up 5 Arrow.", client::chat::kPanelId));
}

TEST_F(ItemsRun, TheShopSellsBuysAndRepairsAndTheBankKeepsAndGivesBack) {
  auto driver = play();
  ASSERT_TRUE(app_);

  // Over the field's right edge to the meadow, and up to its market stall: Space facing it opens
  // the shop and the inventory.
  for (int i = 0; i < 2; ++i) step(driver, SDL_SCANCODE_S);
  for (int i = 0; i < 14; ++i) step(driver, SDL_SCANCODE_D);
  driver.key(SDL_SCANCODE_D);
  ASSERT_TRUE(driver.until([&] {
    return session().current_map && session().current_map->first == world::meadow_id() && me()->progress >= 1 &&
           !session().edge_crossing;
  }));
  for (int i = 0; i < 12; ++i) step(driver, SDL_SCANCODE_D);
  step(driver, SDL_SCANCODE_S);
  const auto interacts = count<ClientMsg::Interact>();
  driver.key(SDL_SCANCODE_SPACE);
  ASSERT_TRUE(driver.until([&] { return count<ClientMsg::Interact>() > interacts; }));
  ASSERT_TRUE(driver.shows("Buys items at 50% of their price, paid in Gold coin. Drag an item here from your "
                           "inventory to sell one.",
                           "shop"));
  EXPECT_EQ(driver.shown().window("shop")->text, "General store");
  EXPECT_TRUE(driver.shown().has_text("5 Arrow", "shop"));
  EXPECT_TRUE(driver.shown().has_text("for 2 Gold coin", "shop"));
  EXPECT_TRUE(driver.shown().has_text("free", "shop"));
  EXPECT_TRUE(session().inventory_open);
  // The shop hides the inventory: down with it.
  move_window(driver, "shop", kBelow);

  // The first "Buy" is a potion for 10 gold.
  ASSERT_TRUE(driver.click("Buy", "shop"));
  ASSERT_TRUE(driver.until([&] { return carried(world::kGold) == 110 && carried("Healing potion") == 4; }));
  // The sword dragged onto the shop sells for 20.
  drag(driver, at(driver, "Short sword", "inventory"), at(driver, "Buy", "shop"));
  ASSERT_TRUE(received([](const ClientMsg& m) { return m == ClientMsg{ClientMsg::SellOne{1}}; }));
  ASSERT_TRUE(driver.until([&] { return carried(world::kGold) == 130 && carried("Short sword") == 0; }));

  // Both worn items need repairing: the cap for 3, the armour for 18, together 21.
  ASSERT_TRUE(driver.shows("Iron cap (worn)  35/40", "shop"));
  EXPECT_TRUE(driver.shown().has_text("3 Gold coin", "shop"));
  ASSERT_TRUE(driver.click("Repair everything worn (21 Gold coin)", "shop"));
  ASSERT_TRUE(driver.shows("Nothing you carry needs repairing.", "shop"));
  EXPECT_EQ(carried(world::kGold), 109u);

  // Closed by its button, the server hears of it.
  ASSERT_TRUE(driver.click("Close", "shop"));
  ASSERT_TRUE(received([](const ClientMsg& m) { return m.is<ClientMsg::CloseShop>(); }));
  EXPECT_FALSE(session().shop);

  // Over the stall's tile to the one beside the strongbox, facing it.
  step(driver, SDL_SCANCODE_S);
  step(driver, SDL_SCANCODE_D);
  driver.key(SDL_SCANCODE_SPACE);
  ASSERT_TRUE(driver.until([&] { return session().bank_open && driver.shown().window("bank"); }));
  move_window(driver, "bank", kBelow);
  // The arrows dragged into the bank: all twelve of them.
  drag(driver, at(driver, "Arrow", "inventory"), at(driver, "Red apple", "bank"));
  ASSERT_TRUE(driver.shows("Deposit how many? (1 to 12)", "how-many"));
  how_many(driver, "12");
  ASSERT_TRUE(driver.until([&] { return carried("Arrow") == 0 && driver.shown().button("Arrow", "bank"); }));
  // The bank's gold dragged to the inventory: 100 of its 500 join mine.
  drag(driver, at(driver, world::kGold, "bank"), at(driver, world::kGold, "inventory"));
  how_many(driver, "100");
  ASSERT_TRUE(received([](const ClientMsg& m) { return m == ClientMsg{ClientMsg::Withdraw{0, 100}}; }));
  ASSERT_TRUE(driver.until([&] { return carried(world::kGold) == 209; }));
  EXPECT_EQ(session().inventory->bank[0]->count, 400u);

  ASSERT_TRUE(driver.click("Close", "bank"));
  ASSERT_TRUE(received([](const ClientMsg& m) { return m.is<ClientMsg::CloseBank>(); }));
  EXPECT_TRUE(driver.until([&] { return !driver.shown().window("bank"); }));
}

TEST_F(ItemsRun, AScriptedPlayerTradesJoinsThePartyAndTheGuildItFounded) {
  auto driver = play();
  ASSERT_TRUE(app_);

  // One step right faces Tamsin; T asks for a trade, which opens at once.
  step(driver, SDL_SCANCODE_D);
  driver.key(SDL_SCANCODE_T);
  ASSERT_TRUE(driver.until([&] { return session().trade && driver.shown().window("trade"); }));
  EXPECT_EQ(driver.shown().window("trade")->text, "Trading with Tamsin");
  EXPECT_TRUE(driver.shown().button("Red apple", "trade"));
  move_window(driver, "trade", kBelow);
  // The arrows offered: "How many?" for the stack, then Tamsin accepts what she sees.
  drag(driver, at(driver, "Arrow", "inventory"), at(driver, "Red apple", "trade"));
  ASSERT_TRUE(driver.shows("Offer how many? (1 to 12)", "how-many"));
  how_many(driver, "12");
  ASSERT_TRUE(received([](const ClientMsg& m) { return m == ClientMsg{ClientMsg::Offer{3, 12}}; }));
  // (She accepted the empty trade too, before the offer came.)
  ASSERT_TRUE(driver.until([&] {
    return driver.shown().has_text("They accept.", "trade") && driver.shown().has_text("Worth 12", "trade");
  }));
  EXPECT_TRUE(driver.shown().has_text("Worth 6", "trade"));
  ASSERT_TRUE(driver.click("Accept", "trade"));
  ASSERT_TRUE(driver.until([&] { return !session().trade && carried("Red apple") == 3 && carried("Arrow") == 0; }));
  ASSERT_TRUE(driver.shows("The trade with Tamsin is done.", client::chat::kPanelId));

  // A party of two, Tamsin's bars in the party window.
  say(driver, "/invite Tamsin");
  ASSERT_TRUE(driver.shows("Tamsin · level 4", "party"));
  EXPECT_TRUE(driver.shown().has_text("Hero · level 1 (leader)", "party"));
  EXPECT_TRUE(driver.shown().find(Shown::Kind::Bar, "HP 40 / 40", "party"));

  // The guild charter used: the form, a guild of one, then Tamsin joins and is promoted.
  driver.double_click(at(driver, "Guild charter", "inventory"));
  ASSERT_TRUE(driver.until([&] { return driver.shown().window("found-guild") != nullptr; }));
  ASSERT_TRUE(driver.click_field("guild-name"));
  driver.type("Field Wardens");
  ASSERT_TRUE(driver.click_field("guild-tag"));
  driver.type("FW");
  ASSERT_TRUE(driver.click("Found", "found-guild"));
  ASSERT_TRUE(driver.until([&] { return session().guild && !session().guild_form; }));
  // The guild key (the inventory covers the heads-up display's button).
  driver.key(SDL_SCANCODE_G);
  ASSERT_TRUE(driver.shows("Field Wardens <FW>", "guild"));
  EXPECT_TRUE(driver.shown().has_text("1 of 20 members · you are its leader", "guild"));
  EXPECT_EQ(carried("Guild charter"), 0u);
  say(driver, "/ginvite Tamsin");
  ASSERT_TRUE(driver.shows("2 of 20 members · you are its leader", "guild"));
  ASSERT_TRUE(driver.click("Promote", "guild"));
  ASSERT_TRUE(received([](const ClientMsg& m) { return m == ClientMsg{ClientMsg::Chat{"/gpromote \"Tamsin\""}}; }));
  ASSERT_TRUE(driver.shows("officer", "guild"));
  EXPECT_EQ(session().guild->members.at(1).rank, game_core::guild::GuildRank::Officer);
}

TEST_F(ItemsRun, AQuestIsTakenTheRatKilledTheQuestHandedInAndTheRankingsListTheHero) {
  auto driver = play();
  ASSERT_TRUE(app_);

  // Two steps up and a turn left face the quest giver.
  for (int i = 0; i < 2; ++i) step(driver, SDL_SCANCODE_W);
  face_and<ClientMsg::Interact>(driver, SDL_SCANCODE_A, SDL_SCANCODE_SPACE);
  ASSERT_TRUE(driver.shows("Kill: 1 × Rat", "quest-giver"));
  EXPECT_EQ(driver.shown().window("quest-giver")->text, world::kQuestGiver);
  EXPECT_TRUE(driver.shown().has_text("Needs level 5.", "quest-giver"));
  EXPECT_TRUE(driver.shown().has_text("Reward: 20 experience, 2 Healing potion", "quest-giver"));
  ASSERT_TRUE(driver.click("Accept", "quest-giver"));
  ASSERT_TRUE(driver.shows("Rat trouble: 0 / 1 Rat", "quests"));
  EXPECT_TRUE(driver.shown().button("Abandon", "quest-giver"));

  // Five steps down face the rat; the attack key held until it dies.
  for (int i = 0; i < 5; ++i) step(driver, SDL_SCANCODE_S);
  driver.hold(SDL_SCANCODE_LCTRL, true);
  const bool dead = driver.until([&] { return driver.shown().has_text("Rat trouble: done, hand it in", "quests"); }, 30s);
  driver.hold(SDL_SCANCODE_LCTRL, false);
  driver.frame();
  ASSERT_TRUE(dead);

  // Its tail, dropped in front, picked up.
  driver.key(SDL_SCANCODE_SPACE);
  ASSERT_TRUE(driver.until([&] { return carried("Rat tail") == 1; }));
  EXPECT_TRUE(driver.shows("You pick up Rat tail.", client::chat::kPanelId));

  // Back to her: "Hand in" pays.
  for (int i = 0; i < 5; ++i) step(driver, SDL_SCANCODE_W);
  face_and<ClientMsg::Interact>(driver, SDL_SCANCODE_A, SDL_SCANCODE_SPACE);
  ASSERT_TRUE(driver.click("Hand in", "quest-giver"));
  ASSERT_TRUE(driver.shows("Done.", "quest-giver"));
  EXPECT_TRUE(session().quests.empty());
  EXPECT_EQ(carried("Healing potion"), 5u);
  EXPECT_TRUE(driver.shows("Quest done: Rat trouble.", client::chat::kPanelId));

  // The rankings: asked on opening, the hero at level 2 below the famous.
  ASSERT_TRUE(driver.click("Top", "stats-panel"));
  ASSERT_TRUE(driver.shows("Aldra", "rankings"));
  EXPECT_TRUE(received([](const ClientMsg& m) { return m == ClientMsg{ClientMsg::RequestRankings{}}; }));
  const auto texts = driver.shown().texts("rankings");
  const auto hero = std::find(texts.begin(), texts.end(), "Hero");
  ASSERT_NE(hero, texts.end());
  EXPECT_THAT(std::vector<std::string>(hero - 1, hero + 3), ::testing::ElementsAre("5", "Hero", "Wanderer", "2"));
}

}  // namespace
