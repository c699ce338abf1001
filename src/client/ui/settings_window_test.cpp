// The map settings window and the "New map" section, headless through the recording layer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "client/ui/ui_testing.hpp"
#include "editor_plugin/settings.hpp"
#include "editor_plugin/tools.hpp"
#include "game_core/zone.hpp"

namespace editor_plugin::settings {
namespace {

using client::ui::testing::Options;
using client::ui::testing::Screen;
using game_core::map_edit::MapEdit;
using game_core::map_edit::MapSettings;
using game_core::zone::Zone;

constexpr const char* kWindow = "map_settings";

template <class Id>
Id id_of(std::uint8_t n) {
  Id id;
  id.bytes[0] = n;
  return id;
}

TEST(SettingsForm, FollowsTheMapUntilTheUserChangesIt) {
  const auto a = id_of<game_core::ids::MapId>(1);
  const auto b = id_of<game_core::ids::MapId>(2);
  MapSettings old_settings;
  old_settings.label = "old";
  MapSettings now = old_settings;
  now.zone = Zone::Danger;  // another builder's edit
  MapSettings typed = old_settings;
  typed.label = "typed";

  struct Case {
    const char* what;
    std::optional<SettingsForm> form;
    MapSettings now;
    MapSettings working;  // expected
  };
  const Case cases[] = {
      {"no form", std::nullopt, now, now},
      {"another map", SettingsForm{typed, b, old_settings}, now, now},
      {"unchanged map", SettingsForm{typed, a, old_settings}, old_settings, typed},
      {"map changed, no user changes", SettingsForm{old_settings, a, old_settings}, now, now},
      {"map changed, user changes", SettingsForm{typed, a, old_settings}, now, typed},
  };
  for (const Case& c : cases) {
    std::optional<SettingsForm> form = c.form;
    follow(form, a, c.now);
    ASSERT_TRUE(form) << c.what;
    EXPECT_EQ(form->map, a) << c.what;
    EXPECT_EQ(form->working, c.working) << c.what;
    EXPECT_EQ(form->read, c.now) << c.what;
  }
}

// A developer in the game on map 1 (4 x 4) with the editor and the settings window open.
struct MapSettingsWindow : ::testing::Test {
  Screen screen{Options{.role = protocol::Role::Developer}};
  void SetUp() override {
    screen.play();
    screen.harness.editor().open = true;
    map().max_players = 8;
    SettingsChoices choices;
    choices.maps = {{map().id, "Home"}, {id_of<game_core::ids::MapId>(7), "Cave##2"}};
    choices.max_width = 100;
    choices.max_height = 100;
    choices.max_players = 200;
    choices.may_make_maps = true;
    screen.world().insert_resource(std::move(choices));
    window().open = true;
    screen.frame(2);
  }
  game_core::map::Map& map() { return *screen.harness.shown().map; }
  SettingsWindow& window() { return screen.world().resource<SettingsWindow>(); }
  SettingsChoices& choices() { return screen.world().resource<SettingsChoices>(); }
  const engine::gui::Recording& shown() { return screen.shown(); }
  const engine::gui::Shown* combo(std::string_view name) {
    for (const auto* s : shown().all(engine::gui::Shown::Kind::Combo, kWindow))
      if (s->name == name) return s;
    return nullptr;
  }
  std::vector<MapEdit> last_group() {
    const auto& steps = screen.harness.draft().steps;
    return steps.empty() ? std::vector<MapEdit>{} : std::vector<MapEdit>(steps.back().begin(), steps.back().end());
  }
};

TEST_F(MapSettingsWindow, OnlyANewSizeWritesOnlyTheResize) {
  ASSERT_TRUE(shown().window(kWindow));
  EXPECT_FALSE(shown().button("Add to draft", kWindow)->enabled);
  window().size = TypedSize{map().id, 6, 5};
  screen.frame();
  ASSERT_TRUE(screen.click("Add to draft", kWindow));
  screen.frame(2);
  EXPECT_THAT(last_group(), ::testing::ElementsAre(MapEdit(MapEdit::Resize{6, 5})));
  EXPECT_FALSE(shown().button("Add to draft", kWindow)->enabled) << "the map now has that size";
}

TEST_F(MapSettingsWindow, LabelAndSizeWriteTheSettingsThenTheResizeInOneGroup) {
  window().form->working.label = "New label";
  window().size = TypedSize{map().id, 6, 5};
  const MapSettings expected = window().form->working;
  const auto stroke = screen.harness.editor().stroke;
  screen.frame();
  ASSERT_TRUE(screen.click("Add to draft", kWindow));
  screen.frame(2);
  EXPECT_EQ(screen.harness.editor().stroke, stroke + 1);
  EXPECT_THAT(last_group(), ::testing::ElementsAre(MapEdit(MapEdit::Settings{expected}),
                                                   MapEdit(MapEdit::Resize{6, 5})));
}

TEST_F(MapSettingsWindow, MaxPlayersCanOnlyBeOneWithoutALimit) {
  choices().max_players = 0;
  window().form->working.max_players = 40;
  screen.frame();
  EXPECT_EQ(window().form->working.max_players, 1);
  ASSERT_TRUE(shown().field("max-players"));
  EXPECT_EQ(shown().field("max-players")->text, "1");
}

TEST_F(MapSettingsWindow, EdgesOfferOnlyOtherEditableMapsAndNameForeignOnes) {
  const auto* up = combo("live-edge-Up");
  ASSERT_TRUE(up);
  EXPECT_EQ(up->text, "(none)");
  EXPECT_THAT(up->entries, ::testing::ElementsAre("(none)", "Cave##2")) << "never the map itself";
  const auto foreign = id_of<game_core::ids::MapId>(9);
  const auto unknown = id_of<game_core::ids::MapId>(10);
  screen.world().insert_resource(tools::MapChoices{{{foreign, "Far away"}}});
  window().form->working.edges.up = foreign;
  window().form->working.edges.down = unknown;
  window().form->working.edges.left = id_of<game_core::ids::MapId>(7);
  screen.frame();
  EXPECT_EQ(combo("live-edge-Up")->text, "Far away");
  EXPECT_EQ(combo("live-edge-Down")->text, game_core::ids::short_form(unknown));
  EXPECT_EQ(combo("live-edge-Left")->text, "Cave##2");
  EXPECT_THAT(combo("live-edge-Up")->entries, ::testing::ElementsAre("(none)", "Cave##2"))
      << "a foreign map is not offered";
}

TEST_F(MapSettingsWindow, MusicIsTrimmedAndBlankMeansNone) {
  map().music = "meadow.ogg";
  window().reset();
  screen.frame();
  const auto* field = shown().field("music");
  ASSERT_TRUE(field);
  EXPECT_EQ(field->text, "meadow.ogg");
  screen.click(field->centre());
  screen.tap(engine::Key::End);
  for (int i = 0; i < 10; ++i) screen.tap(engine::Key::Backspace);
  screen.type("   ");
  screen.frame();
  EXPECT_EQ(window().form->working.music, std::nullopt);
  screen.type(" cave.ogg ");
  screen.frame();
  EXPECT_EQ(window().form->working.music, std::optional<std::string>("cave.ogg"));
}

TEST_F(MapSettingsWindow, NewMapStartsAt16By12AndSendsTheTrimmedName) {
  EXPECT_EQ(window().new_map_width, 16);
  EXPECT_EQ(window().new_map_height, 12);
  EXPECT_FALSE(shown().button("Make map", kWindow)->enabled);
  window().new_map_name = "   ";
  window().new_map_width = 20;
  screen.frame();
  EXPECT_FALSE(shown().button("Make map", kWindow)->enabled);
  EXPECT_EQ(window().new_map_width, 20) << "kept";
  screen.sent();
  window().new_map_name = " Cave ";
  screen.frame();
  ASSERT_TRUE(screen.click("Make map", kWindow));
  screen.frame(2);
  EXPECT_THAT(screen.sent(), ::testing::Contains(protocol::ClientMsg(protocol::ClientMsg::MakeMap{"Cave", 20, 12})));
  EXPECT_EQ(window().new_map_name, " Cave ");

  window().new_map_name = std::string(300000, 'a');
  screen.frame();
  ASSERT_TRUE(screen.click("Make map", kWindow));
  screen.frame(2);
  for (const auto& msg : screen.sent())
    EXPECT_FALSE(msg.get_if<protocol::ClientMsg::MakeMap>()) << "too big for one frame";
}

TEST_F(MapSettingsWindow, ZonesShowInTheirColoursInTheListAndOnTheClosedCombo) {
  using engine::gui::Shown;
  const ImU32 grey = IM_COL32(200, 200, 200, 255);
  const auto zone_field = [&]() -> const Shown* {
    for (const auto* s : shown().all(Shown::Kind::Field, kWindow))
      if (s->name.empty()) return s;  // the zone combo: the one field without an id
    return nullptr;
  };
  // Whether a grey rectangle lies exactly behind `item`.
  const auto on_grey = [&](const Shown& item) {
    for (const auto* r : shown().all(Shown::Kind::Rect, kWindow))
      if (r->colour == grey && r->min.x == item.min.x && r->min.y == item.min.y && r->max.x == item.max.x &&
          r->max.y == item.max.y)
        return true;
    return false;
  };

  window().form->working.zone = Zone::Deadly;
  screen.frame();
  const Shown* closed = zone_field();
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->text, "Deadly");
  EXPECT_EQ(closed->colour, IM_COL32(0, 0, 0, 255));
  EXPECT_TRUE(on_grey(*closed)) << "black on grey when closed";

