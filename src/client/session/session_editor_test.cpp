#include <fmt/format.h>
#include <gtest/gtest.h>

#include "client/session/session.hpp"
#include "client/session/session_testing.hpp"
#include "editor_plugin/editor_testing.hpp"
#include "editor_plugin/monster_editor.hpp"
#include "editor_plugin/shop_editor.hpp"
#include "protocol/frame.hpp"

namespace client::session {
namespace {

using testing::Harness;
using testing::id_of;
using testing::package_of;
using testing::player_at;
using M = protocol::ServerMsg;
using game_core::ids::GroupId;
using game_core::ids::MapId;
using game_core::map::Layer;
using game_core::map_edit::MapEdit;
using Role = protocol::Role;
using Picture = editor_plugin::view::Picture;

MapEdit tile(std::uint16_t x, std::uint16_t picture) {
  return MapEdit::SetTile{Layer::Ground, {x, 0}, picture, false};
}
MapEdit music(std::optional<std::string> name, const game_core::map::Map& map) {
  auto s = game_core::map_edit::MapSettings::of(map);
  s.music = std::move(name);
  return MapEdit::Settings{codec::Box<game_core::map_edit::MapSettings>(std::move(s))};
}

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

std::vector<std::string> names(const std::vector<std::pair<MapId, std::string>>& maps) {
  std::vector<std::string> out;
  for (const auto& m : maps) out.push_back(m.second);
  return out;
}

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
    if (role == Role::Mapper) {
      EXPECT_EQ(names(world.resource<editor_plugin::settings::SettingsChoices>().maps),
                (std::vector<std::string>{"Woods"}));
    }
    EXPECT_TRUE(h.net.take_sent().empty());
  }
}

TEST(SessionEditor, MapGroupsBeforeAnyListsChangeNoChoices) {
  Harness h(Role::Mapper);
  h.batch({M::MapGroups{{id_of<GroupId>(1)}}});
  EXPECT_FALSE(h.world().has_resource<editor_plugin::settings::SettingsChoices>());
  EXPECT_EQ(h.session().map_groups.size(), 1u);
}

TEST(SessionEditor, RecordsInsertOrRemoveEachCatalogue) {
  Harness h(Role::Admin);
  protocol::Records all;
  game_core::item::Item coin;
  coin.name = "Coin";
  coin.kind = game_core::item::ItemKind::Currency{};
  game_core::item::Item old = coin;
  old.name = "Old coin";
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
  ASSERT_EQ(shops.items.size(), 2u);
  EXPECT_TRUE(shops.items[0].stacks);
  EXPECT_TRUE(shops.may_edit);
  EXPECT_EQ(w.resource<editor_plugin::monster_editor::MonsterCatalogue>().shops.size(), 1u);

  protocol::Records only_items;
  only_items.may_edit_items = true;
  h.batch({M::Records{only_items}});
  EXPECT_TRUE(w.has_resource<editor_plugin::item_editor::ItemCatalogue>());
  EXPECT_FALSE(w.has_resource<editor_plugin::shop_editor::ShopCatalogue>());
  EXPECT_FALSE(w.has_resource<editor_plugin::monster_editor::MonsterCatalogue>());
  h.batch({M::Records{protocol::Records{}}});
  EXPECT_FALSE(w.has_resource<editor_plugin::item_editor::ItemCatalogue>());
}

TEST(SessionEditor, ContentAnswers) {
  Harness h(Role::Admin);
  namespace ie = editor_plugin::item_editor;
  h.batch({M::ContentSaved{protocol::ContentKind::Shop, protocol::ContentId{id_of<MapId>(7).bytes}, 12}});
  auto* saved = std::get_if<ie::ContentReply::Saved>(&h.world().resource<ie::ContentReply>().value);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->kind, game_core::content_edit::ContentKind::Shop);
  EXPECT_EQ(saved->id.bytes[0], 7);
  EXPECT_EQ(saved->revision, 12u);
  h.batch({M::ContentRefused{"stale"}});
  auto* refused = std::get_if<ie::ContentReply::Refused>(&h.world().resource<ie::ContentReply>().value);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->reason, "stale");
}

