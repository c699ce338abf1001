/*
 * Feeds server messages about the player's own character, windows, chat and lists to a Session and
 * compares the fields they leave behind. Each test builds a fresh Harness, hands messages over
 * with batch, and reads the Session straight afterwards. Messages in one batch take effect in
 * their order, so several checks depend on what an earlier message of the same batch or test
 * stored. Replies meant for the server are read from the harness net, where most of these messages
 * must leave nothing.
 */
#include <gtest/gtest.h>

#include "client/session/session.hpp"
#include "client/session/session_testing.hpp"

namespace client::session {
namespace {

using namespace std::chrono_literals;
using testing::Harness;
using testing::player_at;
using M = protocol::ServerMsg;
using chat::ChatLine;
using chat::LineKind;

// max_hp is fixed at 100, so the health expected from a sheet is the given hp over 100.
protocol::CharacterSheet sheet_at(std::uint16_t level, std::uint32_t hp) {
  protocol::CharacterSheet s;
  s.level = level;
  s.hp = hp;
  s.max_hp = 100;
  return s;
}

// A sheet is compared with the one before it, so the level sequence 3, 3, 2, 4 may sound just
// once, at the end. The same sheet also has to reach the health of my figure in the world, which
// is why player 1 is entered first.
TEST(SessionCharacter, SheetSoundsOnlyOnAHigherLevelAndSetsMyHealth) {
  Harness h;
  h.enter(1);
  Session& s = h.session();
  h.batch({M::CharacterSheet{sheet_at(3, 50)}});
  EXPECT_TRUE(s.sounds.empty());  // the first sheet never sounds
  EXPECT_EQ(h.character(h.player(1)).health, (protocol::Health{50, 100}));
  // An equal level and a lower one in one batch: neither is a rise. The sheet kept afterwards is
  // the level 2 one, so the next batch is measured against 2.
  h.batch({M::CharacterSheet{sheet_at(3, 60)}, M::CharacterSheet{sheet_at(2, 60)}});
  EXPECT_TRUE(s.sounds.empty());
  h.batch({M::CharacterSheet{sheet_at(4, 70)}});
  // Comparing the whole vector also proves that the three earlier sheets added nothing.
  EXPECT_EQ(s.sounds, std::vector<audio::Sound>{audio::Sound::LevelUp});
  EXPECT_EQ(s.sheet->level, 4);
}

// Walks one session through many messages, so later steps rely on state left by earlier ones.
// Flags such as inventory_open are put back to false by hand between steps; otherwise a window
// that fails to open the inventory would go unnoticed.
TEST(SessionCharacter, ItemsTimersAndWindowsTable) {
  Harness h;
  h.enter(1);
  Session& s = h.session();
  protocol::ItemView sword;
  sword.name = "Sword";
  sword.durability = protocol::Durability{10, 20, 5};
  protocol::ItemView ring;
  ring.name = "Ring";
  protocol::RunningView burn;
  burn.ms_left = 3000;
  protocol::GuildView guild;
  guild.name = "Oaks";
  protocol::TradeView trade;
  trade.partner = "Ann";

  // Inventory has to come first, since the Durability messages after it change what is worn. Of
  // the three, just the sword's applies: its current value goes from 10 to 3, while the ring has
  // no durability to change and the Shield slot is empty.
  h.batch({
      M::Inventory{{sword, std::nullopt}, {{game_core::item::WornSlot::Weapon, sword},
                                           {game_core::item::WornSlot::Helmet, ring}}, {}},
      M::Durability{game_core::item::WornSlot::Weapon, 3},
      M::Durability{game_core::item::WornSlot::Helmet, 9},  // no durability: nothing
      M::Durability{game_core::item::WornSlot::Shield, 9},  // nothing worn there
      M::Cooldown{4, 2500},
      M::RunningEffects{{burn}},
      M::GuildCharter{},
      M::PartyInvite{"Bo"},
      M::GuildInvite{"Cy", "Elms"},
      M::AppearanceOrb{{5, 6, 7}},
      M::Talk{"Elder", "Welcome"},
      M::QuestGiver{"Elder", {}},
  });
  ASSERT_TRUE(s.inventory);
  EXPECT_EQ(s.inventory->items.size(), 2u);
  EXPECT_EQ(s.inventory->worn[0].second.durability->current, 3);
  EXPECT_FALSE(s.inventory->worn[1].second.durability);
  // A cooldown is kept as its end time and its full length, so 2500 ms gives now + 2500 ms paired
  // with 2500 ms. The check needs the harness clock to stand still between the batch and this
  // line.
  EXPECT_EQ(s.cooldowns.at(4), (std::pair{*h.now + 2500ms, Clock::duration(2500ms)}));
  ASSERT_EQ(s.effects.size(), 1u);
  // ms_left is turned into a point in time on arrival: 3000 ms left becomes now + 3000 ms.
  EXPECT_EQ(s.effects[0].second, *h.now + 3000ms);
  // The charter opens the form with both texts empty. An open empty form differs from no form,
  // which is an empty optional.
  EXPECT_EQ(s.guild_form, (std::pair<std::string, std::string>{}));
  EXPECT_EQ(s.party_invite, "Bo");
  EXPECT_EQ(s.guild_invite, (std::pair<std::string, std::string>{"Cy", "Elms"}));
  // The offered looks are kept with an index that starts at 0.
  EXPECT_EQ(s.look_offer, (std::pair{std::vector<std::uint16_t>{5, 6, 7}, std::size_t(0)}));
  // Talk and Sign share the one sign field. Talk brings its own heading, here the speaker, whereas
  // a Sign message is given the heading "Sign", as checked further down.
  EXPECT_EQ(s.sign, (sign::OpenSign{"Elder", "Welcome", std::nullopt}));
  EXPECT_EQ(s.quest_giver->first, "Elder");
  // None of the messages so far may open the inventory, not even the one that fills it.
  EXPECT_FALSE(s.inventory_open);

  // An absent guild view keeps the form; a present one closes it.
  s.guild_form = {"Typed", "TG"};
  h.batch({M::Guild{std::nullopt}});
  EXPECT_TRUE(s.guild_form);
  // The guild view closes the typed form and the charter after it opens a new one, so "Typed" and
  // "TG" must be gone by the end of the batch.
  h.batch({M::Guild{guild}, M::GuildCharter{}, M::Sign{"Keep out"}});
  EXPECT_EQ(s.guild->name, "Oaks");
  EXPECT_EQ(s.guild_form, (std::pair<std::string, std::string>{}));  // a new charter resets it
  EXPECT_EQ(s.sign, (sign::OpenSign{"Sign", "Keep out", std::nullopt}));

  // Windows that open the inventory.
  h.batch({M::BankOpened{}});
  EXPECT_TRUE(s.bank_open && s.inventory_open);
  s.inventory_open = false;
  h.batch({M::BankClosed{}, M::Shop{protocol::ShopView{}}});
  EXPECT_FALSE(s.bank_open);
  EXPECT_TRUE(s.shop && s.inventory_open);
  s.inventory_open = false;
  h.batch({M::ShopClosed{}, M::TradeRequest{"Ann"}});
  EXPECT_FALSE(s.shop);
  EXPECT_EQ(s.trade_request, "Ann");
  // The trade starting also takes away the pending request from Ann, as there is nothing left to
  // answer.
  h.batch({M::Trade{trade}});
  EXPECT_TRUE(s.inventory_open);
  EXPECT_FALSE(s.trade_request);
  // Stands for the player closing the inventory during a trade. A further view of the trade with
  // the same partner must respect that.
  s.inventory_open = false;
  h.batch({M::Trade{trade}});
  EXPECT_FALSE(s.inventory_open);  // the same trade again does not reopen it
  h.batch({M::TradeClosed{}});
  EXPECT_FALSE(s.trade);
  // Nothing above is answered on its own; the trade request was left for the player because
  // decline_trades was not set.
  EXPECT_TRUE(h.net.take_sent().empty());
}

// With decline_trades set, the request is refused at once: trade_request stays empty, so no
// question is shown, and exactly one AnswerTrade with false goes out.
TEST(SessionCharacter, DecliningTradesAnswersAtOnce) {
  Harness h;
  h.session().settings.decline_trades = true;
  h.batch({M::TradeRequest{"Ann"}});
  EXPECT_FALSE(h.session().trade_request);
  auto sent = h.net.take_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], protocol::ClientMsg(protocol::ClientMsg::AnswerTrade{false}));
}

