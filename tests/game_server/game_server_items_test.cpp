// The scripted world's items, shop, bank, trade, party, guild, quests and rankings, played by
// bare clients over QUIC (and the quests' kill count through the handlers themselves).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "game_server_testing.hpp"
#include "play.hpp"

namespace {

using namespace game_server::testing;
namespace world = game_server::world;
using game_core::guild::GuildRank;
using game_core::item::WornSlot;
using game_core::movement::Direction;
using game_core::quest::QuestStatus;
using protocol::ItemView;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::Pair;

// Reads batches until one holds a T (the world's clock sends batches of its own: a monster's
// words, a partner's answer), and gives that batch.
template <class T>
std::vector<ServerMsg> until(Client& client) {
  for (int i = 0; i < 50; ++i) {
    auto batch = client.read();
    if (batch.empty()) break;
    if (first_of<T>(batch)) return batch;
  }
  ADD_FAILURE() << "no such message came";
  return {};
}
template <class T>
std::vector<ServerMsg> answer(Client& client, const ClientMsg& msg) {
  client.send(msg);
  return until<T>(client);
}

// The system line of a batch, or "".
std::string said(const std::vector<ServerMsg>& batch) {
  const auto* l = first_of<ServerMsg::SystemLine>(batch);
  return l ? l->text : "";
}

ServerMsg::Inventory inventory(Client& client, const ClientMsg& msg) {
  auto batch = answer<ServerMsg::Inventory>(client, msg);
  const auto* inv = first_of<ServerMsg::Inventory>(batch);
  return inv ? *inv : ServerMsg::Inventory{};
}

// Walks by steps, reading each answer.
void walk(Client& client, std::initializer_list<Direction> steps) {
  for (Direction d : steps) answer<ServerMsg::PlayerMoved>(client, ClientMsg::Step{d, false});
}

// Reads trade views until one passes the test.
protocol::TradeView trade_until(Client& client, const std::function<bool(const protocol::TradeView&)>& test) {
  for (int i = 0; i < 50; ++i) {
    auto batch = until<ServerMsg::Trade>(client);
    if (batch.empty()) break;
    for (const auto& m : batch) {
      if (auto* t = m.get_if<ServerMsg::Trade>(); t && test(t->trade)) return t->trade;
    }
  }
  ADD_FAILURE() << "no such trade view came";
  return {};
}

// The tile of the meadow's special tile of kind K.
template <class K>
game_core::map::TilePos meadow_tile() {
  for (const auto& a : world::meadow_package().map.attributes) {
    if (a.kind.is<K>()) return a.pos;
  }
  ADD_FAILURE() << "no such tile on the meadow";
  return {};
}

// From kStart over the field's right edge onto the meadow, then to the tile above its shop
// tile, facing it.
void to_the_shop(Client& client) {
  walk(client, {Direction::Down, Direction::Down});
  for (int i = 0; i < 14; ++i) walk(client, {Direction::Right});
  const auto entered = answer<ServerMsg::EnterMap>(client, ClientMsg::Step{Direction::Right, false});
  ASSERT_EQ(first_of<ServerMsg::EnterMap>(entered)->map, world::meadow_id());
  const auto shop = meadow_tile<game_core::attribute::AttributeKind::Shop>();
  for (int i = 0; i < shop.x; ++i) walk(client, {Direction::Right});
  walk(client, {Direction::Down});
}

ItemView with_count(std::string_view name, std::uint32_t count) { return world::item(name, count); }

class ItemsTest : public GameServerTest {
 protected:
  // Enters as a new character and gives the entering batch.
  std::vector<ServerMsg> play(Client& client, const std::string& name) {
    auto entered = enter(client, name);
    const auto* in = first_of<ServerMsg::EnteredGame>(entered);
    EXPECT_NE(in, nullptr);
    if (in) me_ = in->player;
    return entered;
  }
  game_core::PlayerId me_ = 0;
};

TEST_F(ItemsTest, ANewCharacterCarriesWearsAndBanksTheStartingItemsAndSeesTheQuestGiver) {
  Client client(*server_, cert_);
  const auto entered = play(client, "ann");
  const auto* inv = first_of<ServerMsg::Inventory>(entered);
  ASSERT_NE(inv, nullptr);
  EXPECT_EQ(inv->bag, world::starting_bag());
  EXPECT_EQ(inv->worn, world::starting_worn());
  EXPECT_EQ(inv->bank, world::starting_bank());
  ASSERT_EQ(inv->bag.size(), world::kBagSlots);
  EXPECT_EQ(inv->bag[0], with_count(world::kGold, 120));
  // The worn armour and cap add their bonus to the sheet.
  const ServerMsg::CharacterSheet* sheet = nullptr;
  for (const auto& m : entered) {
    if (auto* s = m.get_if<ServerMsg::CharacterSheet>()) sheet = s;
  }
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->sheet.item_stats, (game_core::stats::Stats{0, 3, 0, 0, 0}));
  EXPECT_THAT(first_of<ServerMsg::Quests>(entered)->quests, ::testing::IsEmpty());
  EXPECT_FALSE(first_of<ServerMsg::Guild>(entered)->guild);

