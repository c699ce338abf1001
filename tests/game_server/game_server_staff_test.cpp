// Staff and editing on the scripted server: roles by login name, the editors' lists and records,
// map edits and new maps, content edits, the staff lists and the staff commands.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game_server_testing.hpp"

namespace {

using namespace game_server::testing;
using game_core::map::Layer;
using game_core::map::TilePos;
using game_core::map_edit::MapEdit;
using game_core::movement::Direction;
using protocol::Role;
using ::testing::HasSubstr;
namespace world = game_server::world;

// The text of the first system line of a batch, or "".
std::string line_of(const std::vector<ServerMsg>& batch) {
  // Without a system line this gives "", so a check against an expected sentence fails with a
  // readable comparison instead of following a null pointer.
  const auto* line = first_of<ServerMsg::SystemLine>(batch);
  return line ? line->text : "";
}

// Adds what staff tests repeat on top of the server and certificate of GameServerTest: entering as
// a login name, waiting for one kind of message, and asking a question whose answer may be
// preceded by news of other players.
class StaffTest : public GameServerTest {
 protected:
  // Enters as `login` and returns the player id; `batch` gets the entering batch.
  game_core::PlayerId play(Client& client, const std::string& login, std::vector<ServerMsg>* batch = nullptr) {
    // The character is named after the login, so "Ann" plays "Ann's hero"; the staff commands and
    // the expected sentences further down count on that name.
    auto entered = enter(client, login);
    if (batch) *batch = entered;
    const auto* in = first_of<ServerMsg::EnteredGame>(entered);
    // ASSERT_NE returns without a value and so cannot be used in a function returning an id. The
    // failure is recorded here and the caller gets 0.
    EXPECT_NE(in, nullptr);
    return in ? in->player : 0;
  }
  // Reads frames until one holds a T (frames of what others do may come first); returns it.
  template <class T>
  static std::vector<ServerMsg> until(Client& client) {
    // Batches without a T are dropped for good, so a test that needs two kinds of message must
    // look for both in one batch or wait for them in the order they arrive. An empty batch means
    // that nothing more will come; it is returned as it is, and the caller's first_of then finds
    // null.
    for (;;) {
      auto batch = client.read();
      if (batch.empty() || first_of<T>(batch)) return batch;
    }
  }
  template <class T>
  static std::vector<ServerMsg> ask_for(Client& client, const ClientMsg& msg) {
    // The first T read after sending counts as the answer. A T still unread from earlier would be
    // taken for it, so tests first read off what other players' actions sent to this client.
    client.send(msg);
    return until<T>(client);
  }
  static std::string line(Client& client, const ClientMsg& msg) { return line_of(ask_for<ServerMsg::SystemLine>(client, msg)); }

  protocol::Records records(Client& client) {
    auto answer = ask_for<ServerMsg::Records>(client, ClientMsg::RequestRecords{});
    const auto* got = first_of<ServerMsg::Records>(answer);
    EXPECT_NE(got, nullptr);
    return got ? got->records : protocol::Records{};
  }
  std::vector<protocol::StaffBan> bans(Client& client) {
    // Waits for StaffLists but reads Bans out of the same batch, so it works only if both come in
    // one frame and only for a role that is sent the bans. A mapper gets none, and using this
    // helper for one would fail the test.
    auto answer = ask_for<ServerMsg::StaffLists>(client, ClientMsg::RequestStaffLists{});
    const auto* got = first_of<ServerMsg::Bans>(answer);
    EXPECT_NE(got, nullptr);
    return got ? got->bans : std::vector<protocol::StaffBan>{};
  }
};

TEST_F(StaffTest, LoginNamesPlayTheirRolesAndEditingRolesGetGroupsListsAndRecordsWithTheirRights) {
  struct Case {
    std::string login;
    Role role;
    std::vector<game_core::ids::GroupId> groups;  // MapGroups and EditorLists only from mappers up
    bool edits_content;
  };
  // The groups are compared as vectors, so their order counts: the field's group comes before the
  // far one. A mapper has the field's group alone, while developers and admins have both and may
  // edit content as well.
  const Case cases[] = {
      {"Ada", Role::Player, {}, false},
      {"moderator", Role::Moderator, {}, false},
      {"mapper", Role::Mapper, {world::field_group()}, false},
      {"developer", Role::Developer, {world::field_group(), world::far_group()}, true},
      {"admin", Role::Admin, {world::field_group(), world::far_group()}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.login);
    // The second argument is the role for names without one of their own. "Ada" is such a name and
    // becomes a Player through it, while the four others are recognised by name.
    EXPECT_EQ(game_server::role_for_login(c.login, Role::Player), c.role);
    Client client(*server_, cert_);
    std::vector<ServerMsg> entered;
    play(client, c.login, &entered);
    const auto* sheet = first_of<ServerMsg::CharacterSheet>(entered);
    ASSERT_NE(sheet, nullptr);
    const auto* map = first_of<ServerMsg::EnterMap>(entered);
    ASSERT_NE(map, nullptr);
    ASSERT_FALSE(map->players.empty());
    const auto* groups = first_of<ServerMsg::MapGroups>(entered);
    const auto* lists = first_of<ServerMsg::EditorLists>(entered);
    // Relies on the order of the Role values: Player and Moderator compare below Mapper. For these
    // two the absence of both messages is all there is to check, so the case ends here.
    if (c.role < Role::Mapper) {
      EXPECT_EQ(groups, nullptr);
      EXPECT_EQ(lists, nullptr);
      continue;
    }
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->groups, c.groups);
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(*lists->lists, world::editor_lists());
    // The groups come first, so that the lists' editable maps are worked out with them.
    EXPECT_LT(std::find(entered.begin(), entered.end(), ServerMsg{*groups}),
              std::find(entered.begin(), entered.end(), ServerMsg{*lists}));
    const auto got = records(client);
    EXPECT_EQ(got.may_edit_items, c.edits_content);
    EXPECT_EQ(got.may_edit_npcs, c.edits_content);
    EXPECT_EQ(got.may_edit_shops, c.edits_content);
    auto catalogue = world::catalogue();
    // The three rights belong to whoever asks, not to the catalogue. They are set to this role's
    // values first, so that the whole answer can be compared in one go.
    catalogue.may_edit_items = catalogue.may_edit_npcs = catalogue.may_edit_shops = c.edits_content;
    EXPECT_EQ(got, catalogue);
  }
}

