/*
 * Covers the traffic between the session and the editor's resources: lists, records and answers
 * that arrive become resources in the world, and messages the editor writes go out to the server.
 * Roles and map groups decide which choices a user is given, and the permission flags in the
 * records decide which catalogues exist. Each test batches server messages or writes editor
 * messages, then reads the resources or what was sent. Leftovers from earlier batches matter,
 * since stored lists are used again and catalogues are removed.
 */
#include <gtest/gtest.h>

#include "client/session/session.hpp"
#include "client/session/session_testing.hpp"
#include "editor_plugin/monster_editor.hpp"
#include "editor_plugin/shop_editor.hpp"

namespace client::session {
namespace {

using testing::Harness;
using testing::id_of;
using M = protocol::ServerMsg;
using game_core::ids::GroupId;
using game_core::ids::MapId;
using game_core::map::Layer;
using game_core::map_edit::MapEdit;
using Role = protocol::Role;

MapEdit tile(std::uint16_t x, std::uint16_t picture) {
  return MapEdit::SetTile{Layer::Ground, {x, 0}, picture, false};
}

// Four maps cover the cases for a mapper: one each in groups 1, 2 and 3, and Limbo in none. The
// three limits differ from each other, so mixing them up would show.
protocol::EditorLists lists() {
  protocol::EditorLists l;
  l.maps = {{id_of<MapId>(1), "Town", id_of<GroupId>(1)},
            {id_of<MapId>(2), "Woods", id_of<GroupId>(2)},
            {id_of<MapId>(3), "Caves", id_of<GroupId>(3)},
            {id_of<MapId>(4), "Limbo", std::nullopt}};
  l.max_width = 200;
  l.max_height = 150;
  l.max_players = 40;
  return l;
}

// Keeps the order of the maps, so the comparisons check the order of the choices as well as their
// content.
std::vector<std::string> names(const std::vector<std::pair<MapId, std::string>>& maps) {
  std::vector<std::string> out;
  for (const auto& m : maps) out.push_back(m.second);
  return out;
}

// MapChoices offers every map to both roles, whereas SettingsChoices holds the maps whose settings
// the user may change. A mapper in groups 1 and 3 gets Town and Caves; Limbo is left out because
// it has no group. A developer gets all four and may also make new ones.
TEST(SessionEditor, EditorListsGiveChoicesByRoleAndAskForRecordsOnce) {
  for (Role role : {Role::Mapper, Role::Developer}) {
    Harness h(role);
    h.batch({M::MapGroups{{id_of<GroupId>(1), id_of<GroupId>(3)}},
             M::EditorLists{codec::Box<protocol::EditorLists>(lists())}});
    auto sent = h.net.take_sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].is<protocol::ClientMsg::RequestRecords>());
    auto& world = h.world();
    EXPECT_EQ(names(world.resource<editor_plugin::tools::MapChoices>().maps),
              (std::vector<std::string>{"Town", "Woods", "Caves", "Limbo"}));
    auto& settings = world.resource<editor_plugin::settings::SettingsChoices>();
    if (role == Role::Mapper) {
      EXPECT_EQ(names(settings.maps), (std::vector<std::string>{"Town", "Caves"}));
      EXPECT_FALSE(settings.may_make_maps);
    } else {
      EXPECT_EQ(names(settings.maps), (std::vector<std::string>{"Town", "Woods", "Caves", "Limbo"}));
      EXPECT_TRUE(settings.may_make_maps);
    }
    EXPECT_EQ(settings.max_width, 200);
    EXPECT_EQ(settings.max_height, 150);
    EXPECT_EQ(settings.max_players, 40);

    // New groups work the editable maps out again.
    h.batch({M::MapGroups{{id_of<GroupId>(2)}}});
    // The lists are not sent again: the session has to keep them and filter them by the new
    // groups, so group 2 now leaves just Woods.
    if (role == Role::Mapper) {
      EXPECT_EQ(names(world.resource<editor_plugin::settings::SettingsChoices>().maps),
                (std::vector<std::string>{"Woods"}));
    }
    // The records were requested when the lists came, and a change of groups must not ask again.
    EXPECT_TRUE(h.net.take_sent().empty());
  }
}

// Without lists there is nothing to choose from, so no SettingsChoices is made. The groups are
// still remembered for when the lists come.
TEST(SessionEditor, MapGroupsBeforeAnyListsChangeNoChoices) {
  Harness h(Role::Mapper);
  h.batch({M::MapGroups{{id_of<GroupId>(1)}}});
  EXPECT_FALSE(h.world().has_resource<editor_plugin::settings::SettingsChoices>());
  EXPECT_EQ(h.session().map_groups.size(), 1u);
}