  const auto* map = first_of<ServerMsg::EnterMap>(entered);
  ASSERT_NE(map, nullptr);
  EXPECT_THAT(map->monsters, ::testing::Contains(world::quest_giver()));
}

TEST_F(ItemsTest, ItemsAreWornTakenOffUsedMovedDroppedAndPickedUp) {
  Client client(*server_, cert_);
  play(client, "bea");

  // The sword is worn: its bag slot empties and the sheet gains its bonus.
  auto batch = answer<ServerMsg::CharacterSheet>(client, ClientMsg::Wear{1});
  auto* inv = first_of<ServerMsg::Inventory>(batch);
  ASSERT_NE(inv, nullptr);
  EXPECT_FALSE(inv->bag[1]);
  EXPECT_THAT(inv->worn, ::testing::Contains(Pair(WornSlot::Weapon, Field(&ItemView::name, "Short sword"))));
  EXPECT_EQ(first_of<ServerMsg::CharacterSheet>(batch)->sheet.item_stats, (game_core::stats::Stats{2, 3, 0, 1, 0}));
  // Taken off, it goes to the first free slot.
  auto off = inventory(client, ClientMsg::TakeOff{WornSlot::Weapon});
  ASSERT_TRUE(off.bag[1]);
  EXPECT_EQ(off.bag[1]->name, "Short sword");
  EXPECT_EQ(off.bag[1]->durability->current, 30);
  EXPECT_EQ(off.worn, world::starting_worn());
  EXPECT_EQ(said(answer<ServerMsg::SystemLine>(client, ClientMsg::Wear{2})), "You can't wear Healing potion.");

  // A potion is used up, healing the figure (already whole: by nothing).
  batch = answer<ServerMsg::VitalChanged>(client, ClientMsg::UseItem{2});
  EXPECT_EQ(first_of<ServerMsg::Inventory>(batch)->bag[2], with_count("Healing potion", 2));
  EXPECT_EQ(first_of<ServerMsg::VitalChanged>(batch)->health, (protocol::Health{30, 30}));
  EXPECT_EQ(said(batch), "You use the Healing potion.");
  // The charter opens the form to found a guild.
  EXPECT_TRUE(first_of<ServerMsg::GuildCharter>(answer<ServerMsg::GuildCharter>(client, ClientMsg::UseItem{4})));

  // Moving: onto an empty slot, then onto a stack of the same name, which merges.
  EXPECT_EQ(inventory(client, ClientMsg::MoveItem{2, 10}).bag[10], with_count("Healing potion", 2));
  const auto moved = inventory(client, ClientMsg::MoveItem{10, 2});
  EXPECT_EQ(moved.bag[2], with_count("Healing potion", 2));
  EXPECT_FALSE(moved.bag[10]);

  // A split of the arrows lies on my tile; picking it up merges it back.
  batch = answer<ServerMsg::GroundItemAppeared>(client, ClientMsg::DropItem{3, 5});
  EXPECT_EQ(first_of<ServerMsg::Inventory>(batch)->bag[3], with_count("Arrow", 7));
  const auto ground = first_of<ServerMsg::GroundItemAppeared>(batch)->item;
  EXPECT_EQ(ground.pos, world::kStart);
  EXPECT_EQ(ground.item, with_count("Arrow", 5));
  EXPECT_EQ(said(batch), "You drop 5 Arrow.");
  batch = answer<ServerMsg::GroundItemGone>(client, ClientMsg::Interact{});
  EXPECT_EQ(first_of<ServerMsg::GroundItemGone>(batch)->item, ground.id);
  EXPECT_EQ(first_of<ServerMsg::Inventory>(batch)->bag[3], with_count("Arrow", 12));

  // More than the stack drops the stack; it is picked up again from the tile in front.
  batch = answer<ServerMsg::GroundItemAppeared>(client, ClientMsg::DropItem{3, 500});
  EXPECT_FALSE(first_of<ServerMsg::Inventory>(batch)->bag[3]);
  EXPECT_EQ(first_of<ServerMsg::GroundItemAppeared>(batch)->item.item.count, 12u);
  walk(client, {Direction::Up});
  client.send(ClientMsg::Turn{Direction::Down});
  batch = answer<ServerMsg::GroundItemGone>(client, ClientMsg::Interact{});
  EXPECT_EQ(first_of<ServerMsg::Inventory>(batch)->bag[3], with_count("Arrow", 12));
  EXPECT_EQ(said(batch), "You pick up 12 Arrow.");
}