TEST(SessionCharacter, ChatLinesTable) {
  Harness h;
  h.session().utc_offset = 0;
  protocol::Rgb gold{250, 200, 0};
  // Pairs each message with the complete line it must become: text, colour and kind. The "%s{}"
  // row shows that a player's text is put in as it is and not read as a format string. RankUp is
  // the one row whose colour comes through from the message.
  struct Case {
    protocol::ServerMsg msg;
    ChatLine line;
  } cases[] = {
      {M::SystemLine{protocol::SystemLineKind::Admin, "Reboot"}, {"Reboot", std::nullopt, LineKind::Admin}},
      {M::SystemLine{protocol::SystemLineKind::Other, "x"}, {"x", std::nullopt, LineKind::Other}},
      {M::Chat{protocol::ChatKind::Say, "Ann", "hi"}, {"Ann says, 'hi'", std::nullopt, LineKind::Say}},
      {M::Chat{protocol::ChatKind::TellSent, "Bo", "yo"}, {"You tell Bo, 'yo'", std::nullopt, LineKind::Tell}},
      {M::Chat{protocol::ChatKind::Tell, "Bo", "yo"}, {"Bo tells you, 'yo'", std::nullopt, LineKind::Tell}},
      {M::Chat{protocol::ChatKind::Emote, "Bo", "waves"}, {"Bo waves", std::nullopt, LineKind::Emote}},
      {M::Chat{protocol::ChatKind::Guild, "Bo", "go"}, {"[Guild] Bo: go", std::nullopt, LineKind::Guild}},
      {M::Chat{protocol::ChatKind::Party, "Bo", "go"}, {"[Party] Bo: go", std::nullopt, LineKind::Party}},
      {M::Chat{protocol::ChatKind::Broadcast, "Bo", "sale"}, {"Bo: sale", std::nullopt, LineKind::Broadcast}},
      {M::Chat{protocol::ChatKind::BroadcastPlain, "Bo", "%s{}"},
       {"Bo: %s{}", std::nullopt, LineKind::BroadcastPlain}},
      {M::RankUp{"Ann", "Knight", gold}, {"Ann has risen to the rank of Knight!", gold, LineKind::Announcement}},
  };
  // The line is looked up with back(), so each message has to append its line at the end before
  // the next case runs.
  for (auto& c : cases) {
    h.batch({c.msg});
    EXPECT_EQ(h.session().chat.back(), c.line) << c.line.text;
  }
  // An equal count means that each message added exactly one line, with no extra ones in between.
  EXPECT_EQ(h.session().chat.size(), std::size(cases));

  h.batch({M::Presence{"Ann", 7, "Mage", std::nullopt, gold, true},
           M::Presence{"Bo", 2, "Rogue", "the Bold", std::nullopt, true},
           M::Presence{"Cy", 2, "Rogue", std::nullopt, gold, false}});
  auto& chat = h.session().chat;
  // Cuts off the clock time in front of "]: ", which depends on when the test runs. A line without
  // that marker makes substr throw, so the test fails instead of comparing the wrong text.
  auto clock_part = [](const std::string& text) { return text.substr(text.find("]: ")); };
  // Ann has no title, so level and class are shown. Bo has one, and "the Bold" takes the place of
  // both.
  EXPECT_EQ(clock_part(chat[chat.size() - 3].text), "]: Ann (lvl 7 Mage) has entered the Brymoral realm!");
  EXPECT_EQ(chat[chat.size() - 3].colour, gold);
  EXPECT_EQ(chat[chat.size() - 3].kind, LineKind::Entered);
  EXPECT_EQ(clock_part(chat[chat.size() - 2].text), "]: Bo (the Bold) has entered the Brymoral realm!");
  EXPECT_EQ(clock_part(chat.back().text), "]: Cy has left Brymoral!");
  // Cy's message carried gold, but a leaving line drops the colour; it is kept on entering.
  EXPECT_EQ(chat.back().colour, std::nullopt);
  EXPECT_EQ(chat.back().kind, LineKind::Left);
}