TEST_F(StaffTest, TheServersRoleGoesToEveryOtherLoginName) {
  // This test runs a second server beside the fixture's, so it gets a certificate path of its own
  // and the client is given the same path.
  const std::string cert = cert_ + ".developer";
  game_server::Options options{cert, 0, 60s};
  options.role = Role::Developer;
  auto started = game_server::GameServer::start(options);
  ASSERT_TRUE(started) << started.error().text();
  EXPECT_EQ(game_server::role_for_login("ed", Role::Developer), Role::Developer);
  // A name with its own role keeps it even where the server's role is higher: "mapper" stays a
  // Mapper on a server that makes everybody else a Developer.
  EXPECT_EQ(game_server::role_for_login("mapper", Role::Developer), Role::Mapper);
  Client client(**started, cert);
  // Logs in, makes the character and plays it step by step instead of through enter(), because the
  // role has to be seen on the CharacterCreated answer before the game is entered.
  client.send(ClientMsg::LogIn{"ed", "pw", false});
  ASSERT_EQ(client.read().size(), 1u);
  auto made = client.ask(ClientMsg::MakeCharacter{"Ed", world::only_class().id, 0});
  const auto* created = first_of<ServerMsg::CharacterCreated>(made);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->character.role, Role::Developer);
  auto entered = client.ask(ClientMsg::PlayCharacter{created->character.id});
  EXPECT_NE(first_of<ServerMsg::EditorLists>(entered), nullptr);
}

TEST_F(StaffTest, TheWorldsListsAndCatalogueHangTogether) {
  const auto lists = world::editor_lists();
  const auto records = world::catalogue();
  // The loop below reads both lists with one index, so a difference in length has to stop the test
  // here.
  ASSERT_EQ(lists.items.size(), records.items.size());
  for (std::size_t i = 0; i < records.items.size(); ++i) {
    // Both lists keep the items in the same order. Each entry of the short list repeats the id and
    // tells whether the item stacks, which must agree with the full record.
    EXPECT_EQ(std::get<0>(lists.items[i]), std::get<0>(records.items[i]));
    EXPECT_EQ(std::get<2>(lists.items[i]), std::get<1>(records.items[i]).stacks());
  }
  // Every id the records name is in the catalogue.
  const auto has_item = [&](const game_core::ids::ItemId& id) {
    return std::any_of(records.items.begin(), records.items.end(), [&](const auto& e) { return std::get<0>(e) == id; });
  };
  for (const auto& [id, shop, revision] : records.shops) {
    EXPECT_TRUE(has_item(shop.pays_in));
    for (const auto& entry : shop.entries) EXPECT_TRUE(has_item(entry.item) && has_item(entry.currency));
  }
  for (const auto& [id, npc, revision] : records.npcs)
    for (const auto& drop : npc.drops) EXPECT_TRUE(has_item(drop.item));
  // Both maps with their groups; the palette group is keyed by the maps' sheet and holds every
  // picture of it.
  const auto field = world::map_package(), meadow = world::meadow_package();
  using MapEntry = std::tuple<game_core::ids::MapId, std::string, std::optional<game_core::ids::GroupId>>;
  // Order matters in this comparison: the field is first and the meadow second. Other tests rely
  // on it when they take maps.at(0) for the field.
  EXPECT_EQ(lists.maps, (std::vector<MapEntry>{{field.map.id, field.map.name, world::field_group()},
                                               {meadow.map.id, meadow.map.name, world::far_group()}}));
  ASSERT_EQ(lists.palette.size(), 1u);
  EXPECT_EQ(lists.palette[0].first, field.map.tile_sheet);
  ASSERT_EQ(lists.palette[0].second.size(), 1u);
  // The expected group is simply the indices 0 to columns - 1, which amounts to the whole sheet as
  // long as its pictures lie in one row.
  std::vector<std::uint16_t> every(field.sheet.columns);
  for (std::uint16_t i = 0; i < field.sheet.columns; ++i) every[i] = i;
  EXPECT_EQ(field.sheet.group_tiles(lists.palette[0].second[0]), every);
  EXPECT_NE(world::item_named("Healing potion"), game_core::ids::ItemId{});
  // A name that is not found gives the default id instead of an error, so a misspelt name in a
  // test would quietly yield an id that no item has. The line before shows that a real name gives
  // something else.
  EXPECT_EQ(world::item_named("Nothing"), game_core::ids::ItemId{});
}