TEST_F(ItemsTest, TheShopSellsBuysAndRepairsForGoldWhileItIsOpen) {
  Client client(*server_, cert_);
  play(client, "cal");
  EXPECT_EQ(said(answer<ServerMsg::SystemLine>(client, ClientMsg::Buy{0})), "No shop is open.");

  // Facing the meadow's shop tile.
  to_the_shop(client);
  auto batch = answer<ServerMsg::Shop>(client, ClientMsg::Interact{});
  EXPECT_EQ(first_of<ServerMsg::Shop>(batch)->shop, world::shop());

  // A potion for 10 gold joins the stack.
  auto bought = inventory(client, ClientMsg::Buy{0});
  EXPECT_EQ(bought.bag[0], with_count(world::kGold, 110));
  EXPECT_EQ(bought.bag[2], with_count("Healing potion", 4));
  // One arrow sells at half its worth of 1: nothing, but it goes.
  auto sold = inventory(client, ClientMsg::SellOne{3});
  EXPECT_EQ(sold.bag[3], with_count("Arrow", 11));
  // The sword sells for 20.
  sold = inventory(client, ClientMsg::SellOne{1});
  EXPECT_FALSE(sold.bag[1]);
  EXPECT_EQ(sold.bag[0], with_count(world::kGold, 130));
  EXPECT_EQ(said(answer<ServerMsg::SystemLine>(client, ClientMsg::SellOne{0})), "The shop doesn't buy Gold coin.");

  // Repairs: the cap alone (40 × 5 / 80 = 2.5, so 3), then all that is worn (the armour:
  // 60 × 30 / 100 = 18).
  auto mended = inventory(client, ClientMsg::RepairItem{game_core::item::ItemPlace::Worn{WornSlot::Helmet}});
  EXPECT_EQ(mended.bag[0], with_count(world::kGold, 127));
  EXPECT_THAT(mended.worn, ::testing::Contains(Pair(WornSlot::Helmet, world::item("Iron cap"))));
  mended = inventory(client, ClientMsg::RepairAllWorn{});
  EXPECT_EQ(mended.bag[0], with_count(world::kGold, 109));
  EXPECT_THAT(mended.worn, ElementsAre(Pair(WornSlot::Armour, world::item("Leather armour")),
                                       Pair(WornSlot::Helmet, world::item("Iron cap"))));
  EXPECT_EQ(said(answer<ServerMsg::SystemLine>(client, ClientMsg::RepairAllWorn{})), "Nothing needs repairing.");

  // Buying beyond my gold is refused, and nothing changes.
  for (int i = 0; i < 4; ++i) inventory(client, ClientMsg::Buy{2});
  EXPECT_EQ(said(answer<ServerMsg::SystemLine>(client, ClientMsg::Buy{2})), "You can't afford Wooden shield.");
  const auto after = inventory(client, ClientMsg::MoveItem{5, 6});
  EXPECT_EQ(after.bag[0], with_count(world::kGold, 9));

  // Closed, it sells nothing.
  client.send(ClientMsg::CloseShop{});
  EXPECT_EQ(said(answer<ServerMsg::SystemLine>(client, ClientMsg::Buy{3})), "No shop is open.");
}