// Each of these messages carries a whole list, which replaces the old one instead of being added
// to it. No player is entered first, so the lists must be accepted outside the world as well.
TEST(SessionCharacter, StaffRankingsAndListsReplaceWhatWasThere) {
  Harness h;
  Session& s = h.session();
  protocol::Rankings r;
  r.class_name = "Mage";
  h.batch({M::StaffLists{{protocol::console::OnlinePlayer{}}, {protocol::StaffMap{}, protocol::StaffMap{}}},
           M::Bans{{protocol::StaffBan{}}}, M::Rankings{r}, M::Quests{{protocol::QuestView{}}},
           M::Party{{protocol::PartyMember{}}}, M::Spells{{std::nullopt}}, M::Hotbar{{std::nullopt, std::nullopt}}});
  EXPECT_EQ(s.staff.players.size(), 1u);
  EXPECT_EQ(s.staff.maps.size(), 2u);
  EXPECT_EQ(s.staff.bans.size(), 1u);
  EXPECT_EQ(s.rankings.rankings, r);
  EXPECT_EQ(s.quests.size(), 1u);
  EXPECT_EQ(s.party.size(), 1u);
  EXPECT_EQ(s.spells.size(), 1u);
  EXPECT_EQ(s.hotbar.size(), 2u);
  h.batch({M::StaffLists{{}, {}}, M::Party{{}}});
  EXPECT_TRUE(s.staff.players.empty() && s.staff.maps.empty() && s.party.empty());
  // Bans come in a message of their own, so emptying the players and maps must leave the one ban
  // in place.
  EXPECT_EQ(s.staff.bans.size(), 1u);
}

}  // namespace
}  // namespace client::session