TEST_F(StaffTest, MapEditsAreAppliedForEveryoneOnTheMapAndTheNewRevisionIsServed) {
  Client dev(*server_, cert_);
  // The id is kept because the server names the editor in the MapEdited it sends out.
  const auto me = play(dev, "developer");
  Client other(*server_, cert_);
  play(other, "Bo");

  // Three different kinds of edit travel in one message, so that the answer, the revision and the
  // served map all have to reflect the complete batch.
  const std::vector<MapEdit> edits{MapEdit::SetTile{Layer::Ground, {3, 3}, 2, true},
                                   MapEdit::SetAttribute{{4, 4}, std::nullopt},
                                   MapEdit::AddMonsterSlot{world::npc_named("Rat"), TilePos{6, 6}}};
  auto answer = ask_for<ServerMsg::MapEdited>(dev, ClientMsg::EditMap{edits});
  const auto* edited = first_of<ServerMsg::MapEdited>(answer);
  ASSERT_NE(edited, nullptr);
  EXPECT_EQ(edited->editor, me);
  EXPECT_EQ(edited->edits, edits);
  auto expected = world::map_package();
  // Works out the expected map by applying the same edits, in the same order, to a fresh package.
  // The server must arrive at exactly this result.
  for (const auto& e : edits) e.apply(expected.map);
  EXPECT_EQ(edited->revision, expected.revision());
  // Guards the check before it: if a revision did not depend on the map's content, the two values
  // would match even though no edit had been applied.
  EXPECT_NE(edited->revision, world::map_package().revision());

  // The other player on the map gets the same edits.
  auto seen = until<ServerMsg::MapEdited>(other);
  const auto* theirs = first_of<ServerMsg::MapEdited>(seen);
  ASSERT_NE(theirs, nullptr);
  // The message is compared whole, so the other player is told the same editor, edits and revision
  // as the editor.
  EXPECT_EQ(*theirs, *edited);

  // The map is served as edited, and entering announces its new revision.
  auto served = ask_for<ServerMsg::MapPackage>(other, ClientMsg::RequestMap{expected.map.id});
  const auto* package = first_of<ServerMsg::MapPackage>(served);
  ASSERT_NE(package, nullptr);
  EXPECT_EQ(*package->package, expected);
  Client late(*server_, cert_);
  std::vector<ServerMsg> entered;
  play(late, "Cy", &entered);
  ASSERT_NE(first_of<ServerMsg::EnterMap>(entered), nullptr);
  // This client connected after the edits and never saw a MapEdited. The revision in EnterMap is
  // what tells it which state of the map to ask for.
  EXPECT_EQ(first_of<ServerMsg::EnterMap>(entered)->revision, expected.revision());

  // A settings edit renames the map in the editors' lists.
  auto settings = game_core::map_edit::MapSettings::of(expected.map);
  // The settings were taken from the map as edited, so the name is the only thing this edit
  // changes.
  settings.name = "The Green";
  answer = ask_for<ServerMsg::MapEdited>(dev, ClientMsg::EditMap{{MapEdit::Settings{settings}}});
  ASSERT_NE(first_of<ServerMsg::MapEdited>(answer), nullptr);
  // The lists are looked for in the same batch as MapEdited, so the server has to send both
  // together when the name changes.
  const auto* lists = first_of<ServerMsg::EditorLists>(answer);
  ASSERT_NE(lists, nullptr);
  // The field is the first entry of the lists, and the name is the second element of each entry.
  EXPECT_EQ(std::get<1>(lists->lists->maps.at(0)), "The Green");
}