// The draft as the editor's UI feeds it: every edit one stroke of its own.
void draft_edit(Harness& h, MapEdit edit) {
  ++h.editor().stroke;
  h.world().write_message(editor_plugin::tools::EditorEdit{editor_plugin::tools::EditorEdit::Map{std::move(edit)}});
  h.frame();
}
void draft_action(Harness& h, editor_plugin::tools::DraftAction action) {
  h.world().write_message(action);
  h.frame();
}
Picture drawn(Harness& h, std::uint16_t x, std::uint16_t y) {
  return editor_plugin::testing::drawn_picture(h.world(), h.shown(), Layer::Ground, x, y);
}

// In the world as player 1 on a 4 × 4 map 1 whose Ground shows 5 at (1, 2).
void enter_painted(Harness& h) {
  auto package = package_of(1);
  package.map.ground[2 * 4 + 1] = 5;
  h.session().map_cache.remember(package);
  h.batch({M::EnteredGame{1}, M::EnterMap{package.map.id, package.revision(), {player_at(1, 1, 1)}, {}, {}}});
  h.net.take_sent();
}

TEST(SessionEditor, AnErasedTileSentGoesOutAsOneEditMap) {
  Harness h(Role::Developer);
  enter_painted(h);
  editor_plugin::tools::Editor brush;
  brush.brush = editor_plugin::tools::Brush::Erase;
  auto edit = editor_plugin::tools::brush_edit(brush, *h.shown().map, 1, 2);
  ASSERT_TRUE(edit);
  draft_edit(h, *edit);
  EXPECT_EQ(drawn(h, 1, 2), Picture{});
  EXPECT_TRUE(h.net.take_sent().empty()) << "edits wait in the draft";

  draft_action(h, editor_plugin::tools::DraftAction::Send);
  auto sent = h.net.take_sent();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].is<protocol::ClientMsg::EditMap>());
  auto frame = protocol::encode(sent[0]);
  ASSERT_TRUE(frame);
  EXPECT_EQ(codec::Bytes(frame->begin() + protocol::kPrefixSize, frame->end()),
            (codec::Bytes{0x2C, 0x01, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00}));
  EXPECT_TRUE(h.draft().in_flight);
  h.frame();
  EXPECT_TRUE(h.net.take_sent().empty());
}

TEST(SessionEditor, OthersEditsLandUnderMyDraftAndMineEmptyIt) {
  Harness h(Role::Developer);
  h.enter(1);
  auto& shown = h.shown();
  auto& draft = h.draft();
  draft_edit(h, tile(1, 9));
  ASSERT_TRUE(draft.base);

  // Another builder's edits go under my pending one, on the map and on the drawn tiles.
  h.batch({M::MapEdited{2, {tile(0, 5), tile(1, 4)}, 41}});
  EXPECT_EQ(draft.base->ground[0], 5);
  EXPECT_EQ(draft.base->ground[1], 4);
  EXPECT_EQ(shown.map->ground[0], 5);
  EXPECT_EQ(shown.map->ground[1], 9);
  EXPECT_EQ(drawn(h, 0, 0), Picture(5));
  EXPECT_EQ(drawn(h, 1, 0), Picture(9)) << "my pending edit on top";
  EXPECT_EQ(draft.edit_count(), 1u);
  EXPECT_EQ(h.session().current_map->second, 41u);
  EXPECT_EQ(h.session().map_cache.maps.at(shown.map->id).map, *draft.base);

  // My own batch acknowledged: the draft is emptied, the cache holds the shown map.
  draft_action(h, editor_plugin::tools::DraftAction::Send);
  ASSERT_EQ(h.net.take_sent().size(), 1u);
  h.batch({M::MapEdited{1, {tile(1, 9)}, 42}});
  EXPECT_FALSE(draft.base);
  EXPECT_TRUE(draft.steps.empty());
  EXPECT_FALSE(draft.in_flight);
  const auto& cached = h.session().map_cache.maps.at(shown.map->id);
  EXPECT_EQ(cached.map, *shown.map);
  EXPECT_EQ(cached.revision(), (protocol::MapPackage{*shown.map, *shown.tile_sheet}).revision());
  EXPECT_EQ(shown.map->ground[1], 9);
  EXPECT_EQ(h.session().current_map->second, 42u);

  // Without a draft the edits go straight onto the shown map; the last music wins.
  h.batch({M::MapEdited{2, {tile(2, 7), music("a.ogg", *shown.map), music("b.ogg", *shown.map)}, 43}});
  EXPECT_EQ(shown.map->ground[2], 7);
  EXPECT_EQ(drawn(h, 2, 0), Picture(7));
  EXPECT_EQ(h.session().map_music, "b.ogg");
  h.batch({M::MapEdited{2, {music(std::nullopt, *shown.map)}, 44}});
  EXPECT_FALSE(h.session().map_music);
}