TEST_F(ItemsTest, TheBankTakesGivesAndMovesStacksWhileItIsOpen) {
  Client client(*server_, cert_);
  play(client, "dov");
  EXPECT_EQ(said(answer<ServerMsg::SystemLine>(client, ClientMsg::Deposit{0, 1})), "The bank is closed.");

  // Past the shop tile to the one left of the bank tile, facing it.
  to_the_shop(client);
  walk(client, {Direction::Down, Direction::Right});
  const auto shop = meadow_tile<game_core::attribute::AttributeKind::Shop>();
  ASSERT_EQ(meadow_tile<game_core::attribute::AttributeKind::Bank>(),
            (game_core::map::TilePos{static_cast<std::uint16_t>(shop.x + 2), shop.y}));
  auto batch = answer<ServerMsg::BankOpened>(client, ClientMsg::Interact{});
  ASSERT_TRUE(first_of<ServerMsg::Inventory>(batch));

  // Part of the gold joins the bank's gold; the arrows take a free bank slot.
  auto inv = inventory(client, ClientMsg::Deposit{0, 20});
  EXPECT_EQ(inv.bag[0], with_count(world::kGold, 100));
  EXPECT_EQ(inv.bank[0], with_count(world::kGold, 520));
  inv = inventory(client, ClientMsg::Deposit{3, 12});
  EXPECT_FALSE(inv.bag[3]);
  EXPECT_EQ(inv.bank[2], with_count("Arrow", 12));
  // Moved to another bank slot, then withdrawn in part.
  inv = inventory(client, ClientMsg::MoveInBank{2, 7});
  EXPECT_FALSE(inv.bank[2]);
  EXPECT_EQ(inv.bank[7], with_count("Arrow", 12));
  inv = inventory(client, ClientMsg::Withdraw{7, 4});
  EXPECT_EQ(inv.bank[7], with_count("Arrow", 8));
  EXPECT_EQ(inv.bag[3], with_count("Arrow", 4));
  // The apples come out whole.
  inv = inventory(client, ClientMsg::Withdraw{1, 99});
  EXPECT_FALSE(inv.bank[1]);
  EXPECT_THAT(inv.bag, ::testing::Contains(std::optional(with_count("Red apple", 4))));

  client.send(ClientMsg::CloseBank{});
  EXPECT_EQ(said(answer<ServerMsg::SystemLine>(client, ClientMsg::Withdraw{0, 1})), "The bank is closed.");
}