TEST_F(StaffTest, MapEditsOutsideTheRulesAreRefusedWholeAndChangeNothingAndMappersEditTheirGroupsMapsOnly) {
  Client player(*server_, cert_);
  play(player, "Ann");
  Client mapper(*server_, cert_);
  play(mapper, "mapper");
  Client dev(*server_, cert_);
  play(dev, "developer");
  Client meadow_dev(*server_, cert_);
  play(meadow_dev, "admin");
  // EditMap names no map and applies to the one its sender stands on, so this client has to be in
  // the meadow to resize it. At (1, 1) it would still fit into the 3 × 12 size tried below, which
  // leaves the warp's landing as the reason for the refusal.
  EXPECT_EQ(line(meadow_dev, ClientMsg::Chat{"/warp meadow 1 1"}), "Warped to meadow (1, 1).");
  const auto field = world::map_package();
  // Only the first byte is given and the rest are zero, which is why the refusal prints the id as
  // ee000000.
  const game_core::ids::MapId nowhere{{0xee}};
  auto far_edge = game_core::map_edit::MapSettings::of(field.map);
  far_edge.edges.up = nowhere;
  auto crowded = game_core::map_edit::MapSettings::of(field.map);
  // With the limit at 100, this asks for 101 players, the first number that is too many.
  crowded.max_players = world::kMaxPlayers + 1;
  const MapEdit fine = MapEdit::SetTile{Layer::Ground, {2, 2}, 1, false};

  struct Case {
    const char* what;
    Client* client;
    std::vector<MapEdit> edits;
    const char* reason;
  };
  // Each case breaks one rule and expects its exact sentence. Pictures count from 0, so 9 is the
  // first one missing from a sheet of 9; a valid edit stands before it to show that one bad edit
  // refuses the entire batch. A 4 × 4 map has columns and rows 0 to 3 and would lose Ann, who
  // stands at (5, 5). The sizes allowed end at 200, so one more than kMaxWidth is 201.
  const Case cases[] = {
      {"a player", &player, {fine}, "only staff may edit maps"},
      {"a picture past the sheet", &dev, {fine, MapEdit::SetTile{Layer::Object, {2, 2}, 9, false}},
       "the sheet has no picture 9 (it has 9)"},
      {"a monster outside the catalogue", &dev, {MapEdit::AddMonsterSlot{{}, std::nullopt}}, "no monster has the id 00000000"},
      {"a size past the limit", &dev, {MapEdit::Resize{world::kMaxWidth + 1, 10}}, "maps are 1 × 1 to 200 × 200 tiles"},
      {"a size cutting off a player", &dev, {MapEdit::Resize{4, 4}}, "that size would cut off Ann's hero"},
      {"a size cutting off a warp's landing", &meadow_dev, {MapEdit::Resize{3, 12}},
       "that size would cut off the landing of the warp on field (1, 13)"},
      {"an edge to no map", &dev, {MapEdit::Settings{far_edge}}, "no map has the id ee000000"},
      {"too many players", &dev, {MapEdit::Settings{crowded}}, "a map takes 1 to 100 players"},
      {"nothing", &dev, {}, "there are no edits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto answer = ask_for<ServerMsg::EditsRefused>(*c.client, ClientMsg::EditMap{c.edits});
    // The refusal has to be the only message in its frame: no edit may be reported next to it.
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0], ServerMsg{ServerMsg::EditsRefused{c.reason}});
  }
  // A mapper edits the field, of the mapper's group, but not the meadow beyond it.
  ASSERT_EQ(field.map.group, world::field_group());
  auto mapped = ask_for<ServerMsg::MapEdited>(mapper, ClientMsg::EditMap{{fine}});
  const auto* edited = first_of<ServerMsg::MapEdited>(mapped);
  ASSERT_NE(edited, nullptr);
  // The expected map is the untouched field plus this single edit. The refused sizes and settings
  // must have left no trace in it.
  auto changed = field;
  fine.apply(changed.map);
  EXPECT_EQ(edited->revision, changed.revision());
  // Warping to the meadow is allowed to a mapper; only editing there is not. The next request
  // sends the same edit as before, so nothing but the map's group can be the cause of its refusal.
  EXPECT_EQ(line(mapper, ClientMsg::Chat{"/warp meadow 3 7"}), "Warped to meadow (3, 7).");
  auto refused = ask_for<ServerMsg::EditsRefused>(mapper, ClientMsg::EditMap{{fine}});
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0], ServerMsg{ServerMsg::EditsRefused{"this map's group isn't one of yours"}});
  EXPECT_EQ(world::meadow_package().map.group, world::far_group());

  auto served = ask_for<ServerMsg::MapPackage>(dev, ClientMsg::RequestMap{field.map.id});
  ASSERT_NE(first_of<ServerMsg::MapPackage>(served), nullptr);
  // The full package is compared as well as the revision, so a refused resize or settings change
  // that had been applied after all would show here.
  EXPECT_EQ(*first_of<ServerMsg::MapPackage>(served)->package, changed);

  // A test's answer hook replaces the scripted answer.
  server_->set_answer([](const ClientMsg& m) -> std::optional<std::vector<ServerMsg>> {
    // A returned vector is sent in place of the scripted answer, while nullopt leaves the message
    // to the script. All messages other than EditMap therefore still work as before.
    if (m.is<ClientMsg::EditMap>()) return std::vector<ServerMsg>{ServerMsg::EditsRefused{"busy"}};
    return std::nullopt;
  });
  auto hooked = ask_for<ServerMsg::EditsRefused>(dev, ClientMsg::EditMap{{fine}});
  ASSERT_EQ(hooked.size(), 1u);
  EXPECT_EQ(hooked[0], ServerMsg{ServerMsg::EditsRefused{"busy"}});
}