// Each Records message settles which catalogues exist: one is put in for a kind the user may edit
// and taken away for the others.
TEST(SessionEditor, RecordsInsertOrRemoveEachCatalogue) {
  Harness h(Role::Admin);
  protocol::Records all;
  game_core::item::Item coin;
  coin.name = "Coin";
  coin.kind = game_core::item::ItemKind::Currency{};
  game_core::item::Item old = coin;
  old.name = "Old coin";
  // Both records have the same id, with revisions 3 and 4, to show which one the item catalogue
  // keeps.
  all.items = {{id_of<game_core::ids::ItemId>(1), coin, 3}, {id_of<game_core::ids::ItemId>(1), old, 4}};
  all.shops = {{id_of<game_core::ids::ShopId>(2), game_core::shop::Shop{}, 1}};
  all.may_edit_items = all.may_edit_npcs = all.may_edit_shops = true;
  h.batch({M::Records{all}});
  auto& w = h.world();
  auto& items = w.resource<editor_plugin::item_editor::ItemCatalogue>();
  ASSERT_EQ(items.items.size(), 1u);  // the later record of one id wins
  EXPECT_EQ(items.items.begin()->second.first.name, "Old coin");
  EXPECT_EQ(items.items.begin()->second.second, 4u);
  auto& shops = w.resource<editor_plugin::shop_editor::ShopCatalogue>();
  // Two entries here, though the item catalogue holds one: this list is not keyed by id.
  ASSERT_EQ(shops.items.size(), 2u);
  // The coin is a Currency, and the catalogue marks it as stacking.
  EXPECT_TRUE(shops.items[0].stacks);
  EXPECT_TRUE(shops.may_edit);
  EXPECT_EQ(w.resource<editor_plugin::monster_editor::MonsterCatalogue>().shops.size(), 1u);

  protocol::Records only_items;
  only_items.may_edit_items = true;
  // The message holds no items but grants the right to edit them, so the item catalogue stays. The
  // shop and monster catalogues go, because their flags are false.
  h.batch({M::Records{only_items}});
  EXPECT_TRUE(w.has_resource<editor_plugin::item_editor::ItemCatalogue>());
  EXPECT_FALSE(w.has_resource<editor_plugin::shop_editor::ShopCatalogue>());
  EXPECT_FALSE(w.has_resource<editor_plugin::monster_editor::MonsterCatalogue>());
  h.batch({M::Records{protocol::Records{}}});
  EXPECT_FALSE(w.has_resource<editor_plugin::item_editor::ItemCatalogue>());
}

// Both answers end up in the same ContentReply resource, so a refusal replaces the saved reply
// before it. The kind is also translated from the protocol's type to the game core's.
TEST(SessionEditor, ContentAnswers) {
  Harness h(Role::Admin);
  namespace ie = editor_plugin::item_editor;
  h.batch({M::ContentSaved{protocol::ContentKind::Shop, protocol::ContentId{id_of<MapId>(7).bytes}, 12}});
  auto* saved = std::get_if<ie::ContentReply::Saved>(&h.world().resource<ie::ContentReply>().value);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->kind, game_core::content_edit::ContentKind::Shop);
  // id_of(7) gives an id whose first byte is 7, which shows that the id came through the
  // conversion.
  EXPECT_EQ(saved->id.bytes[0], 7);
  EXPECT_EQ(saved->revision, 12u);
  h.batch({M::ContentRefused{"stale"}});
  auto* refused = std::get_if<ie::ContentReply::Refused>(&h.world().resource<ie::ContentReply>().value);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->reason, "stale");
}

// The editor messages are written in the reverse of the expected order, so the result shows that
// the session's own order decides and not the order of writing.
TEST(SessionEditor, OutgoingMessagesOfOneFrameGoContentDraftNewMap) {
  Harness h(Role::Admin);
  auto& w = h.world();
  w.write_message(editor_plugin::settings::MakeMap{"New", 20, 30});
  // Written straight to the world without a draft, so this checks the sending alone.
  w.write_message(editor_plugin::tools::SendEdits{{tile(0, 1)}});
  editor_plugin::item_editor::SaveContent save;
  game_core::content_edit::ContentEdit::Retire retire;
  retire.kind = game_core::content_edit::ContentKind::Npc;
  retire.base_revision = 3;
  retire.retired = true;
  save.value = retire;
  w.write_message(save);
  h.frame();
  auto sent = h.net.take_sent();
  ASSERT_EQ(sent.size(), 3u);
  auto* content = sent[0].get_if<protocol::ClientMsg::ContentEdit>();
  ASSERT_TRUE(content);
  EXPECT_EQ(content->edit, game_core::content_edit::ContentEdit(retire));
  EXPECT_EQ(sent[1], protocol::ClientMsg(protocol::ClientMsg::EditMap{{tile(0, 1)}}));
  EXPECT_EQ(sent[2], protocol::ClientMsg(protocol::ClientMsg::MakeMap{"New", 20, 30}));
  // A second frame with nothing new written must not repeat the three messages.
  h.frame();
  EXPECT_TRUE(h.net.take_sent().empty());  // each message is sent once
}

}  // namespace
}  // namespace client::session
