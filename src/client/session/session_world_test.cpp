// The session applying world messages: maps, edges and predictions (figures, combat and ground
// items in session_figures_test.cpp).
#include "client/session/session.hpp"

#include <gtest/gtest.h>

#include "client/session/session_testing.hpp"

namespace client::session {
namespace {

using namespace std::chrono_literals;
using testing::Harness;
using testing::package_of;
using testing::player_at;
using M = protocol::ServerMsg;
using game_core::map::TilePos;
using game_core::movement::Direction;

// Every field is given a value first, so the checks tell what EnteredGame clears from what it
// keeps. Quests and the sheet must survive it.
TEST(SessionWorld, EnteringTheWorldClearsOnlyItsFields) {
  Harness h;
  Session& s = h.session();
  s.inventory = Inventory{};
  s.amount_prompt = ui::AmountPrompt{};
  s.target = protocol::Who::monster(1);
  s.casting = true;
  s.cooldowns[1] = {};
  s.effects.push_back({});
  s.editor_lists = protocol::EditorLists{};
  s.quests.push_back({});
  s.sheet = protocol::CharacterSheet{};
  // The catalogue is a resource of the world and not a session field, so it has to be removed
  // separately.
  h.world().insert_resource(editor_plugin::item_editor::ItemCatalogue{});
  h.batch({M::EnteredGame{9}});
  EXPECT_EQ(s.my_id, 9u);
  EXPECT_FALSE(s.inventory || s.amount_prompt || s.target || s.casting || s.editor_lists);
  EXPECT_TRUE(s.cooldowns.empty() && s.effects.empty());
  EXPECT_EQ(s.quests.size(), 1u);
  EXPECT_TRUE(s.sheet);
  EXPECT_FALSE(h.world().has_resource<editor_plugin::item_editor::ItemCatalogue>());
  EXPECT_EQ(s.account.state, account::AccountState::Playing);
}

TEST(SessionWorld, EnterMapUsesTheCacheOrAsksOnce) {
  Harness h;
  auto cached = package_of(1);
  cached.map.music = "town.ogg";
  h.session().map_cache.remember(cached);
  h.batch({M::EnteredGame{1}, M::EnterMap{cached.map.id, cached.revision(), {player_at(1, 1, 1)}, {}, {}}});
  // The announced revision is the cached one, so the map comes from the cache and nothing is sent.
  EXPECT_TRUE(h.net.take_sent().empty());
  ASSERT_TRUE(h.shown().map);
  EXPECT_EQ(h.shown().map->id, cached.map.id);
  EXPECT_EQ(h.session().map_music, "town.ogg");

  auto fresh = package_of(2);
  // Map 2 was never cached, so the session must ask for it by id, once.
  h.batch({M::EnterMap{fresh.map.id, 77, {player_at(1, 1, 1)}, {}, {}}});
  auto sent = h.net.take_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], protocol::ClientMsg(protocol::ClientMsg::RequestMap{fresh.map.id}));
  // The previous map is taken down while the new one is on its way.
  EXPECT_FALSE(h.shown().map);
  // The revision kept is the announced 77, not one worked out from a package.
  EXPECT_EQ(h.session().current_map, (std::pair{fresh.map.id, std::uint64_t(77)}));

  // A package for another map is only cached; the current one is cached and shown even at
  // another revision than announced.
  auto other = package_of(3);
  h.batch({M::MapPackage{codec::Box<protocol::MapPackage>(other)}});
  EXPECT_FALSE(h.shown().map);
  EXPECT_TRUE(h.session().map_cache.get(other.map.id, other.revision()));
  h.batch({M::MapPackage{codec::Box<protocol::MapPackage>(fresh)}});
  ASSERT_TRUE(h.shown().map);
  EXPECT_EQ(h.shown().map->id, fresh.map.id);
  EXPECT_TRUE(h.session().map_cache.get(fresh.map.id, fresh.revision()));
  EXPECT_TRUE(h.net.take_sent().empty());
}