TEST_F(StaffTest, NewMapsAreMadeInTheMakersGroupWithItsSheetAndTakeTheMakerThere) {
  Client mapper(*server_, cert_);
  play(mapper, "mapper");
  // Editing and making maps are separate rights: a mapper may edit the field but is turned away
  // here by a chat line.
  EXPECT_EQ(line(mapper, ClientMsg::MakeMap{"cellar", 8, 6}), "Only developers and admins may make maps.");

  Client dev(*server_, cert_);
  play(dev, "developer");
  // Blanks around a label are cut off before it is checked, so two spaces count as no label. The
  // same trimming turns " cellar " into "cellar" in the request that succeeds.
  EXPECT_EQ(line(dev, ClientMsg::MakeMap{"  ", 8, 6}), "A new map needs a label.");
  EXPECT_EQ(line(dev, ClientMsg::MakeMap{"cellar", 0, 6}), "Maps are 1 × 1 to 200 × 200 tiles.");

  auto made = ask_for<ServerMsg::EnterMap>(dev, ClientMsg::MakeMap{" cellar ", 8, 6});
  // The sentence, the EnterMap and the new lists come in one batch. Only the start of the sentence
  // is compared, as more follows the bracket.
  EXPECT_THAT(line_of(made), HasSubstr("Made the map cellar ("));
  const auto* enter = first_of<ServerMsg::EnterMap>(made);
  ASSERT_NE(enter, nullptr);
  const auto field = world::map_package();
  EXPECT_NE(enter->map, field.map.id);
  const auto* lists = first_of<ServerMsg::EditorLists>(made);
  ASSERT_NE(lists, nullptr);
  // Measured against the world's own lists, so exactly one map may have been added, whatever
  // number the world starts with.
  ASSERT_EQ(lists->lists->maps.size(), world::editor_lists().maps.size() + 1);
  EXPECT_TRUE(std::any_of(lists->lists->maps.begin(), lists->lists->maps.end(), [&](const auto& m) {
    return std::get<0>(m) == enter->map && std::get<1>(m) == "cellar" && std::get<2>(m) == field.map.group;
  }));
  // The other editor learns of the map too.
  auto theirs = until<ServerMsg::EditorLists>(mapper);
  EXPECT_NE(first_of<ServerMsg::EditorLists>(theirs), nullptr);

  auto served = ask_for<ServerMsg::MapPackage>(dev, ClientMsg::RequestMap{enter->map});
  const auto* package = first_of<ServerMsg::MapPackage>(served);
  ASSERT_NE(package, nullptr);
  const auto& map = package->package->map;
  EXPECT_EQ(map.label, "cellar");
  EXPECT_EQ(map.width, 8);
  EXPECT_EQ(map.height, 6);
  EXPECT_EQ(map.group, field.map.group);
  EXPECT_EQ(map.tile_sheet, field.map.tile_sheet);
  EXPECT_EQ(package->package->sheet, field.sheet);
  EXPECT_TRUE(map.codec_valid());
  // The revision announced on entering must be that of the package served afterwards, or a client
  // would think its copy out of date at once.
  EXPECT_EQ(package->package->revision(), enter->revision);
  // The maker is alone there: the scripted player of the field does not appear on a new map.
  ASSERT_EQ(enter->players.size(), 1u);
  // The maker lands in the middle of the map: 8 / 2 = 4 and 6 / 2 = 3.
  EXPECT_EQ(enter->players[0].pos, (TilePos{4, 3}));

  // The maker may edit it at once.
  auto answer = ask_for<ServerMsg::MapEdited>(dev, ClientMsg::EditMap{{MapEdit::SetTile{Layer::Ground, {1, 1}, 3, false}}});
  EXPECT_NE(first_of<ServerMsg::MapEdited>(answer), nullptr);
}

