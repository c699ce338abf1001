// The brushes, the editor plugin with its keys, and the draft systems frame by frame.

#include "editor_plugin/tools.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>

#include "editor_plugin/editor_testing.hpp"
#include "editor_plugin/item_editor.hpp"
#include "editor_plugin/monster_editor.hpp"
#include "editor_plugin/settings.hpp"
#include "editor_plugin/shop_editor.hpp"
#include "engine/app.hpp"
#include "engine/gui.hpp"
#include "engine/input.hpp"
#include "engine/transform.hpp"

namespace editor_plugin::tools {
namespace {

using game_core::attribute::AttributeKind;
using game_core::ids::ItemId;
using game_core::ids::MapId;
using game_core::ids::NpcId;
using game_core::ids::ShopId;
using game_core::map_edit::MapEdit;
using testing::drawn_picture;
using testing::id_of;
using testing::map_of;
using testing::sheet_of;
using view::Picture;

// --- brushes

// 4 × 3. Ground 5 at (0, 0); a wall with Ground 6 at (1, 0); special tiles: heal (HP, 10) at
// (2, 0), a door locked by item 1 at (3, 0), a warp to map 2 arriving at (1, 1) on (0, 1), a
// sign "hello" at (1, 1); monster slots: one spawning at (2, 1), one anywhere.
game_core::map::Map brush_map() {
  auto m = map_of(4, 3);
  m.ground[0] = 5;
  m.ground[1] = 6;
  m.walls[1] = true;
  m.attributes = {{{2, 0}, AttributeKind::Heal{game_core::effect::Vital::HP, 10}},
                  {{3, 0}, AttributeKind::LockedDoor{id_of<ItemId>(1)}},
                  {{0, 1}, AttributeKind::Warp{id_of<MapId>(2), {1, 1}}},
                  {{1, 1}, AttributeKind::Sign{"hello"}}};
  m.monster_slots = {{id_of<NpcId>(1), game_core::map::TilePos{2, 1}, {}}, {id_of<NpcId>(1), std::nullopt, {}}};
  return m;
}

MapEdit special(std::uint16_t x, std::uint16_t y, AttributeKind kind) {
  return MapEdit::SetAttribute{{x, y}, std::move(kind)};
}

TEST(Brushes, EveryBrushOnTheFixtureMap) {
  const auto m = brush_map();
  using E = Editor&;
  auto none = [](E) {};
  struct Case {
    const char* what;
    Brush brush;
    std::function<void(E)> set;
    std::uint16_t x, y;
    std::optional<MapEdit> expected;
    std::size_t extra_slots = 0;  // monster slots added to the fixture
  } cases[] = {
      {"paint another picture keeps the wall", Brush::Paint, [](E e) { e.selected_tile = 3; }, 1, 0,
       MapEdit::SetTile{Layer::Ground, {1, 0}, 3, true}},
      {"paint the picture the tile shows", Brush::Paint, [](E e) { e.selected_tile = 5; }, 0, 0, std::nullopt},
      {"paint in second-frame mode", Brush::Paint, [](E e) { e.selected_tile = 5; e.second_frames = true; }, 0, 0,
       MapEdit::SetSecondFrame{Layer::Ground, {0, 0}, 5}},
      {"erase", Brush::Erase, none, 0, 0, MapEdit::SetTile{Layer::Ground, {0, 0}, std::nullopt, false}},
      {"erase an empty tile", Brush::Erase, none, 2, 2, std::nullopt},
      {"fill makes no edit here", Brush::Fill, none, 0, 0, std::nullopt},
      {"rectangle makes no edit here", Brush::Rectangle, none, 0, 0, std::nullopt},
      {"block keeps the picture", Brush::Block, none, 0, 0, MapEdit::SetTile{Layer::Ground, {0, 0}, 5, true}},
      {"block on the Object layer, also in second-frame mode", Brush::Block,
       [](E e) { e.layer = Layer::Object; e.second_frames = true; }, 0, 0,
       MapEdit::SetTile{Layer::Object, {0, 0}, std::nullopt, true}},
      {"block a wall", Brush::Block, none, 1, 0, std::nullopt},
      {"unblock a wall", Brush::Unblock, none, 1, 0, MapEdit::SetTile{Layer::Ground, {1, 0}, 6, false}},
      {"unblock a floor", Brush::Unblock, none, 0, 0, std::nullopt},
      {"warp without a map", Brush::Warp, none, 0, 0, std::nullopt},
      {"warp onto the same warp edits all the same", Brush::Warp,
       [](E e) { e.warp_map = id_of<MapId>(2); e.warp_arrival = {1, 1}; }, 0, 1,
       special(0, 1, AttributeKind::Warp{id_of<MapId>(2), {1, 1}})},
      {"heal like the tile's", Brush::Heal, none, 2, 0, std::nullopt},
      {"heal with another amount", Brush::Heal, [](E e) { e.heal_amount = 20; }, 2, 0,
       special(2, 0, AttributeKind::Heal{game_core::effect::Vital::HP, 20})},
      {"heal with another vital", Brush::Heal, [](E e) { e.heal_vital = game_core::effect::Vital::MP; }, 2, 0,
       special(2, 0, AttributeKind::Heal{game_core::effect::Vital::MP, 10})},
      {"trap", Brush::Trap, none, 0, 0, special(0, 0, AttributeKind::Trap{10})},
      {"item without an item", Brush::Item, none, 0, 0, std::nullopt},
      {"item", Brush::Item, [](E e) { e.item = id_of<ItemId>(1); e.item_count = 3; }, 0, 0,
       special(0, 0, AttributeKind::Item{id_of<ItemId>(1), 3})},
      {"shop without a shop", Brush::Shop, none, 0, 0, std::nullopt},
      {"shop", Brush::Shop, [](E e) { e.shop = id_of<ShopId>(4); }, 0, 0, special(0, 0, AttributeKind::Shop{id_of<ShopId>(4)})},
      {"bank", Brush::Bank, none, 0, 0, special(0, 0, AttributeKind::Bank{})},
      {"locked door without a key", Brush::LockedDoor, none, 0, 0, std::nullopt},
      {"the same locked door", Brush::LockedDoor, [](E e) { e.item = id_of<ItemId>(1); }, 3, 0, std::nullopt},
      {"a locked door with another key", Brush::LockedDoor, [](E e) { e.item = id_of<ItemId>(2); }, 3, 0,
       special(3, 0, AttributeKind::LockedDoor{id_of<ItemId>(2)})},
      {"a door replaces a locked door", Brush::Door, [](E e) { e.selected_tile = 8; }, 3, 0,
       special(3, 0, AttributeKind::Door{8})},
      {"plate", Brush::Plate, [](E e) { e.plate_door = {3, 0}; }, 0, 0, special(0, 0, AttributeKind::Plate{{3, 0}})},
      {"sign of spaces", Brush::Sign, [](E e) { e.sign_text = "   "; }, 0, 0, std::nullopt},
      {"sign of 301 characters", Brush::Sign, [](E e) { e.sign_text = std::string(301, 'a'); }, 0, 0, std::nullopt},
      {"sign of 300 characters", Brush::Sign, [](E e) { e.sign_text = std::string(300, 'a'); }, 0, 0,
       special(0, 0, AttributeKind::Sign{std::string(300, 'a')})},
      {"the same sign", Brush::Sign, [](E e) { e.sign_text = "hello"; }, 1, 1, std::nullopt},
      {"monsters without a kind", Brush::Monsters, none, 0, 0, std::nullopt},
      {"monsters on a spawn tile", Brush::Monsters, [](E e) { e.monster_kind = id_of<NpcId>(2); }, 2, 1, std::nullopt},
      {"monsters; a slot spawning anywhere blocks no tile", Brush::Monsters,
       [](E e) { e.monster_kind = id_of<NpcId>(2); }, 0, 0,
       MapEdit::AddMonsterSlot{id_of<NpcId>(2), game_core::map::TilePos{0, 0}}},
      {"monsters with 29 slots", Brush::Monsters, [](E e) { e.monster_kind = id_of<NpcId>(2); }, 0, 0,
       MapEdit::AddMonsterSlot{id_of<NpcId>(2), game_core::map::TilePos{0, 0}}, 27},
      {"monsters with 30 slots", Brush::Monsters, [](E e) { e.monster_kind = id_of<NpcId>(2); }, 0, 0,
       std::nullopt, 28},
  };
  std::set<Brush> covered;
  for (const auto& c : cases) {
    Editor editor;
    editor.brush = c.brush;
    c.set(editor);
    auto map = m;
    map.monster_slots.resize(map.monster_slots.size() + c.extra_slots, {id_of<NpcId>(3), std::nullopt, {}});
    EXPECT_EQ(brush_edit(editor, map, c.x, c.y), c.expected) << c.what;
    covered.insert(c.brush);
  }
  EXPECT_EQ(covered.size(), kBrushes);

  EXPECT_EQ(label(Brush::Paint), "Paint");
  EXPECT_EQ(label(Brush::LockedDoor), "Locked door");
  EXPECT_EQ(label(Brush::Monsters), "Monsters");
  EXPECT_EQ(int(Brush::Door), 13);
  EXPECT_EQ(int(Brush::Plate), 14);
}

// --- the plugin and its keys

class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A headless app with the editor plugin, an asset store, a keyboard, the GUI's wants and a set
// clock; every SendEdits written is kept.
struct EditorApp {
  struct Sent {
    std::vector<SendEdits> all;
  };
  engine::App app;
  engine::Assets* assets = nullptr;