TEST(SessionEditor, RefusedEditsKeepTheGroups) {
  Harness h(Role::Developer);
  h.enter(1);
  draft_edit(h, tile(0, 3));
  draft_edit(h, tile(1, 3));
  draft_action(h, editor_plugin::tools::DraftAction::Send);
  h.net.take_sent();
  h.batch({M::EditsRefused{"busy"}});
  EXPECT_EQ(h.session().chat.back(),
            (chat::ChatLine{"Map edits not sent: busy", std::nullopt, chat::LineKind::Notice}));
  EXPECT_FALSE(h.draft().in_flight);
  EXPECT_EQ(h.draft().refusal, "busy");
  EXPECT_EQ(h.draft().steps.size(), 2u);
  // Sent again as they were.
  draft_action(h, editor_plugin::tools::DraftAction::Send);
  auto sent = h.net.take_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], protocol::ClientMsg(protocol::ClientMsg::EditMap{{tile(0, 3), tile(1, 3)}}));
}

TEST(SessionEditor, ADraftOverOneFrameIsKeptUnsentWithItsSize) {
  Harness h(Role::Developer);
  auto package = package_of(1, 50, 40);
  h.session().map_cache.remember(package);
  h.batch({M::EnteredGame{1}, M::EnterMap{package.map.id, package.revision(), {player_at(1, 1, 1)}, {}, {}}});
  h.net.take_sent();
  ++h.editor().stroke;
  std::vector<MapEdit> signs;
  for (std::uint16_t i = 0; i < 2000; ++i) {
    game_core::attribute::AttributeKind sign = game_core::attribute::AttributeKind::Sign{std::string(300, 'a' + i % 26)};
    signs.push_back(MapEdit::SetAttribute{{std::uint16_t(i % 50), std::uint16_t(i / 50)}, sign});
    h.world().write_message(editor_plugin::tools::EditorEdit{editor_plugin::tools::EditorEdit::Map{signs.back()}});
  }
  h.frame();
  ASSERT_EQ(h.draft().edit_count(), 2000u);
  draft_action(h, editor_plugin::tools::DraftAction::Send);
  EXPECT_TRUE(h.net.take_sent().empty());
  EXPECT_FALSE(h.draft().in_flight);
  EXPECT_EQ(h.draft().edit_count(), 2000u);
  const auto size = protocol::fits_one_frame(protocol::ClientMsg::EditMap{signs}).payload_size;
  EXPECT_GT(size, protocol::kFrameLimit);
  EXPECT_EQ(h.draft().refusal, fmt::format("they make a message of {} bytes, over the 262144-byte limit; "
                                           "undo some of them first.", size));
  // Sending less works: undo the one group, make a small one.
  draft_action(h, editor_plugin::tools::DraftAction::Undo);
  draft_edit(h, tile(0, 1));
  draft_action(h, editor_plugin::tools::DraftAction::Send);
  EXPECT_EQ(h.net.take_sent().size(), 1u);
}