TEST_F(StaffTest, ContentEditsAreSavedAtTheirRevisionOrRefused) {
  using game_core::content_edit::ContentEdit;
  using game_core::content_edit::ContentKind;
  Client mapper(*server_, cert_);
  play(mapper, "mapper");
  Client dev(*server_, cert_);
  play(dev, "developer");

  const auto catalogue = world::catalogue();
  const auto potion = world::item_named("Healing potion");
  auto item = std::get<1>(catalogue.items[5]);
  // The place in the catalogue is a fixed index, so its name is checked before the record is
  // changed. If the order of the items changes, the test stops here instead of editing another
  // item.
  ASSERT_EQ(item.name, "Healing potion");
  item.price = 7;
  // ContentId is one type for the ids of items, shops and monsters alike, so it is built from the
  // raw bytes of the particular id.
  const auto content = [](const auto& id) { return protocol::ContentId{id.bytes}; };

  // Saved: the new revision, and the editor lists again for every editor; the records follow.
  auto saved = ask_for<ServerMsg::ContentSaved>(dev, ClientMsg::ContentEdit{ContentEdit::Item{potion, 1, item}});
  const auto* ok = first_of<ServerMsg::ContentSaved>(saved);
  ASSERT_NE(ok, nullptr);
  // The edit was sent with revision 1, the one the record was loaded at, and the save raises it to
  // 2. An editor must send the newer number next time.
  EXPECT_EQ(*ok, (ServerMsg::ContentSaved{protocol::ContentKind::Item, content(potion), 2}));
  EXPECT_NE(first_of<ServerMsg::EditorLists>(saved), nullptr);
  // The mapper may not edit content but works with the lists, and so is sent them too.
  EXPECT_NE(first_of<ServerMsg::EditorLists>(until<ServerMsg::EditorLists>(mapper)), nullptr);
  auto got = records(dev);
  // The saved item keeps its index: a save replaces the record where it stands and does not append
  // a new one.
  EXPECT_EQ(std::get<1>(got.items[5]), item);
  EXPECT_EQ(std::get<2>(got.items[5]), 2u);

  // A new shop gets an id of its own at revision 1 and shows in the lists.
  game_core::shop::Shop shop;
  shop.name = "Cellar stall";
  shop.pays_in = world::item_named("Gold coin");
  shop.entries = {{potion, 2, shop.pays_in, 9}};
  // No id together with revision 0 asks for a new record. The server picks the id, which the test
  // can learn only from the answer.
  auto made = ask_for<ServerMsg::ContentSaved>(dev, ClientMsg::ContentEdit{ContentEdit::Shop{std::nullopt, 0, shop}});
  const auto* made_ok = first_of<ServerMsg::ContentSaved>(made);
  ASSERT_NE(made_ok, nullptr);
  EXPECT_EQ(made_ok->kind, protocol::ContentKind::Shop);
  EXPECT_EQ(made_ok->revision, 1u);
  const auto* lists = first_of<ServerMsg::EditorLists>(made);
  ASSERT_NE(lists, nullptr);
  // The catalogue starts with one shop; the new one is appended, so it is found at index 1.
  ASSERT_EQ(lists->lists->shops.size(), 2u);
  EXPECT_EQ(std::get<0>(lists->lists->shops[1]).bytes, made_ok->id.bytes);
  EXPECT_EQ(std::get<1>(lists->lists->shops[1]), "Cellar stall");

  // Retiring and bringing back, each at the revision before.
  const auto rat = world::npc_named("Rat");
  const ContentEdit::Retire retire{ContentKind::Npc, {rat.bytes}, 1, true};
  auto retired = ask_for<ServerMsg::ContentSaved>(dev, ClientMsg::ContentEdit{retire});
  ASSERT_NE(first_of<ServerMsg::ContentSaved>(retired), nullptr);
  // Retiring counts as a change like any save and takes the Rat from revision 1 to 2. The later
  // edits of the Rat have to name 2.
  EXPECT_EQ(first_of<ServerMsg::ContentSaved>(retired)->revision, 2u);
  EXPECT_TRUE(std::get<1>(records(dev).npcs[0]).retired);

  // A name of one blank counts as no name, just as with map labels.
  auto named_nothing = item;
  named_nothing.name = " ";
  auto bad_drop = std::get<1>(catalogue.npcs[0]);
  // The default id belongs to no item of the catalogue, while the rest of the record stays valid,
  // so this drop alone causes the refusal.
  bad_drop.drops.push_back({{}, 1, 1});
  struct Case {
    const char* what;
    Client* client;
    ContentEdit edit;
    std::string reason;
  };
  // By now both the potion and the Rat are at revision 2. The cases about them name 2, so that
  // they fail for their own reason and not as stale; the stale case sends 1 on purpose.
  const Case cases[] = {
      {"a mapper", &mapper, ContentEdit::Item{potion, 2, item}, "only developers and admins may edit the catalogue"},
      {"a stale revision", &dev, ContentEdit::Item{potion, 1, item}, "Healing potion changed since you loaded it (revision 2 now); load it again"},
      {"no name", &dev, ContentEdit::Item{potion, 2, named_nothing}, "an item needs a name"},
      {"an unknown id", &dev, ContentEdit::Item{game_core::ids::ItemId{{0xee}}, 1, item}, "no record has the id ee000000"},
      {"a drop of no item", &dev, ContentEdit::Npc{rat, 2, bad_drop}, "a drop names no item of the catalogue"},
      {"retired twice", &dev, ContentEdit::Retire{ContentKind::Npc, {rat.bytes}, 2, true}, "Rat is retired already"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto answer = ask_for<ServerMsg::ContentRefused>(*c.client, ClientMsg::ContentEdit{c.edit});
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0], ServerMsg{ServerMsg::ContentRefused{c.reason}});
  }
  // A save keeps the retired flag, which only retiring changes.
  auto back = ask_for<ServerMsg::ContentSaved>(dev, ClientMsg::ContentEdit{ContentEdit::Npc{rat, 2, std::get<1>(catalogue.npcs[0])}});
  ASSERT_NE(first_of<ServerMsg::ContentSaved>(back), nullptr);
  // The record just sent was copied from the catalogue before the Rat was retired, so its own flag
  // was unset, and still the Rat stays retired. That the save was accepted at revision 2 also
  // shows that the refused edits had not raised it.
  EXPECT_TRUE(std::get<1>(records(dev).npcs[0]).retired);
}