  explicit EditorApp(bool standalone = false) {
    app.insert_resource(engine::Assets("no-assets"));
    app.insert_resource(engine::Keyboard{});
    app.insert_resource(engine::gui::GuiWants{});
    app.insert_resource(Sent{});
    app.add_plugins(EditorPlugin{standalone});
    app.add_systems(engine::PostUpdate, [](engine::MessageReader<SendEdits> r, engine::ResMut<Sent> s) {
      for (const auto& m : r.read()) s->all.push_back(m);
    });
    world().resource_mut<engine::Time>().set_manual(true);
    assets = &world().resource<engine::Assets>();
  }
  engine::World& world() { return app.world(); }
  Editor& editor() { return world().resource<Editor>(); }
  view::ShownMap& shown() { return world().resource<view::ShownMap>(); }
  draft::Draft& draft() { return world().resource<draft::Draft>(); }
  std::vector<SendEdits>& sent() { return world().resource<Sent>().all; }

  void show(game_core::map::Map m) {
    engine::CommandQueue queue;
    engine::Commands commands(world(), queue);
    shown().show(commands, *assets, std::move(m), sheet_of(32));
    queue.apply(world());
  }
  void edit(MapEdit e) { world().write_message(EditorEdit{EditorEdit::Map{std::move(e)}}); }
  void act(DraftAction a) { world().write_message(a); }
  void press(engine::Key key) {
    world().resource<engine::Keyboard>().press(key);
    app.update();
    world().resource<engine::Keyboard>().release(key);
    world().resource<engine::Keyboard>().clear();
  }
  void frame() { app.update(); }
  Picture ground(std::uint16_t x, std::uint16_t y) { return drawn_picture(world(), shown(), Layer::Ground, x, y); }
};

TEST(EditorPlugin, StartsWithTheInitialStateAndEmptyResources) {
  ScopedVariable unset("TALVERI_EDITOR", nullptr);
  EditorApp a(true);
  const Editor& e = a.editor();
  EXPECT_FALSE(e.open);
  EXPECT_FALSE(e.allowed);
  EXPECT_FALSE(e.auto_open);
  EXPECT_TRUE(e.standalone);
  EXPECT_FALSE(e.lock_reason);
  EXPECT_EQ(e.layer, Layer::Ground);
  EXPECT_EQ(e.brush, Brush::Paint);
  EXPECT_TRUE(e.show_special_tiles);
  EXPECT_EQ(e.heal_vital, game_core::effect::Vital::HP);
  EXPECT_EQ(e.heal_amount, 10u);
  EXPECT_EQ(e.trap_damage, 10u);
  EXPECT_EQ(e.item_count, 1u);
  EXPECT_EQ(e.stroke, 0u);
  EXPECT_EQ(e.hidden, view::LayerFlags{});
  EXPECT_FALSE(e.drag);
  auto& w = a.world();
  EXPECT_TRUE(w.has_resource<view::ShownMap>());
  EXPECT_TRUE(w.has_resource<draft::Draft>());
  EXPECT_TRUE(w.has_resource<settings::SettingsWindow>());
  EXPECT_TRUE(w.has_resource<item_editor::ItemEditorWindow>());
  EXPECT_TRUE(w.has_resource<item_editor::ContentReply>());
  EXPECT_TRUE(w.has_resource<monster_editor::MonsterEditorWindow>());
  EXPECT_TRUE(w.has_resource<shop_editor::ShopEditorWindow>());
  // The choice resources wait for the server's lists; the editor runs without them.
  EXPECT_FALSE(w.has_resource<MapChoices>());
  EXPECT_FALSE(w.has_resource<NpcChoices>());
  EXPECT_FALSE(w.has_resource<settings::SettingsChoices>());
  a.frame();
}

TEST(EditorPlugin, TalveriEditorSetEvenEmptyOpensByItself) {
  struct Case {
    const char* value;
    bool auto_open;
  } cases[] = {{"", true}, {"1", true}, {nullptr, false}};
  for (const auto& c : cases) {
    ScopedVariable v("TALVERI_EDITOR", c.value);
    EditorApp a;
    EXPECT_EQ(a.editor().auto_open, c.auto_open) << (c.value ? c.value : "unset");
  }
}

TEST(EditorPlugin, F1TogglesOnlyWhileAllowedAndTheKeyboardIsFree) {
  EditorApp a;
  a.press(engine::Key::F1);
  EXPECT_FALSE(a.editor().open) << "not allowed";
  a.editor().allowed = true;
  a.press(engine::Key::F2);
  EXPECT_FALSE(a.editor().open);
  a.press(engine::Key::F1);
  EXPECT_TRUE(a.editor().open);
  a.world().resource<engine::gui::GuiWants>().keyboard = true;  // a text field has the keyboard
  a.press(engine::Key::F1);
  EXPECT_TRUE(a.editor().open);
  a.world().resource<engine::gui::GuiWants>().keyboard = false;
  a.press(engine::Key::F1);
  EXPECT_FALSE(a.editor().open);
  a.frame();
  EXPECT_FALSE(a.editor().open) << "only the frame of the press counts";
}

TEST(EditorPlugin, HiddenLayersApplyOnlyWhileOpen) {
  EditorApp a;
  a.show(map_of(2, 2));
  auto vis = [&](Layer l) { return *a.world().get<engine::Visibility>(a.shown().drawn->layers[std::size_t(l)]); };
  a.editor().hidden[std::size_t(Layer::Object)] = true;
  a.frame();
  EXPECT_EQ(vis(Layer::Object), engine::Visibility::Inherited) << "closed";
  a.editor().open = true;
  a.frame();
  EXPECT_EQ(vis(Layer::Object), engine::Visibility::Hidden);
  EXPECT_EQ(vis(Layer::Ground), engine::Visibility::Inherited);
  a.editor().open = false;
  a.frame();
  EXPECT_EQ(vis(Layer::Object), engine::Visibility::Inherited);
  a.editor().open = true;
  a.frame();
  EXPECT_EQ(vis(Layer::Object), engine::Visibility::Hidden);
}

// --- the draft systems

MapEdit paint(std::uint16_t x, std::uint16_t y, std::uint16_t picture) {
  return MapEdit::SetTile{Layer::Ground, {x, y}, picture, false};
}

TEST(DraftSystems, StrokesAreUndoGroupsAndUndoRedrawsAtOnce) {
  EditorApp a;
  a.show(map_of(4, 1));
  a.editor().stroke = 1;
  a.edit(paint(0, 0, 1));
  a.edit(paint(1, 0, 1));
  a.frame();
  a.editor().stroke = 2;
  a.edit(paint(2, 0, 2));
  a.frame();
  EXPECT_EQ(a.draft().steps.size(), 2u);
  EXPECT_EQ(a.ground(2, 0), Picture(2)) << "shown at once";

  a.act(DraftAction::Undo);
  a.frame();
  EXPECT_EQ(a.ground(2, 0), Picture{});
  EXPECT_EQ(a.ground(1, 0), Picture(1));
  EXPECT_EQ(a.shown().map->ground[2], std::nullopt);
  a.act(DraftAction::Redo);
  a.frame();
  EXPECT_EQ(a.ground(2, 0), Picture(2));
  // Undo and Redo with nothing to move do not redraw.
  a.act(DraftAction::Redo);
  const auto layers = a.shown().drawn->layers;
  a.frame();
  EXPECT_EQ(a.shown().drawn->layers, layers);
}

TEST(DraftSystems, OneStrokeOf2500EditsKeepsTheFirst2000Silently) {
  EditorApp a;
  a.show(map_of(50, 50));
  a.editor().stroke = 7;
  std::vector<MapEdit> edits;
  for (std::uint16_t i = 0; i < 2500; ++i) edits.push_back(paint(i % 50, i / 50, 3));
  for (const auto& e : edits) a.edit(e);
  a.frame();
  ASSERT_EQ(a.draft().steps.size(), 1u);
  EXPECT_EQ(a.draft().steps[0], std::vector<MapEdit>(edits.begin(), edits.begin() + 2000));
  EXPECT_EQ(a.ground(49, 39), Picture(3)) << "edit 1999 shown";
  EXPECT_EQ(a.ground(0, 40), Picture{}) << "edit 2000 dropped";
  EXPECT_EQ(a.shown().map->ground[2000], std::nullopt);
  EXPECT_FALSE(a.draft().refusal);
  EXPECT_TRUE(a.sent().empty());

  // A further stroke changes neither map nor draft; after an undo it works again.
  a.editor().stroke = 8;
  a.edit(paint(0, 49, 4));
  a.frame();
  EXPECT_EQ(a.ground(0, 49), Picture{});
  EXPECT_EQ(a.draft().edit_count(), 2000u);
  a.act(DraftAction::Undo);
  a.frame();
  a.edit(paint(0, 49, 4));
  a.frame();
  EXPECT_EQ(a.ground(0, 49), Picture(4));
  EXPECT_EQ(a.ground(0, 0), Picture{}) << "the undone stroke is gone";
}

TEST(DraftSystems, InFlightNothingIsTakenOrShownButDiscardRedrawsTheBase) {
  EditorApp a;
  auto m = map_of(4, 1);
  m.ground[3] = 9;
  a.show(m);
  a.edit(paint(0, 0, 1));
  a.act(DraftAction::Send);  // read after the edit in the same frame
  a.frame();
  ASSERT_EQ(a.sent().size(), 1u);
  EXPECT_EQ(a.sent()[0].edits, std::vector<MapEdit>{paint(0, 0, 1)});
  EXPECT_TRUE(a.draft().in_flight);
  EXPECT_EQ(a.ground(0, 0), Picture(1)) << "a send does not redraw";

  a.editor().stroke = 1;
  a.edit(paint(1, 0, 2));
  a.act(DraftAction::Undo);
  a.act(DraftAction::Redo);
  a.act(DraftAction::Send);
  a.frame();
  EXPECT_EQ(a.ground(1, 0), Picture{});
  EXPECT_EQ(a.draft().edit_count(), 1u);
  EXPECT_EQ(a.sent().size(), 1u);

  a.act(DraftAction::Discard);
  a.frame();
  EXPECT_TRUE(a.draft().steps.empty());
  EXPECT_TRUE(a.draft().in_flight);
  EXPECT_EQ(a.ground(0, 0), Picture{}) << "the base again";
  EXPECT_EQ(a.ground(3, 0), Picture(9));
}

TEST(DraftSystems, DiscardOfAnEmptyDraftRedrawsTheBase) {
  EditorApp a;
  a.show(map_of(2, 1));
  a.act(DraftAction::Discard);
  auto layers = a.shown().drawn->layers;
  a.frame();
  EXPECT_EQ(a.shown().drawn->layers, layers) << "no base: nothing to redraw";
  a.edit(paint(0, 0, 1));
  a.frame();
  a.act(DraftAction::Undo);
  a.frame();
  layers = a.shown().drawn->layers;
  a.act(DraftAction::Discard);
  a.frame();
  EXPECT_NE(a.shown().drawn->layers, layers);
}

TEST(DraftSystems, LeavingTheMapThrowsTheDraftAwayANewRevisionKeepsIt) {
  EditorApp a;
  a.show(map_of(3, 1, 1));
  a.edit(paint(0, 0, 1));
  a.frame();
  auto newer = map_of(3, 1, 1);
  newer.name = "renamed";
  a.show(newer);
  a.frame();
  EXPECT_EQ(a.draft().edit_count(), 1u) << "same map id";

  a.show(map_of(3, 1, 2));
  a.frame();
  EXPECT_FALSE(a.draft().base);
  a.show(map_of(3, 1, 1));
  a.frame();
  EXPECT_FALSE(a.draft().base);
  EXPECT_EQ(a.draft().edit_count(), 0u);

  // The first edit after moving on is pushed into an empty draft for the new map.
  a.draft().push(map_of(3, 1, 1), paint(1, 0, 1), true);
  a.draft().refusal = "old";
  a.show(map_of(3, 1, 3));
  a.edit(paint(2, 0, 1));
  a.frame();
  EXPECT_EQ(a.draft().base->id, id_of<MapId>(3));
  EXPECT_EQ(a.draft().edit_count(), 1u);
  EXPECT_FALSE(a.draft().refusal);
  // No map shown: the draft goes and edits are skipped.
  engine::CommandQueue q;
  engine::Commands c(a.world(), q);
  a.shown().clear(c);
  q.apply(a.world());
  a.edit(paint(0, 0, 1));
  a.frame();
  EXPECT_FALSE(a.draft().base);
}

TEST(ShowEdit, EachFormOfEdit) {
  testing::Stage stage;
  view::ShownMap shown;
  auto m = map_of(3, 2);
  m.ground[0] = 4;
  m.attributes.push_back({{2, 1}, AttributeKind::Door{6}});
  stage([&](auto& cmd) { EXPECT_FALSE(show_edit(cmd, shown, paint(0, 0, 1))) << "no map"; });
  stage([&](auto& cmd) { EXPECT_FALSE(show_edit(cmd, shown, MapEdit::Resize{2, 2})); });
  stage([&](auto& cmd) { shown.show(cmd, stage.assets, m, sheet_of(32)); });
  const auto layers = shown.drawn->layers;

  // A special-tile edit changes only the map record.
  EXPECT_EQ(stage.commands_of([&](auto& cmd) {
    EXPECT_TRUE(show_edit(cmd, shown, special(1, 1, AttributeKind::Bank{})));
  }), 0u);
  EXPECT_TRUE(shown.map->attribute_at(1, 1));
  stage([&](auto& cmd) { EXPECT_FALSE(show_edit(cmd, shown, MapEdit::RemoveMonsterSlot{3})) << "out of range"; });

  // A second picture outside the map draws nothing; inside it redraws that tile in phase 1.
  EXPECT_EQ(stage.commands_of([&](auto& cmd) {
    EXPECT_FALSE(show_edit(cmd, shown, MapEdit::SetSecondFrame{Layer::Ground, {3, 0}, 2}));
  }), 0u);
  shown.phase = 1;
  stage([&](auto& cmd) { EXPECT_TRUE(show_edit(cmd, shown, MapEdit::SetSecondFrame{Layer::Ground, {0, 0}, 2})); });
  EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Ground, 0, 0), Picture(2));
  stage([&](auto& cmd) { EXPECT_TRUE(show_edit(cmd, shown, MapEdit::SetSecondFrame{Layer::Ground, {0, 0}, std::nullopt})); });
  EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Ground, 0, 0), Picture(4));

  // A tile edit goes through the drawn tile.
  stage([&](auto& cmd) { EXPECT_TRUE(show_edit(cmd, shown, paint(1, 0, 5))); });
  EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Ground, 1, 0), Picture(5));
  EXPECT_EQ(shown.drawn->layers, layers);

  // A resize respawns the layers; one that changes nothing does not.
  stage([&](auto& cmd) { EXPECT_FALSE(show_edit(cmd, shown, MapEdit::Resize{3, 2})); });
  EXPECT_EQ(shown.drawn->layers, layers);
  stage([&](auto& cmd) { shown.show_open_doors(cmd, {{2, 1}}); });
  stage([&](auto& cmd) { EXPECT_TRUE(show_edit(cmd, shown, MapEdit::Resize{4, 3})); });
  EXPECT_NE(shown.drawn->layers, layers);
  EXPECT_EQ(shown.drawn->tiles.size(), 36u);
  EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Ground, 1, 0), Picture(5));
  EXPECT_EQ(drawn_picture(stage.world, shown, Layer::Object, 2, 1), Picture(6)) << "the kept door drawn open";
}

}  // namespace
}  // namespace editor_plugin::tools