// The shop, the bank and a trade end when the character leaves the world; the client, which
// keeps their windows until told, is told on entering again.
TEST_F(ItemsTest, WhatWasOpenOnLeavingIsClosedOnEnteringAgain) {
  struct Case {
    const char* name;
    std::function<void(Client&)> open;
    ServerMsg closed;
  };
  const Case cases[] = {
      {"shop",
       [](Client& c) {
         to_the_shop(c);
         answer<ServerMsg::Shop>(c, ClientMsg::Interact{});
       },
       ServerMsg::ShopClosed{}},
      {"bank",
       [](Client& c) {
         to_the_shop(c);
         walk(c, {Direction::Down, Direction::Right});
         answer<ServerMsg::BankOpened>(c, ClientMsg::Interact{});
       },
       ServerMsg::BankClosed{}},
      {"trade",
       [](Client& c) {
         walk(c, {Direction::Right});
         answer<ServerMsg::Trade>(c, ClientMsg::RequestTrade{});
       },
       ServerMsg::TradeClosed{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Client client(*server_, cert_);
    play(client, c.name);
    c.open(client);
    const auto list = answer<ServerMsg::Characters>(client, ClientMsg::LeaveGame{});
    EXPECT_THAT(list, ::testing::Not(::testing::Contains(c.closed)));
    const auto again = answer<ServerMsg::EnteredGame>(
        client, ClientMsg::PlayCharacter{first_of<ServerMsg::Characters>(list)->characters.at(0).id});
    EXPECT_THAT(again, ::testing::Contains(c.closed));
  }
}

TEST_F(ItemsTest, TheScriptedPlayerTradesAcceptingEachOfferOnceSeen) {
  Client client(*server_, cert_);
  play(client, "eve");
  EXPECT_EQ(said(answer<ServerMsg::SystemLine>(client, ClientMsg::RequestTrade{})),
            "There is nobody in front of you to trade with.");

  // One step right faces the scripted player.
  walk(client, {Direction::Right});
  auto batch = answer<ServerMsg::Trade>(client, ClientMsg::RequestTrade{});
  auto view = first_of<ServerMsg::Trade>(batch)->trade;
  EXPECT_EQ(view.partner, world::kScriptedPlayerName);
  EXPECT_EQ(view.their_offer, world::scripted_offer());
  EXPECT_EQ(view.their_worth, 6u);
  EXPECT_FALSE(view.they_accept);
  // It accepts a moment later.
  EXPECT_TRUE(first_of<ServerMsg::Trade>(until<ServerMsg::Trade>(client))->trade.they_accept);

  // An offer clears the acceptance; offering more of the same stack adds up to the stack.
  view = first_of<ServerMsg::Trade>(answer<ServerMsg::Trade>(client, ClientMsg::Offer{3, 5}))->trade;
  EXPECT_FALSE(view.they_accept);
  EXPECT_EQ(view.my_offer, (std::vector{std::pair(std::uint16_t{3}, with_count("Arrow", 5))}));
  client.send(ClientMsg::Offer{3, 50});
  client.send(ClientMsg::Offer{2, 1});
  view = trade_until(client, [](const auto& v) { return v.my_offer.size() == 2 && v.they_accept; });
  EXPECT_EQ(view.my_offer[0], std::pair(std::uint16_t{3}, with_count("Arrow", 12)));
  EXPECT_EQ(view.my_offer[1], std::pair(std::uint16_t{2}, with_count("Healing potion", 1)));
  EXPECT_EQ(view.my_worth, 22u);
  // The potion is taken back.
  client.send(ClientMsg::TakeBack{1});
  view = trade_until(client, [](const auto& v) { return v.my_offer.size() == 1; });
  EXPECT_FALSE(view.they_accept);

  // Accepting ends it: the arrows for the apples.
  batch = answer<ServerMsg::TradeClosed>(client, ClientMsg::AcceptTrade{});
  const auto* inv = first_of<ServerMsg::Inventory>(batch);
  ASSERT_NE(inv, nullptr);
  // The apples take the slot the arrows left.
  EXPECT_EQ(inv->bag[3], with_count("Red apple", 3));
  EXPECT_EQ(inv->bag[2], with_count("Healing potion", 3));
  EXPECT_EQ(said(batch), "The trade with Tamsin is done.");

  // A second trade, cancelled.
  answer<ServerMsg::Trade>(client, ClientMsg::RequestTrade{});
  batch = answer<ServerMsg::TradeClosed>(client, ClientMsg::CancelTrade{});
  EXPECT_EQ(said(batch), "The trade was cancelled.");
}

TEST_F(ItemsTest, APartyAndAGuildWithTheScriptedPlayerAndAnotherPlayer) {
  Client ann(*server_, cert_);
  play(ann, "ann");
  const auto ann_id = me_;
  Client bo(*server_, cert_);
  play(bo, "bo");
  const auto bo_id = me_;
  // Players in front of each other do not trade; the scripted player does.
  walk(bo, {Direction::Down});
  EXPECT_EQ(said(answer<ServerMsg::SystemLine>(ann, ClientMsg::RequestTrade{})),
            "Players don't trade with each other here; Tamsin does.");

  // The scripted player joins at once.
  auto batch = answer<ServerMsg::Party>(ann, ClientMsg::Chat{"/invite Tamsin"});
  auto party = first_of<ServerMsg::Party>(batch)->members;
  ASSERT_EQ(party.size(), 2u);
  EXPECT_EQ(party[0].name, "ann's hero");
  EXPECT_EQ(party[0].id, ann_id);
  EXPECT_EQ(party[1].id, world::kScriptedPlayer);
  EXPECT_EQ(party[1].hp, world::kScriptedHp);
  EXPECT_TRUE(party[1].same_map);
  EXPECT_EQ(said(batch), "Tamsin joins the party.");
  // Another player is asked, and joins.
  ann.send(ClientMsg::Chat{"/invite \"bo's hero\""});
  EXPECT_EQ(first_of<ServerMsg::PartyInvite>(until<ServerMsg::PartyInvite>(bo))->from, "ann's hero");
  bo.send(ClientMsg::AnswerParty{true});
  EXPECT_EQ(first_of<ServerMsg::Party>(until<ServerMsg::Party>(bo))->members.size(), 3u);
  EXPECT_EQ(first_of<ServerMsg::Party>(until<ServerMsg::Party>(ann))->members.size(), 3u);
  // Party chat reaches both; leaving shrinks the party.
  bo.send(ClientMsg::Chat{"/p hi all"});
  EXPECT_EQ(*first_of<ServerMsg::Chat>(until<ServerMsg::Chat>(ann)),
            (ServerMsg::Chat{protocol::ChatKind::Party, "bo's hero", "hi all"}));
  EXPECT_THAT(first_of<ServerMsg::Party>(answer<ServerMsg::Party>(bo, ClientMsg::Chat{"/leave"}))->members, ::testing::IsEmpty());
  EXPECT_EQ(first_of<ServerMsg::Party>(until<ServerMsg::Party>(ann))->members.size(), 2u);

  // The guild: a bad name is refused and the form stays; a good one uses up the charter.
  EXPECT_EQ(said(answer<ServerMsg::SystemLine>(ann, ClientMsg::FoundGuild{"X1", "T"})),
            "Names are 3–20 letters; tags 1–4 letters or digits.");
  batch = answer<ServerMsg::Guild>(ann, ClientMsg::FoundGuild{"Field Wardens", "FW"});
  auto guild = *first_of<ServerMsg::Guild>(batch)->guild;
  EXPECT_EQ(guild.name, "Field Wardens");
  EXPECT_EQ(guild.my_rank, GuildRank::Leader);
  EXPECT_EQ(guild.max_members, world::kGuildMembers);
  EXPECT_EQ(*first_of<ServerMsg::GuildTagChanged>(batch),
            (ServerMsg::GuildTagChanged{ann_id, protocol::GuildBadge{"FW", GuildRank::Leader}}));
  EXPECT_EQ(std::count_if(first_of<ServerMsg::Inventory>(batch)->bag.begin(), first_of<ServerMsg::Inventory>(batch)->bag.end(),
                     [](const auto& s) { return s && s->name == "Guild charter"; }),
            0);
  EXPECT_EQ(said(answer<ServerMsg::SystemLine>(bo, ClientMsg::FoundGuild{"Other Guild", "FW"})), "That name or tag is taken.");

  // The scripted player joins, is promoted; the other player is asked and joins.
  batch = answer<ServerMsg::Guild>(ann, ClientMsg::Chat{"/ginvite Tamsin"});
  guild = *first_of<ServerMsg::Guild>(batch)->guild;
  EXPECT_THAT(guild.members, ElementsAre(protocol::GuildMemberView{"ann's hero", GuildRank::Leader, true},
                                         protocol::GuildMemberView{"Tamsin", GuildRank::Member, true}));
  guild = *first_of<ServerMsg::Guild>(answer<ServerMsg::Guild>(ann, ClientMsg::Chat{"/gpromote \"Tamsin\""}))->guild;
  EXPECT_EQ(guild.members[1].rank, GuildRank::Officer);
  EXPECT_EQ(said(answer<ServerMsg::SystemLine>(ann, ClientMsg::Chat{"/ginvite bo's hero"})),
            "You invite bo's hero to Field Wardens.");
  EXPECT_EQ(*first_of<ServerMsg::GuildInvite>(until<ServerMsg::GuildInvite>(bo)),
            (ServerMsg::GuildInvite{"ann's hero", "Field Wardens"}));
  bo.send(ClientMsg::AnswerGuild{true});
  guild = *first_of<ServerMsg::Guild>(until<ServerMsg::Guild>(bo))->guild;
  EXPECT_EQ(guild.members.size(), 3u);
  EXPECT_EQ(guild.my_rank, GuildRank::Member);
  // A member may not promote; the leader may not leave a guild of three.
  EXPECT_EQ(said(answer<ServerMsg::SystemLine>(bo, ClientMsg::Chat{"/gpromote \"Tamsin\""})), "You may not do that.");
  EXPECT_EQ(said(answer<ServerMsg::SystemLine>(ann, ClientMsg::Chat{"/gleave"})), "Make someone else the leader first.");
  // Removed, the other player is in no guild and loses the badge.
  ann.send(ClientMsg::Chat{"/gremove \"bo's hero\""});
  batch = until<ServerMsg::Guild>(bo);
  EXPECT_FALSE(first_of<ServerMsg::Guild>(batch)->guild);
  EXPECT_THAT(batch, ::testing::Contains(ServerMsg{ServerMsg::GuildTagChanged{bo_id, std::nullopt}}));
}

// A member who leaves the world, however it goes, shows as gone in the others' guild and party
// windows, and as back once it enters again.
TEST_F(ItemsTest, GuildAndPartyWindowsFollowAMemberLeavingAndComingBack) {
  Client mod(*server_, cert_);
  play(mod, "moderator");
  auto bo = std::make_unique<Client>(*server_, cert_);
  play(*bo, "bo");
  answer<ServerMsg::Guild>(mod, ClientMsg::FoundGuild{"Field Wardens", "FW"});
  mod.send(ClientMsg::Chat{"/ginvite bo's hero"});
  until<ServerMsg::GuildInvite>(*bo);
  answer<ServerMsg::Guild>(*bo, ClientMsg::AnswerGuild{true});
  mod.send(ClientMsg::Chat{"/invite bo's hero"});
  until<ServerMsg::PartyInvite>(*bo);
  answer<ServerMsg::Party>(*bo, ClientMsg::AnswerParty{true});
  until<ServerMsg::Party>(mod);  // the moderator's views of bo joining

  // The moderator's windows after the next guild view: whether bo shows as online, and the
  // party's names.
  const auto windows = [&] {
    std::optional<bool> online;
    std::vector<std::string> party;
    for (int i = 0; i < 10 && !online; ++i) {
      for (const auto& m : until<ServerMsg::Guild>(mod)) {
        if (const auto* g = m.get_if<ServerMsg::Guild>(); g && g->guild) {
          for (const auto& member : g->guild->members)
            if (member.name == "bo's hero") online = member.online;
        }
        if (const auto* p = m.get_if<ServerMsg::Party>()) {
          party.clear();
          for (const auto& member : p->members) party.push_back(member.name);
        }
      }
    }
    return std::pair(online.value_or(false), party);
  };
  const auto back_from_the_list = [&] {
    const auto list = until<ServerMsg::Characters>(*bo);
    answer<ServerMsg::EnteredGame>(*bo, ClientMsg::PlayCharacter{first_of<ServerMsg::Characters>(list)->characters.at(0).id});
  };
  struct Case {
    const char* how;
    std::function<void()> away;
    std::function<void()> back;
  };
  const Case cases[] = {
      {"leaves the game", [&] { bo->send(ClientMsg::LeaveGame{}); }, back_from_the_list},
      {"is kicked", [&] { mod.send(ClientMsg::Chat{"/kick bo's hero"}); }, back_from_the_list},
      {"loses the connection", [&] { bo.reset(); },
       [&] {
         bo = std::make_unique<Client>(*server_, cert_);
         const auto in = bo->ask(ClientMsg::LogIn{"bo", "any password", false});
         answer<ServerMsg::EnteredGame>(*bo, ClientMsg::PlayCharacter{first_of<ServerMsg::LoggedIn>(in)->characters.at(0).id});
       }},
  };
  const std::vector<std::string> both{"moderator's hero", "bo's hero"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    c.away();
    EXPECT_EQ(windows(), std::pair(false, std::vector<std::string>{"moderator's hero"}));
    c.back();
    EXPECT_EQ(windows(), std::pair(true, both));
  }
}

TEST_F(ItemsTest, TheQuestGiverOffersHerQuestsWhichAreTakenAbandonedAndTakenAgain) {
  Client client(*server_, cert_);
  play(client, "fay");
  // Two steps up and a bump to the left face her.
  walk(client, {Direction::Up, Direction::Up, Direction::Left});
  auto batch = answer<ServerMsg::QuestGiver>(client, ClientMsg::Interact{});
  auto giver = *first_of<ServerMsg::QuestGiver>(batch);
  EXPECT_EQ(giver.npc, world::kQuestGiver);
  ASSERT_EQ(giver.quests.size(), 2u);
  EXPECT_TRUE(giver.quests[0].status.is<QuestStatus::Available>());
  EXPECT_EQ(giver.quests[1].status, QuestStatus{QuestStatus::NeedsLevel{5}});
  const auto rats = giver.quests[0].id;

  batch = answer<ServerMsg::QuestGiver>(client, ClientMsg::AcceptQuest{rats});
  EXPECT_EQ(first_of<ServerMsg::QuestGiver>(batch)->quests[0].status, QuestStatus{QuestStatus::InProgress{0}});
  ASSERT_EQ(first_of<ServerMsg::Quests>(batch)->quests.size(), 1u);
  EXPECT_EQ(said(batch), "Quest taken: Rat trouble.");
  EXPECT_EQ(said(answer<ServerMsg::SystemLine>(client, ClientMsg::HandInQuest{rats})), "That quest isn't done yet.");
  EXPECT_EQ(said(answer<ServerMsg::SystemLine>(client, ClientMsg::AcceptQuest{giver.quests[1].id})),
            "You can't take that quest now.");

  batch = answer<ServerMsg::Quests>(client, ClientMsg::AbandonQuest{rats});
  EXPECT_THAT(first_of<ServerMsg::Quests>(batch)->quests, ::testing::IsEmpty());
  EXPECT_TRUE(first_of<ServerMsg::QuestGiver>(batch)->quests[0].status.is<QuestStatus::Available>());

  // She is not to be fought, nor chosen as a target.
  EXPECT_EQ(said(answer<ServerMsg::SystemLine>(client, ClientMsg::Attack{})), "Old Maren won't fight you.");
  batch = answer<ServerMsg::TargetChanged>(client, ClientMsg::SetTarget{protocol::Who::monster(world::quest_giver().id)});
  EXPECT_FALSE(first_of<ServerMsg::TargetChanged>(batch)->target);
  EXPECT_EQ(said(batch), "Old Maren won't fight you.");
}

TEST_F(ItemsTest, RankingsListEveryoneBestFirstWithinAClassOrAll) {
  Client client(*server_, cert_);
  play(client, "gus");
  auto all = first_of<ServerMsg::Rankings>(answer<ServerMsg::Rankings>(client, ClientMsg::RequestRankings{}))->rankings;
  EXPECT_FALSE(all.class_name);
  const std::string wanderer = world::only_class().name;
  EXPECT_THAT(all.classes, ElementsAre("Knight", "Mage", wanderer));
  EXPECT_THAT(all.rankings, ElementsAre(protocol::Ranking{"Aldra", "Knight", 12}, protocol::Ranking{"Brannoc", "Mage", 9},
                                        protocol::Ranking{"Tamsin", wanderer, world::kScriptedLevel},
                                        protocol::Ranking{"Wren", wanderer, 2}, protocol::Ranking{"gus's hero", wanderer, 1}));
  auto mages = first_of<ServerMsg::Rankings>(answer<ServerMsg::Rankings>(client, ClientMsg::RequestRankings{"Mage"}))->rankings;
  EXPECT_EQ(mages.class_name, "Mage");
  EXPECT_THAT(mages.rankings, ElementsAre(protocol::Ranking{"Brannoc", "Mage", 9}));
  EXPECT_EQ(mages.classes, all.classes);
}

// The kill count and the hand-in, through the handlers in-process: combat counts each kill.
TEST(QuestKills, AKillOfTheQuestsMonsterMakesItReadyAndHandingItInPaysOnce) {
  game_server::Game game;
  game_server::populate(game);
  game_server::populate_people(game);
  auto& c = game.characters[1];
  c.summary = {1, "Hob", 0, world::only_class().name, 1, {}, false};
  c.sheet.level = 1;
  c.map = world::field_id();
  c.pos = {5, 3};
  c.facing = Direction::Left;
  c.belongings.bag = world::starting_bag();
  auto& client = *game.clients.emplace_back(std::make_unique<game_server::Client>());
  client.account = "hob";
  client.playing = &c;
  client.player = 7;
  const auto rats = world::quests()[0].view.id;
  const auto take = [&](const ClientMsg& msg) {
    client.outbox.clear();
    EXPECT_TRUE(game_server::play_social(game, client, msg));
    return client.outbox;
  };

  take(ClientMsg::AcceptQuest{rats});
  client.outbox.clear();
  game_server::count_kill(game, client, "Wolf");  // not the quest's monster
  EXPECT_TRUE(client.outbox.empty());
  game_server::count_kill(game, client, "Rat");
  auto log = first_of<ServerMsg::Quests>(client.outbox);
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(log->quests.size(), 1u);
  EXPECT_EQ(log->quests[0].kills, 1);
  EXPECT_TRUE(log->quests[0].status.is<QuestStatus::ReadyToHandIn>());
  EXPECT_TRUE(first_of<ServerMsg::QuestGiver>(client.outbox));  // she stands in front
  EXPECT_EQ(said(client.outbox), "Rat trouble: 1 / 1 Rat.");

  const auto paid = take(ClientMsg::HandInQuest{rats});
  EXPECT_EQ(first_of<ServerMsg::CharacterSheet>(paid)->sheet.experience, 20u);
  EXPECT_EQ(first_of<ServerMsg::Inventory>(paid)->bag[2], with_count("Healing potion", 5));
  EXPECT_THAT(first_of<ServerMsg::Quests>(paid)->quests, ::testing::IsEmpty());
  EXPECT_TRUE(first_of<ServerMsg::QuestGiver>(paid)->quests[0].status.is<QuestStatus::Done>());
  EXPECT_EQ(said(take(ClientMsg::HandInQuest{rats})), "That quest isn't done yet.");
  EXPECT_EQ(said(take(ClientMsg::AcceptQuest{rats})), "You can't take that quest now.");
}

}  // namespace