TEST_F(StaffTest, StaffListsNameThePlayersAndMapsAndDevelopersGetTheBans) {
  Client mapper(*server_, cert_);
  play(mapper, "mapper");
  auto lists = ask_for<ServerMsg::StaffLists>(mapper, ClientMsg::RequestStaffLists{});
  const auto* staff = first_of<ServerMsg::StaffLists>(lists);
  ASSERT_NE(staff, nullptr);
  // A mapper's answer leaves the bans out entirely instead of sending an empty list, so a client
  // can tell "not allowed" from "nobody is banned".
  EXPECT_EQ(first_of<ServerMsg::Bans>(lists), nullptr);
  // The place is written as the map's name and the tile, here the start at (5, 5). Contains is
  // used because other players are listed as well.
  const protocol::console::OnlinePlayer me{"mapper's hero", Role::Mapper, 1, "The Field (5, 5)"};
  EXPECT_THAT(staff->players, ::testing::Contains(me));
  const protocol::console::OnlinePlayer tamsin{"Tamsin", Role::Player, 4, "The Field (7, 5), scripted"};
  EXPECT_THAT(staff->players, ::testing::Contains(tamsin));
  const auto field = world::map_package().map;
  EXPECT_THAT(staff->maps, ::testing::Contains(protocol::StaffMap{field.label, field.name + ": " + field.describe()}));

  Client dev(*server_, cert_);
  play(dev, "developer");
  EXPECT_EQ(bans(dev), world::bans());

  Client player(*server_, cert_);
  play(player, "Ann");
  // A refusal comes as a chat line and no StaffLists follows, so the test waits for the line
  // instead.
  EXPECT_EQ(line(player, ClientMsg::RequestStaffLists{}), "Only staff may see the staff lists.");
}

