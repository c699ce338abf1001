#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game_server_testing.hpp"

namespace {

using namespace game_server::testing;
using game_core::movement::Direction;

TEST_F(GameServerTest, AccountsKeepTheirCharactersAndSavedLoginsWork) {
  Client client(*server_, cert_);
  auto first = client.ask(ClientMsg::MakeAccount{"ada", "secret", true});
  ASSERT_EQ(first.size(), 1u);
  const auto* in = first[0].get_if<ServerMsg::LoggedIn>();
  ASSERT_NE(in, nullptr);
  EXPECT_TRUE(in->characters.empty());
  ASSERT_EQ(in->classes.size(), 1u);
  EXPECT_EQ(in->classes[0], game_server::world::only_class());
  ASSERT_TRUE(in->token);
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
  EXPECT_FALSE(back->token);

  auto unknown = again.ask(ClientMsg::SavedLogIn{{9, 9, 9}});
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_TRUE(unknown[0].is<ServerMsg::LoginRefused>());

  // Tokens the test hands the server are accepted too.
  server_->remember({1, 2, 3}, "ada");
  auto given = again.ask(ClientMsg::SavedLogIn{{1, 2, 3}});
  ASSERT_EQ(given.size(), 1u);
  ASSERT_TRUE(given[0].is<ServerMsg::LoggedIn>());
  EXPECT_EQ(given[0].get_if<ServerMsg::LoggedIn>()->characters.size(), 1u);
}

TEST_F(GameServerTest, PlayingEntersTheMapAndServesItsPackage) {
  Client client(*server_, cert_);
  auto entered = enter(client, "bo");
  // The world, the map and the sheet first; the other areas' windows follow.
  ASSERT_GE(entered.size(), 3u);
  ASSERT_TRUE(entered[0].is<ServerMsg::EnteredGame>());
  const auto* sheet = entered[2].get_if<ServerMsg::CharacterSheet>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->sheet.name, "bo's hero");
  EXPECT_EQ(sheet->sheet.level, 1);
  const auto* map = entered[1].get_if<ServerMsg::EnterMap>();
  ASSERT_NE(map, nullptr);
  const auto package = game_server::world::map_package();
  EXPECT_EQ(map->map, package.map.id);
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

  auto other = client.ask(ClientMsg::RequestMap{game_core::ids::MapId{}});
  ASSERT_EQ(other.size(), 1u);
  EXPECT_TRUE(other[0].is<ServerMsg::Rejected>());
}

TEST_F(GameServerTest, AStaffRoleGivesEditingCharactersTheEditorListsAndMapEditsWaitForTheTest) {
  struct Case {
    protocol::Role role;
    bool lists;
  };
  const Case cases[] = {
      {protocol::Role::Moderator, false}, {protocol::Role::Mapper, true}, {protocol::Role::Developer, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.role.name()));
    const std::string cert = cert_ + "." + std::string(c.role.name());
    game_server::Options options{cert, 0, 60s};
    options.role = c.role;
    auto started = game_server::GameServer::start(options);
    ASSERT_TRUE(started) << started.error().text();
    auto& server = **started;
    Client client(server, cert);
    client.send(ClientMsg::LogIn{"ed", "pw", false});
    ASSERT_EQ(client.read().size(), 1u);
    auto made = client.ask(ClientMsg::MakeCharacter{"Ed", game_server::world::only_class().id, 0});
    ASSERT_EQ(made.size(), 1u);
    ASSERT_TRUE(made[0].is<ServerMsg::CharacterCreated>());
    const auto summary = made[0].get_if<ServerMsg::CharacterCreated>()->character;
    EXPECT_EQ(summary.role, c.role);
    auto entered = client.ask(ClientMsg::PlayCharacter{summary.id});
    const auto* lists = first_of<ServerMsg::EditorLists>(entered);
    ASSERT_EQ(lists != nullptr, c.lists);
    if (c.lists) {
      EXPECT_EQ(*lists->lists, game_server::world::editor_lists());
      const auto package = game_server::world::map_package();
      ASSERT_EQ(lists->lists->maps.size(), 1u);
      EXPECT_EQ(std::get<0>(lists->lists->maps[0]), package.map.id);
      // The palette group is keyed by the map's sheet and holds every picture of it.
      ASSERT_EQ(lists->lists->palette.size(), 1u);
      EXPECT_EQ(lists->lists->palette[0].first, package.map.tile_sheet);
      ASSERT_EQ(lists->lists->palette[0].second.size(), 1u);
      std::vector<std::uint16_t> every(package.sheet.columns);
      for (std::uint16_t i = 0; i < package.sheet.columns; ++i) every[i] = i;
      EXPECT_EQ(package.sheet.group_tiles(lists->lists->palette[0].second[0]), every);
    }

    // An edit is answered only by the test's hook.
    using game_core::map_edit::MapEdit;
    const ClientMsg::EditMap edit{{MapEdit::SetTile{game_core::map::Layer::Ground, {3, 3}, 2, false}}};
    client.send(edit);
    ASSERT_TRUE(server.wait_for([](const ClientMsg& m) { return m.is<ClientMsg::EditMap>(); }, 5s));
    server.set_answer([](const ClientMsg& m) -> std::optional<std::vector<ServerMsg>> {
      if (m.is<ClientMsg::EditMap>()) return std::vector<ServerMsg>{ServerMsg::EditsRefused{"busy"}};
      return std::nullopt;
    });
    auto refused = client.ask(edit);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0], ServerMsg{ServerMsg::EditsRefused{"busy"}});
  }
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
    auto moved = client.ask(ClientMsg::Step{c.direction, true});
    ASSERT_EQ(moved.size(), 1u);
    const auto* m = moved[0].get_if<ServerMsg::PlayerMoved>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->player, player);
    EXPECT_EQ(m->pos, c.expected);
    EXPECT_EQ(m->facing, c.direction);
    EXPECT_TRUE(m->run);
  }

  auto chat = client.ask(ClientMsg::Chat{"hello there"});
  ASSERT_EQ(chat.size(), 1u);
  const auto* line = chat[0].get_if<ServerMsg::Chat>();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->name, "cy's hero");
  EXPECT_EQ(line->text, "hello there");
}

TEST_F(GameServerTest, RecordsMessagesAndLetsTestsAnswer) {
  server_->set_answer([](const ClientMsg& msg) -> std::optional<std::vector<ServerMsg>> {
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

  EXPECT_TRUE(server_->wait_for([](const ClientMsg& m) { return m.is<ClientMsg::LogIn>(); }, 1s));
  const auto got = server_->received();
  ASSERT_GE(got.size(), 2u);
  EXPECT_TRUE(got[0].is<ClientMsg::Hello>());
  EXPECT_EQ(got[0].get_if<ClientMsg::Hello>()->protocol, protocol::kProtocolVersion);
  EXPECT_EQ(server_->connections(), 1u);
}

TEST_F(GameServerTest, CloseEndsTheNewestConnection) {
  EXPECT_FALSE(server_->close(9, "nobody here"));
  Client client(*server_, cert_);
  enter(client, "cy");
  ASSERT_TRUE(server_->close(9, "the server is going down"));
  EXPECT_TRUE(client.ends());
}

TEST_F(GameServerTest, AClientThatFinishesSendingSeesTheServerFinishToo) {
  Client client(*server_, cert_);
  enter(client, "di");
  client.finish();
  EXPECT_TRUE(client.ends());
}

}  // namespace