TEST(SessionEditor, GateByRoleAndMapGroup) {
  const char* other_group = "You may not edit this map: its group isn't one of yours. Ask a developer.";
  const char* no_group = "Only developers and admins may edit maps in no group.";
  struct Case {
    Role role;
    std::optional<std::uint8_t> group;  // of the shown map; absent: no group
    bool allowed;
    const char* lock;
  } cases[] = {
      {Role::Mapper, 1, true, nullptr},       {Role::Mapper, 2, true, other_group},
      {Role::Mapper, std::nullopt, true, no_group}, {Role::Developer, 2, true, nullptr},
      {Role::Admin, std::nullopt, true, nullptr},   {Role::Player, 2, false, nullptr},
      {Role::Moderator, std::nullopt, false, nullptr},
  };
  for (const auto& c : cases) {
    Harness h(c.role);
    h.editor().auto_open = true;
    auto package = package_of(1);
    if (c.group) package.map.group = id_of<GroupId>(*c.group);
    h.session().map_cache.remember(package);
    h.batch({M::MapGroups{{id_of<GroupId>(1)}}, M::EnteredGame{1},
             M::EnterMap{package.map.id, package.revision(), {player_at(1, 1, 1)}, {}, {}}});
    h.frame();  // the gate sees the state the batch left
    auto& e = h.editor();
    EXPECT_EQ(e.allowed, c.allowed) << int(c.role);
    EXPECT_EQ(e.open, c.allowed) << int(c.role);
    EXPECT_EQ(e.lock_reason, c.lock ? std::optional<std::string>(c.lock) : std::nullopt) << int(c.role);

    // Leaving the playing state closes the editor; a closed editor stays closed while allowed.
    if (c.allowed) {
      e.open = false;
      h.frame();
      EXPECT_FALSE(h.editor().open);
      h.close("bye");
      h.frame();
      h.frame();
      EXPECT_FALSE(h.editor().allowed);
    }
  }
}

TEST(SessionEditor, MapperWithoutAShownMapIsLockedAsNoGroup) {
  Harness h(Role::Mapper);
  h.frame();
  EXPECT_EQ(h.editor().lock_reason, "Only developers and admins may edit maps in no group.");
  EXPECT_FALSE(h.editor().allowed);  // not playing
}

TEST(SessionEditor, OutgoingMessagesOfOneFrameGoContentDraftNewMap) {
  Harness h(Role::Admin);
  auto& w = h.world();
  w.write_message(editor_plugin::settings::MakeMap{"New", 20, 30});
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
  h.frame();
  EXPECT_TRUE(h.net.take_sent().empty());  // each message is sent once
}

TEST(SessionEditor, DoorsRedrawOnlyWhatChanged) {
  Harness h;
  auto package = package_of(1);
  package.map.object[2 * 4 + 2] = 4;
  package.map.object[3 * 4 + 3] = 4;
  package.map.attributes.push_back({{2, 2}, game_core::attribute::AttributeKind::Door{6}});
  package.map.attributes.push_back({{3, 3}, game_core::attribute::AttributeKind::Door{6}});
  h.session().map_cache.remember(package);
  h.batch({M::EnteredGame{1}, M::EnterMap{package.map.id, package.revision(), {player_at(1, 1, 1)}, {}, {}}});
  auto object = [&](std::uint16_t x, std::uint16_t y) {
    return editor_plugin::testing::drawn_picture(h.world(), h.shown(), Layer::Object, x, y);
  };
  auto changed_at = [&](std::uint16_t x, std::uint16_t y) {
    auto e = *h.shown().drawn->tile(Layer::Object, x, y);
    return h.world().ticks<engine::tilemap::TileTextureIndex>(e)->changed;
  };
  h.batch({M::DoorOpened{{2, 2}}});
  EXPECT_EQ(object(2, 2), Picture(6));
  const auto opened_at = changed_at(2, 2);
  h.frame();
  EXPECT_EQ(changed_at(2, 2), opened_at) << "the same list redraws nothing";
  // Opened and closed between two frames: never drawn open.
  const auto closed_at = changed_at(3, 3);
  h.batch({M::DoorOpened{{3, 3}}, M::DoorClosed{{3, 3}}});
  EXPECT_EQ(object(3, 3), Picture(4));
  EXPECT_EQ(changed_at(3, 3), closed_at);
  EXPECT_EQ(h.shown().open_doors, (std::vector<game_core::map::TilePos>{{2, 2}}));
  h.batch({M::DoorClosed{{2, 2}}});
  EXPECT_EQ(object(2, 2), Picture(4));
}

}  // namespace
}  // namespace client::session