TEST_F(StaffTest, StaffCommandsAreAnsweredByAChatLineAndDoWhatTheySay) {
  Client admin(*server_, cert_);
  play(admin, "admin");
  Client ann(*server_, cert_);
  play(ann, "Ann");
  const auto field = world::map_package().map;
  // Returns the whole batch and not just its sentence, because some commands are also checked for
  // an EnterMap sent with the answer.
  const auto ask = [](Client& c, const std::string& text) { return ask_for<ServerMsg::SystemLine>(c, ClientMsg::Chat{text}); };

  struct Case {
    Client* client;
    std::string command;
    std::string answer;
  };
  // The order matters: the root warp is set before it is cleared, and Tamsin is banned before the
  // ban is lifted. Names match whatever their case and may contain blanks without quotes.
  // 4294967295 still fits into 32 bits, so it gets past the number check and meets the limit of
  // 525600 minutes, which is 365 × 24 × 60. A ban with no number after the name is for good, and
  // what follows is its reason.
  const Case lines[] = {
      {&ann, "/kick admin's hero", "Only moderators and up may use /kick."},
      {&ann, "/setroot field 1 1", "Only admins may use /setroot."},
      {&admin, "/kick", "Usage: /kick name [reason]"},
      {&admin, "/goto Nobody Here", "Nobody is called Nobody Here."},
      {&admin, "/mute ann's hero soon", "Usage: /mute name minutes [reason]"},
      {&admin, "/mute ann's hero 4294967295", "A mute lasts at most 525600 minutes."},
      {&admin, "/warp field 99 1", "There is no tile (99, 1) on field."},
      {&admin, "/warp nowhere 1 1", "No map is called nowhere."},
      {&admin, "/setroot " + field.id.short_form() + " 3 4", "The root warp is now field (3, 4)."},
      {&admin, "/clearroot", "The root warp is back to world.ron's."},
      {&admin, "/unban Nobody", "No banned account has a character called Nobody."},
      {&admin, "/unban grimwald", "The ban on the account grimwald is lifted."},
      {&admin, "/summon tamsin", "Tamsin is scripted and stays where it stands."},
      {&admin, "/kick Tamsin now", "Tamsin is scripted and cannot be kicked."},
      {&admin, "/ban Tamsin for good measure", "The account tamsin is banned for good."},
      {&admin, "/unban Tamsin", "The ban on the account tamsin is lifted."},
  };
  for (const auto& c : lines) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(line_of(ask(*c.client, c.command)), c.answer);
  }

  // A mute stops Ann's plain chat, and tells her so (the staff panel quotes names with spaces).
  auto muted = ask(admin, "/mute \"Ann's hero\" 5 shouting");
  EXPECT_EQ(line_of(muted), "Ann's hero is muted for 5 minutes: shouting.");
  // Reading this line off Ann's connection is needed for the next check too: left unread, it would
  // be taken for the answer to her "hello?".
  EXPECT_EQ(line_of(until<ServerMsg::SystemLine>(ann)), "admin's hero muted you for 5 minutes: shouting");
  EXPECT_EQ(line_of(ask(ann, "hello?")), "You are muted for 5 more minutes.");

  // A warp moves the admin; going to Ann puts the admin beside her.
  auto warped = ask(admin, "/warp field 7 6");
  EXPECT_EQ(line_of(warped), "Warped to field (7, 6).");
  // The admin was on the field already. A warp within the same map sends EnterMap all the same,
  // which gives the client its new place.
  ASSERT_NE(first_of<ServerMsg::EnterMap>(warped), nullptr);
  auto went = ask(admin, "/goto ann's hero");
  EXPECT_EQ(line_of(went), "You went to Ann's hero.");
  const auto* there = first_of<ServerMsg::EnterMap>(went);
  ASSERT_NE(there, nullptr);

  // A ban sends her back to her characters and lists her account.
  auto banned = ask(admin, "/ban Ann's hero 3 cheating");
  // The number after the name counts days and the rest is the reason, so "3 cheating" bans for 3
  // days.
  EXPECT_EQ(line_of(banned), "The account Ann is banned for 3 days.");
  auto out = until<ServerMsg::SystemLine>(ann);
  EXPECT_EQ(line_of(out), "You were banned by admin's hero: cheating");
  // The list of characters comes in the same batch as the sentence. It also supplies the id with
  // which Ann tries to return.
  ASSERT_NE(first_of<ServerMsg::Characters>(out), nullptr);
  // Nor may she play again from the character list she was sent back to.
  const auto replay = ann.ask(ClientMsg::PlayCharacter{first_of<ServerMsg::Characters>(out)->characters.at(0).id});
  EXPECT_EQ(first_of<ServerMsg::EnteredGame>(replay), nullptr);
  ASSERT_NE(first_of<ServerMsg::AccountError>(replay), nullptr);
  EXPECT_EQ(first_of<ServerMsg::AccountError>(replay)->text, "This account is banned.");
  const auto now = bans(admin);
  ASSERT_EQ(now.size(), world::bans().size());  // grimwald's was lifted above
  // New bans go to the end of the list. The entry names the account's characters, the account, the
  // reason, the length and who gave it.
  EXPECT_EQ(now.back(), (protocol::StaffBan{{"Ann's hero"}, "Ann", "cheating", "for 3 days", "admin's hero"}));
  // A second ban is refused and does not replace the first, so a temporary ban is not turned into
  // a lasting one by repeating the command.
  EXPECT_EQ(line_of(ask(admin, "/ban Ann's hero")), "The account Ann is already banned.");

  // A banned account cannot log in until the ban is lifted.
  Client again(*server_, cert_);
  const auto refused = again.ask(ClientMsg::LogIn{"Ann", "any password", false});
  ASSERT_EQ(refused.size(), 1u);
  const auto* why = refused[0].get_if<ServerMsg::LoginRefused>();
  ASSERT_NE(why, nullptr);
  EXPECT_EQ(why->reason, "This account is banned.");
  // This account is on the world's own list of bans, which therefore holds at login just like a
  // ban given during play. The same connection is used, so a refusal does not end it.
  EXPECT_NE(first_of<ServerMsg::LoginRefused>(again.ask(ClientMsg::LogIn{"spam4sale", "x", false})), nullptr);
  EXPECT_EQ(line_of(ask(admin, "/unban Ann's hero")), "The ban on the account Ann is lifted.");
  // The login that was refused above now succeeds on the same connection, so lifting a ban works
  // at once and without connecting again.
  EXPECT_NE(first_of<ServerMsg::LoggedIn>(again.ask(ClientMsg::LogIn{"Ann", "any password", false})), nullptr);
}

}  // namespace
