/*
 * Checks the scripted game server from the client's side: each test connects to the fixture's
 * server, sends messages and compares the batches that come back. A connection passes through
 * three states, from logging in to the character list to playing, and most checks depend on having
 * taken these steps in that order. Other tests use the server's own controls to replace answers,
 * push frames, look at what was received and close connections. The last one sends a large table
 * of odd messages in each state and then checks that the server still answers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "game_server_testing.hpp"

namespace {

using namespace game_server::testing;
using game_core::movement::Direction;
using protocol::Who;

// Every client message with its default fields, then with nonsense indices, counts and names,
// and the slash commands with odd arguments.
template <std::size_t... I>
std::vector<ClientMsg> every_message(std::index_sequence<I...>) {
  // The fold below appends one empty message per index and makes it hold the variant's alternative
  // of that index. A new kind of message is thus covered without a change here, provided it can be
  // built from defaults.
  std::vector<ClientMsg> out;
  (out.emplace_back().value.template emplace<I>(), ...);
  return out;
}

std::vector<ClientMsg> odd_messages() {
  // The largest values serve as indices past the end of a list and as amounts nobody owns. They
  // also catch careless arithmetic, since 65535 + 1 wraps to 0 in 16 bits.
  constexpr std::uint16_t k16 = std::numeric_limits<std::uint16_t>::max();
  constexpr std::uint32_t k32 = std::numeric_limits<std::uint32_t>::max();
  auto all = every_message(std::make_index_sequence<std::variant_size_v<decltype(ClientMsg::value)>>());
  using protocol::HotbarSource;
  using game_core::item::ItemPlace;
  // Where a message has both an index and a second value, mostly only one of them is odd, as in
  // MoveItem{65535, 0} and MoveItem{0, 65535}. Otherwise the check of the first could hide a
  // missing check of the second.
  const ClientMsg odd[] = {
      ClientMsg::MoveItem{k16, 0}, ClientMsg::MoveItem{0, k16}, ClientMsg::Wear{k16}, ClientMsg::DropItem{0, 0},
      ClientMsg::DropItem{3, k32}, ClientMsg::DropItem{k16, 1}, ClientMsg::Buy{k16}, ClientMsg::SellOne{k16},
      ClientMsg::Deposit{k16, 1}, ClientMsg::Deposit{2, k32}, ClientMsg::Withdraw{k16, 1}, ClientMsg::Withdraw{0, k32},
      ClientMsg::MoveInBank{k16, 0}, ClientMsg::MoveInBank{0, k16}, ClientMsg::Offer{k16, 1}, ClientMsg::Offer{0, k32},
      ClientMsg::TakeBack{k16}, ClientMsg::UseItem{k16}, ClientMsg::ForgetSpell{k16}, ClientMsg::CastSpell{k16},
      ClientMsg::SetTarget{Who::monster(k16)}, ClientMsg::SetTarget{Who::player(k32)}, ClientMsg::SetTarget{Who::monster(901)},
      ClientMsg::SetHotbar{255, HotbarSource{HotbarSource::Spell{k16}}}, ClientMsg::SetHotbar{0, HotbarSource{HotbarSource::Item{k16}}},
      ClientMsg::UseHotbar{255}, ClientMsg::ChooseLook{k16}, ClientMsg::RequestRankings{"no such class"},
      ClientMsg::MakeMap{"x", 0, 0}, ClientMsg::MakeMap{"x", k16, k16}, ClientMsg::RepairItem{ItemPlace{ItemPlace::Inventory{k16}}},
      ClientMsg::FoundGuild{"", ""}, ClientMsg::PlayCharacter{-1}, ClientMsg::ChooseName{k32, "x"},
  };
  all.insert(all.end(), std::begin(odd), std::end(odd));
  // Covers commands without arguments, quotes that never close, empty quoted names and numbers at
  // the edge: 4294967295 is the largest in 32 bits and 99999999999 no longer fits.
  for (const char* line : {"/", "/p", "/g", "/invite", "/invite \"", "/ginvite Tamsin", "/gpromote Tamsin", "/gleader \"\"",
                           "/gremove", "/gleave", "/gdisband", "/leave", "/goto \"", "/summon \"\"", "/kick \"",
                           "/mute Tamsin 4294967295", "/mute Tamsin 99999999999", "/ban \"", "/unban \"", "/warp field 65535 65535",
                           "/warp \" 1 1", "/setroot  1 1", "/respawn", "/clearroot", "/ban Tamsin 4294967295 x", "/unban Tamsin"}) {
    all.push_back(ClientMsg::Chat{line});
  }
  return all;
}

TEST_F(GameServerTest, AccountsKeepTheirCharactersAndSavedLoginsWork) {
  Client client(*server_, cert_);
  // The last argument asks for a saved login, which is why a token must come back; the other tests
  // pass false.
  auto first = client.ask(ClientMsg::MakeAccount{"ada", "secret", true});
  ASSERT_EQ(first.size(), 1u);
  const auto* in = first[0].get_if<ServerMsg::LoggedIn>();
  ASSERT_NE(in, nullptr);
  EXPECT_TRUE(in->characters.empty());
  ASSERT_EQ(in->classes.size(), 1u);
  EXPECT_EQ(in->classes[0], game_server::world::only_class());
  ASSERT_TRUE(in->token);
  // The token is copied out because it is used on another connection later, while `in` only points
  // into this batch.
  const auto token = *in->token;

  auto made = client.ask(ClientMsg::MakeCharacter{"Ada", in->classes[0].id, 2});
  ASSERT_EQ(made.size(), 1u);
  ASSERT_TRUE(made[0].is<ServerMsg::CharacterCreated>());

  // A second connection logs in with the token and sees the character.
  Client again(*server_, cert_);
  auto saved = again.ask(ClientMsg::SavedLogIn{token});
  ASSERT_EQ(saved.size(), 1u);
  const auto* back = saved[0].get_if<ServerMsg::LoggedIn>();
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->characters.size(), 1u);
  EXPECT_EQ(back->characters[0].name, "Ada");
  EXPECT_EQ(back->characters[0].look, 2);
  // A login by token does not hand out another one; the client goes on using the token it has.
  EXPECT_FALSE(back->token);

  // This connection is logged in already. The unknown token is refused, yet the connection stays
  // usable, as the next login on it shows.
  auto unknown = again.ask(ClientMsg::SavedLogIn{{9, 9, 9}});
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_TRUE(unknown[0].is<ServerMsg::LoginRefused>());

  // Tokens the test hands the server are accepted too.
  server_->remember({1, 2, 3}, "ada");
  auto given = again.ask(ClientMsg::SavedLogIn{{1, 2, 3}});
  ASSERT_EQ(given.size(), 1u);
  ASSERT_TRUE(given[0].is<ServerMsg::LoggedIn>());
  // The handed-over token was tied to the name "ada", so it must lead to the account made at the
  // start, with its one character.
  EXPECT_EQ(given[0].get_if<ServerMsg::LoggedIn>()->characters.size(), 1u);
}

TEST_F(GameServerTest, PlayingEntersTheMapAndServesItsPackage) {
  Client client(*server_, cert_);
  auto entered = enter(client, "bo");
  // The world, the map and the sheet first; the other areas' windows follow.
  ASSERT_GE(entered.size(), 3u);
  // Positions are checked here, not just presence: the world is message 0, the map 1 and the sheet
  // 2.
  ASSERT_TRUE(entered[0].is<ServerMsg::EnteredGame>());
  const auto* sheet = entered[2].get_if<ServerMsg::CharacterSheet>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->sheet.name, "bo's hero");
  EXPECT_EQ(sheet->sheet.level, 1);
  const auto* map = entered[1].get_if<ServerMsg::EnterMap>();
  ASSERT_NE(map, nullptr);
  const auto package = game_server::world::map_package();
  EXPECT_EQ(map->map, package.map.id);
  // The client compares this revision with the one it has stored to decide whether to ask for the
  // package, so it has to match what is served.
  EXPECT_EQ(map->revision, package.revision());
  // Me, and the scripted player standing there.
  ASSERT_EQ(map->players.size(), 2u);
  EXPECT_EQ(map->players[0].id, entered[0].get_if<ServerMsg::EnteredGame>()->player);
  EXPECT_EQ(map->players[0].pos, game_server::world::kStart);
  EXPECT_EQ(map->players[1], game_server::world::scripted_player());

  auto sent = client.ask(ClientMsg::RequestMap{map->map});
  ASSERT_EQ(sent.size(), 1u);
  const auto* got = sent[0].get_if<ServerMsg::MapPackage>();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(*got->package, package);
  EXPECT_TRUE(package.map.codec_valid());
  EXPECT_TRUE(package.map.music && game_core::map::is_music_name(*package.map.music));  // the field plays music

  // The default id belongs to no map. The request is answered with Rejected, so a client is not
  // left waiting.
  auto other = client.ask(ClientMsg::RequestMap{game_core::ids::MapId{}});
  ASSERT_EQ(other.size(), 1u);
  EXPECT_TRUE(other[0].is<ServerMsg::Rejected>());
}

TEST_F(GameServerTest, StepsMoveUntilTheWallAndChatIsEchoed) {
  Client client(*server_, cert_);
  auto entered = enter(client, "cy");
  ASSERT_GE(entered.size(), 3u);
  const auto player = entered[0].get_if<ServerMsg::EnteredGame>()->player;

  struct Case {
    Direction direction;
    game_core::map::TilePos expected;
  };
  // From (5, 5): up four times reaches row 1; the fifth step meets the border wall.
  const Case cases[] = {{Direction::Up, {5, 4}}, {Direction::Up, {5, 3}}, {Direction::Up, {5, 2}},
                        {Direction::Up, {5, 1}}, {Direction::Up, {5, 1}}, {Direction::Left, {4, 1}},
                        {Direction::Down, {4, 2}}};
  for (const auto& c : cases) {
    // Every step is answered, even one into the wall: the fifth step up leaves the position at (5,
    // 1) but still comes back as a PlayerMoved with its facing.
    auto moved = client.ask(ClientMsg::Step{c.direction, true});
    ASSERT_EQ(moved.size(), 1u);
    const auto* m = moved[0].get_if<ServerMsg::PlayerMoved>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->player, player);
    EXPECT_EQ(m->pos, c.expected);
    EXPECT_EQ(m->facing, c.direction);
    EXPECT_TRUE(m->run);
  }

  // The sender gets its own line back from the server with the character's name on it, not the
  // login name.
  auto chat = client.ask(ClientMsg::Chat{"hello there"});
  ASSERT_EQ(chat.size(), 1u);
  const auto* line = chat[0].get_if<ServerMsg::Chat>();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->name, "cy's hero");
  EXPECT_EQ(line->text, "hello there");
}

TEST_F(GameServerTest, RecordsMessagesAndLetsTestsAnswer) {
  server_->set_answer([](const ClientMsg& msg) -> std::optional<std::vector<ServerMsg>> {
    // Only LogIn is answered by the test. For everything else nullopt hands the message back to
    // the script, so connecting still works.
    if (msg.is<ClientMsg::LogIn>()) return std::vector<ServerMsg>{ServerMsg::LoginRefused{"closed today"}};
    return std::nullopt;
  });
  Client client(*server_, cert_);
  auto refused = client.ask(ClientMsg::LogIn{"dee", "pw", false});
  ASSERT_EQ(refused.size(), 1u);
  ASSERT_TRUE(refused[0].is<ServerMsg::LoginRefused>());
  EXPECT_EQ(refused[0].get_if<ServerMsg::LoginRefused>()->reason, "closed today");
  // Frames the test pushes reach the newest connection.
  ASSERT_TRUE(server_->send({ServerMsg::SystemLine{{}, "pushed"}}));
  auto pushed = client.read();
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_TRUE(pushed[0].is<ServerMsg::SystemLine>());

  // Waits up to a second for a message that fits, and must also find one that arrived before the
  // call, as the login here did.
  EXPECT_TRUE(server_->wait_for([](const ClientMsg& m) { return m.is<ClientMsg::LogIn>(); }, 1s));
  const auto got = server_->received();
  ASSERT_GE(got.size(), 2u);
  // The client greets the server by itself on connecting, so Hello comes before the first message
  // the test sends.
  EXPECT_TRUE(got[0].is<ClientMsg::Hello>());
  EXPECT_EQ(got[0].get_if<ClientMsg::Hello>()->protocol, protocol::kProtocolVersion);
  EXPECT_EQ(server_->connections(), 1u);
}

TEST_F(GameServerTest, CloseEndsTheNewestConnection) {
  // With nobody connected there is nothing to close, and the call reports that by returning false.
  EXPECT_FALSE(server_->close(9, "nobody here"));
  Client client(*server_, cert_);
  enter(client, "cy");
  ASSERT_TRUE(server_->close(9, "the server is going down"));
  EXPECT_TRUE(client.ends());
}

TEST_F(GameServerTest, AClientThatFinishesSendingSeesTheServerFinishToo) {
  Client client(*server_, cert_);
  enter(client, "di");
  // Ends only the client's sending side. The server must answer by finishing too, or ends() would
  // find the connection still open.
  client.finish();
  EXPECT_TRUE(client.ends());
}

// Any message at any time: before logging in, at the character list and while playing, as a
// player and as an admin, the server answers or ignores each one and stays up.
TEST_F(GameServerTest, EveryMessageInEveryStateIsAnsweredOrIgnored) {
  // Answers are not read here and pile up on the connection, so whoever calls this must afterwards
  // read past them to find a particular answer.
  const auto send_all = [](Client& c) {
    for (const auto& m : odd_messages()) {
      // Those that change the state are sent on purpose below.
      if (!m.is<ClientMsg::LogOut>() && !m.is<ClientMsg::LeaveGame>() && !m.is<ClientMsg::LogIn>() &&
          !m.is<ClientMsg::MakeAccount>() && !m.is<ClientMsg::SavedLogIn>() && !m.is<ClientMsg::PlayCharacter>())
        c.send(m);
    }
  };
  // Sends `msg` and reads until its answer.
  const auto until = [](Client& c, const ClientMsg& msg, const std::function<bool(const ServerMsg&)>& answered) {
    c.send(msg);
    for (;;) {
      auto batch = c.read();
      // An empty batch means that the connection ended, so an odd message that brings it down is
      // reported here. ASSERT leaves only this lambda; the test itself runs on.
      ASSERT_FALSE(batch.empty()) << "the server ended the connection";
      if (std::any_of(batch.begin(), batch.end(), answered)) return;
    }
  };
  // The argument serves only to name the type: is(ServerMsg::LoggedIn{}) gives a check for
  // LoggedIn, whatever its fields hold.
  const auto is = []<class T>(T) { return [](const ServerMsg& m) { return m.is<T>(); }; };
  for (const std::string login : {"someone", "admin"}) {
    SCOPED_TRACE(login);
    Client client(*server_, cert_);
    send_all(client);
    until(client, ClientMsg::LogIn{login, "any password", false}, is(ServerMsg::LoggedIn{}));
    send_all(client);
    client.send(ClientMsg::MakeCharacter{login + "'s hero", game_server::world::only_class().id, 1});
    std::int64_t id = 0;
    // Replies to the odd messages come first, so batches are read until one brings the new
    // character, whose id is needed to play.
    for (bool made = false; !made;) {
      for (const auto& m : client.read())
        if (const auto* c = m.get_if<ServerMsg::CharacterCreated>()) made = true, id = c->character.id;
    }
    until(client, ClientMsg::PlayCharacter{id}, is(ServerMsg::EnteredGame{}));
    send_all(client);
    until(client, ClientMsg::RequestRankings{}, is(ServerMsg::Rankings{}));
    until(client, ClientMsg::LeaveGame{}, is(ServerMsg::Characters{}));
    // The list is now reached from a game instead of from a login, so anything left over from
    // playing meets the same messages again.
    send_all(client);
    until(client, ClientMsg::PlayCharacter{id}, is(ServerMsg::EnteredGame{}));
  }
  // A new connection shows that the server as a whole survived both rounds, and not merely the two
  // connections used in them.
  Client late(*server_, cert_);
  EXPECT_NE(first_of<ServerMsg::LoggedIn>(late.ask(ClientMsg::LogIn{"late", "any password", false})), nullptr);
}

}  // namespace