  screen.click(closed->centre());
  screen.frame();
  const struct {
    const char* text;
    ImU32 colour;
    bool grey;
  } zones[] = {
      {"Safe", IM_COL32(255, 255, 255, 255), false}, {"Regular", IM_COL32(160, 160, 160, 255), false},
      {"Exp", IM_COL32(204, 85, 0, 255), false},     {"Gold", IM_COL32(255, 200, 40, 255), false},
      {"Danger", IM_COL32(220, 30, 30, 255), false}, {"Deadly", IM_COL32(0, 0, 0, 255), true},
  };
  std::vector<const Shown*> listed;
  for (const auto& z : zones)
    for (const auto* t : shown().all(Shown::Kind::Text, kWindow))
      if (t->text == z.text) listed.push_back(t);
  ASSERT_EQ(listed.size(), std::size(zones)) << "each zone once, in the list";
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i]->colour, zones[i].colour) << zones[i].text;
    EXPECT_EQ(on_grey(*listed[i]), zones[i].grey) << zones[i].text;
    if (i > 0) {
      EXPECT_GT(listed[i]->min.y, listed[i - 1]->min.y) << zones[i].text << " below the one before";
    }
  }

  screen.click(listed[2]->centre());
  screen.frame(2);
  EXPECT_EQ(window().form->working.zone, Zone::Exp);
  ASSERT_TRUE(zone_field());
  EXPECT_EQ(zone_field()->text, "Exp");
  EXPECT_EQ(zone_field()->colour, IM_COL32(204, 85, 0, 255));
  EXPECT_FALSE(on_grey(*zone_field()));
}

TEST_F(MapSettingsWindow, RowsAndMakeMapCarryTheirHoverTexts) {
  const struct {
    const char* label;
    const char* tip;
  } rows[] = {
      {"Label", "For builders: shown in lists and messages."},
      {"Name", "For players. Many maps may share one name."},
      {"Music", "A file in assets/music/, such as meadow.ogg. Empty for silence."},
      {"Max players", ""},
      {"Zone", "Whether players may fight here and what dying costs."},
      {"Size", "In tiles. The top-left corner stays; columns and rows come and go on the right and bottom. "
               "Refused if it would cut off a player, a warp landing or the root."},
  };
  for (const auto& row : rows) {
    const auto* text = shown().find(engine::gui::Shown::Kind::Text, row.label, kWindow);
    ASSERT_TRUE(text) << row.label;
    EXPECT_EQ(text->tip, row.tip) << row.label;
  }
  ASSERT_TRUE(shown().button("Make map", kWindow));
  EXPECT_EQ(shown().button("Make map", kWindow)->tip,
            "Made at once, in this map's group with its tile sheet, and you are taken there.");
}

}  // namespace
}  // namespace editor_plugin::settings