TEST(SessionWorld, TileSheetOutsideTheAssetFolderIsNotDrawn) {
  struct Case {
    const char* path;
    bool drawn;
  } cases[] = {
      {"tiles/outside.png", true}, {"a.png", true},     {"../secret.png", false},
      {"/etc/passwd", false},      {"tiles/../../x", false}, {"tiles//x.png", false},
      {"./x.png", false},          {"", false},         {"c:\\x.png", false},
  };
  // A new harness for each path keeps the image count at the end free of earlier cases.
  for (const auto& c : cases) {
    Harness h;
    auto package = package_of(1);
    package.sheet.path = c.path;
    // The package is cached with the changed path, and the same object gives the announced
    // revision, so the cache finds it and the path is put to the test.
    h.session().map_cache.remember(package);
    h.batch({M::EnterMap{package.map.id, package.revision(), {}, {}, {}}});
    // Refusing the sheet must not refuse the map: it is shown either way, just without an image.
    ASSERT_TRUE(h.shown().map) << c.path;
    EXPECT_EQ(h.shown().sheet.has_value(), c.drawn) << c.path;
    auto& assets = h.world().resource<engine::Assets>();
    if (c.drawn) {
      // Loading the same path again gives an equal handle, which proves which file the sheet came
      // from.
      EXPECT_EQ(*h.shown().sheet, assets.load_image(c.path)) << "loaded by that path";
    } else {
      EXPECT_EQ(assets.image_count(), 0u) << "a refused path is never loaded";
    }
  }
}

TEST(SessionWorld, CrossingAnEdgeWalksMeInFromOutside) {
  Harness h;
  h.enter(1);
  h.session().edge_crossing = {Direction::Right, true};
  auto package = package_of(1);
  h.batch({M::EnterMap{package.map.id, package.revision(), {player_at(1, 0, 2), player_at(2, 3, 3)}, {}, {}}});
  auto& me = h.character(h.player(1));
  EXPECT_FLOAT_EQ(me.from[0], me.to[0] - 32.0f);
  EXPECT_FLOAT_EQ(me.from[1], me.to[1]);
  EXPECT_EQ(me.progress, 0.0f);
  EXPECT_EQ(me.speed, 6.0f);
  // The crossing is used up by one map change, so a later warp does not walk me in.
  EXPECT_FALSE(h.session().edge_crossing);
  // Player 2 was already on the map and stands still; the walk-in is mine alone.
  EXPECT_EQ(h.character(h.player(2)).progress, 1.0f);
  // A warp afterwards (once the walk-in has ended) stands me on my tile.
  h.character(h.player(1)).progress = 1.0f;
  h.batch({M::EnterMap{package.map.id, package.revision(), {player_at(1, 2, 2)}, {}, {}}});
  EXPECT_EQ(h.character(h.player(1)).progress, 1.0f);
}

TEST(SessionWorld, PredictionsConfirmOrCorrect) {
  Harness h;
  h.enter(1);
  Session& s = h.session();
  auto& me = h.character(h.player(1));
  me.step_to(2, 1, false);
  // Two steps are predicted while the first is still being shown. The server confirms them from
  // the front.
  s.predicted_steps = {{2, 1}, {3, 1}};
  me.facing = Direction::Right;
  // The tile equals the oldest prediction, so that entry alone is dropped. The message says Up,
  // but my figure keeps the facing it has taken since.
  h.batch({M::PlayerMoved{1, {2, 1}, Direction::Up, false}});
  EXPECT_EQ(s.predicted_steps, (std::deque<TilePos>{{3, 1}}));
  EXPECT_EQ(h.character(h.player(1)).facing, Direction::Right);  // untouched by a confirmation
  EXPECT_EQ(h.character(h.player(1)).progress, 0.0f);            // still walking

  h.character(h.player(1)).step_to(3, 1, false);
  // The step is ended by hand, since a correction arriving during it would be held and not applied
  // in this frame.
  h.character(h.player(1)).progress = 1.0f;
  h.batch({M::PlayerMoved{1, {1, 3}, Direction::Left, false}});
  auto& c = h.character(h.player(1));
  // The server's (1, 3) differs from the predicted (3, 1). Any steps predicted beyond that point
  // would start from a wrong tile, so the whole list goes.
  EXPECT_TRUE(s.predicted_steps.empty());
  EXPECT_EQ((TilePos{c.x, c.y}), (TilePos{1, 3}));
  EXPECT_EQ(c.progress, 1.0f);
  // Equal ends mean that a correction puts me on the tile directly, with no slide across the map.
  EXPECT_EQ(c.from, c.to);
  EXPECT_EQ(c.facing, Direction::Left);

  // Nothing predicted, same tile: a turn.
  h.batch({M::PlayerMoved{1, {1, 3}, Direction::Up, false}});
  // With no predictions left, the move is not a confirmation, so its facing is taken over this
  // time.
  EXPECT_EQ(h.character(h.player(1)).facing, Direction::Up);
  EXPECT_EQ(h.character(h.player(1)).y, 3);
}

}  // namespace
}  // namespace client::session
