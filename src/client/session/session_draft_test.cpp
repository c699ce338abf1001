// The online session with the real draft and shown map: edits made in the editor, sent, answered
// by the server, and the doors on the drawn map.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "client/session/session.hpp"
#include "client/session/session_testing.hpp"
#include "editor_plugin/editor_testing.hpp"
#include "protocol/frame.hpp"

namespace client::session {
namespace {

using testing::Harness;
using testing::package_of;
using testing::player_at;
using M = protocol::ServerMsg;
using game_core::map::Layer;
using game_core::map_edit::MapEdit;
using Role = protocol::Role;
using Picture = editor_plugin::view::Picture;

// Paints in row 0 of the Ground layer, so x is also the index into map.ground: tile(1, 9) shows up
// as ground[1] == 9.
MapEdit tile(std::uint16_t x, std::uint16_t picture) {
  return MapEdit::SetTile{Layer::Ground, {x, 0}, picture, false};
}
// A Settings edit carries all the settings of a map, so the present ones are copied and just the
// music is replaced. Starting from empty settings would reset the rest.
MapEdit music(std::optional<std::string> name, const game_core::map::Map& map) {
  auto s = game_core::map_edit::MapSettings::of(map);
  s.music = std::move(name);
  return MapEdit::Settings{codec::Box<game_core::map_edit::MapSettings>(std::move(s))};
}

// The draft as the editor's UI feeds it: every edit one stroke of its own.
void draft_edit(Harness& h, MapEdit edit) {
  // A new stroke number keeps this edit in an undo group of its own; edits written under one
  // number are grouped together.
  ++h.editor().stroke;
  h.world().write_message(editor_plugin::tools::EditorEdit{editor_plugin::tools::EditorEdit::Map{std::move(edit)}});
  h.frame();
}
// Runs one frame after the action, so callers can look at the draft and at the sent messages
// straight away.
void draft_action(Harness& h, editor_plugin::tools::DraftAction action) {
  h.world().write_message(action);
  h.frame();
}
Picture drawn(Harness& h, std::uint16_t x, std::uint16_t y) {
  return editor_plugin::testing::drawn_picture(h.world(), h.shown(), Layer::Ground, x, y);
}

// In the world as player 1 on a 4 × 4 map 1 whose Ground shows 5 at (1, 2).
void enter_painted(Harness& h) {
  // Tiles are stored row by row, so (1, 2) on a map 4 wide is index 2 * 4 + 1 = 9.
  auto package = package_of(1);
  package.map.ground[2 * 4 + 1] = 5;
  // EnterMap names the map by id and revision without its contents, so the package must already be
  // in the cache.
  h.session().map_cache.remember(package);
  h.batch({M::EnteredGame{1}, M::EnterMap{package.map.id, package.revision(), {player_at(1, 1, 1)}, {}, {}}});
  // Drops whatever entering sent, so that the tests count just their own messages.
  h.net.take_sent();
}

// Follows one erased tile from the brush to the wire. The screen changes at once, but the server
// hears of it on Send, as a single EditMap. The painted 5 at (1, 2) gives the brush something to
// erase.
TEST(SessionDraft, AnErasedTileSentGoesOutAsOneEditMap) {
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
  // While the batch is in flight, further frames must not send it a second time.
  h.frame();
  EXPECT_TRUE(h.net.take_sent().empty());
}

// Two states are kept while a draft exists: draft.base is the map as the server has it, and
// shown.map is that map with my pending edits on top. Edits by others go into the base, my own
// come back as an acknowledgement, and without a draft edits change the shown map directly.
TEST(SessionDraft, OthersEditsLandUnderMyDraftAndMineEmptyIt) {
  Harness h(Role::Developer);
  h.enter(1);
  auto& shown = h.shown();
  auto& draft = h.draft();
  // The first edit of a draft creates its base, the copy without pending edits.
  draft_edit(h, tile(1, 9));
  ASSERT_TRUE(draft.base);

  // Another builder's edits go under my pending one, on the map and on the drawn tiles.
  h.batch({M::MapEdited{2, {tile(0, 5), tile(1, 4)}, 41}});
  EXPECT_EQ(draft.base->ground[0], 5);
  // Both builders changed tile (1, 0): the base takes the other's 4, while the shown map keeps my
  // 9.
  EXPECT_EQ(draft.base->ground[1], 4);
  EXPECT_EQ(shown.map->ground[0], 5);
  EXPECT_EQ(shown.map->ground[1], 9);
  EXPECT_EQ(drawn(h, 0, 0), Picture(5));
  EXPECT_EQ(drawn(h, 1, 0), Picture(9)) << "my pending edit on top";
  EXPECT_EQ(draft.edit_count(), 1u);
  // current_map follows the number that came with the edits, 41 here, even while a draft is open.
  EXPECT_EQ(h.session().current_map->second, 41u);
  // The cache holds the base and not the shown map, so edits the server has not accepted don't get
  // into it.
  EXPECT_EQ(h.session().map_cache.maps.at(shown.map->id).map, *draft.base);

  // My own batch acknowledged: the draft is emptied, the cache holds the shown map.
  draft_action(h, editor_plugin::tools::DraftAction::Send);
  ASSERT_EQ(h.net.take_sent().size(), 1u);
  // The first field is the player who made the edits. 1 is me, so this acknowledges the batch in
  // flight; 2 would be another builder's.
  h.batch({M::MapEdited{1, {tile(1, 9)}, 42}});
  EXPECT_FALSE(draft.base);
  EXPECT_TRUE(draft.steps.empty());
  EXPECT_FALSE(draft.in_flight);
  const auto& cached = h.session().map_cache.maps.at(shown.map->id);
  EXPECT_EQ(cached.map, *shown.map);
  // The cached package's revision must match one worked out afresh from the shown map and tile
  // sheet, or a later EnterMap could not be matched with the cache.
  EXPECT_EQ(cached.revision(), (protocol::MapPackage{*shown.map, *shown.tile_sheet}).revision());
  EXPECT_EQ(shown.map->ground[1], 9);
  EXPECT_EQ(h.session().current_map->second, 42u);

  // Without a draft the edits go straight onto the shown map; the last music wins.
  h.batch({M::MapEdited{2, {tile(2, 7), music("a.ogg", *shown.map), music("b.ogg", *shown.map)}, 43}});
  EXPECT_EQ(shown.map->ground[2], 7);
  EXPECT_EQ(drawn(h, 2, 0), Picture(7));
  EXPECT_EQ(h.session().map_music, "b.ogg");
  // Settings without music clear the session's music, so the last track does not play on.
  h.batch({M::MapEdited{2, {music(std::nullopt, *shown.map)}, 44}});
  EXPECT_FALSE(h.session().map_music);
}

// A refusal ends the flight but takes nothing from the draft, so the builder can send again or
// undo step by step. The reason is shown in chat and kept in the draft.
TEST(SessionDraft, RefusedEditsKeepTheGroups) {
  Harness h(Role::Developer);
  h.enter(1);
  // Each draft_edit is a stroke of its own, so these make the two steps counted below.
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
  // Both steps go out again in one EditMap, in the order they were made.
  EXPECT_EQ(sent[0], protocol::ClientMsg(protocol::ClientMsg::EditMap{{tile(0, 3), tile(1, 3)}}));
}

// A draft too large for one message has to stay whole: it is neither sent in part nor dropped, and
// the refusal tells the builder its size.
TEST(SessionDraft, ADraftOverOneFrameIsKeptUnsentWithItsSize) {
  Harness h(Role::Developer);
  auto package = package_of(1, 50, 40);
  h.session().map_cache.remember(package);
  h.batch({M::EnteredGame{1}, M::EnterMap{package.map.id, package.revision(), {player_at(1, 1, 1)}, {}, {}}});
  h.net.take_sent();
  // One stroke number covers all 2000 edits, so a single Undo further down removes them together.
  ++h.editor().stroke;
  std::vector<MapEdit> signs;
  // One sign for each tile of the 50 × 40 map, from (0, 0) to (49, 39). With 300 letters each, the
  // texts alone come to 600,000 bytes, well over the 262,144-byte limit.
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
  // The size is worked out from the same edits instead of written down, so the expected text stays
  // right if the encoding changes.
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

// An open door shows the picture in its Door attribute, here 6, in place of the 4 on the Object
// layer. The test also watches when a tile was last written, because a needless redraw with the
// same picture cannot be seen from the picture itself.
TEST(SessionDraft, DoorsRedrawOnlyWhatChanged) {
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
  // Gives the tick at which the tile's texture index last changed. Equal values before and after a
  // step mean the tile was not written.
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
  // The door at (3, 3) opened and closed within one batch, so just (2, 2) is left in the list.
  EXPECT_EQ(h.shown().open_doors, (std::vector<game_core::map::TilePos>{{2, 2}}));
  h.batch({M::DoorClosed{{2, 2}}});
  // Closing brings back the 4 stored in the map, so drawing the open door must not have
  // overwritten the map's own tile.
  EXPECT_EQ(object(2, 2), Picture(4));
}

}  // namespace
}  // namespace client::session
