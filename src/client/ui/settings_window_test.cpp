// The map settings form and what the map settings window writes to the draft or sends, headless
// through the recording layer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "client/ui/settings_window_testing.hpp"
#include "editor_plugin/settings.hpp"
#include "game_core/zone.hpp"

namespace editor_plugin::settings {
namespace {

using game_core::map_edit::MapEdit;
using game_core::map_edit::MapSettings;
using game_core::zone::Zone;
using testing::id_of;
using testing::kWindow;
using testing::MapSettingsWindow;

// follow keeps the user's values only if the form belongs to the map at hand and its working
// settings differ from those it last read. In every other case working becomes the map's current
// settings.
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
  // Each form is given as its working settings, its map and the settings last read. In the last
  // case the typed settings are kept whole, not merged: the label stays "typed" and the zone does
  // not become Danger, although now holds it.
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
    // read moves on to the map's current settings even where the typed values stay.
    EXPECT_EQ(form->read, c.now) << c.what;
  }
}

TEST_F(MapSettingsWindow, OnlyANewSizeWritesOnlyTheResize) {
  ASSERT_TRUE(shown().window(kWindow));
  EXPECT_FALSE(shown().button("Add to draft", kWindow)->enabled);
  // The fixture's map is 4 x 4, so 6 x 5 counts as a change, while the form's working settings
  // stay equal to the map's. The size carries the id of the map it was typed for.
  window().size = TypedSize{map().id, 6, 5};
  screen.frame();
  ASSERT_TRUE(screen.click("Add to draft", kWindow));
  screen.frame(2);
  // ElementsAre matches the whole group, so a Settings edit beside the resize would fail here.
  EXPECT_THAT(last_group(), ::testing::ElementsAre(MapEdit(MapEdit::Resize{6, 5})));
  EXPECT_FALSE(shown().button("Add to draft", kWindow)->enabled) << "the map now has that size";
}

TEST_F(MapSettingsWindow, LabelAndSizeWriteTheSettingsThenTheResizeInOneGroup) {
  window().form->working.label = "New label";
  window().size = TypedSize{map().id, 6, 5};
  // Copied before the click, so the expectation does not depend on what later frames do to the
  // form.
  const MapSettings expected = window().form->working;
  const auto stroke = screen.harness.editor().stroke;
  screen.frame();
  ASSERT_TRUE(screen.click("Add to draft", kWindow));
  screen.frame(2);
  // Both edits count as a single stroke, and the group below also fixes their order: settings
  // first, then the resize.
  EXPECT_EQ(screen.harness.editor().stroke, stroke + 1);
  EXPECT_THAT(last_group(), ::testing::ElementsAre(MapEdit(MapEdit::Settings{expected}),
                                                   MapEdit(MapEdit::Resize{6, 5})));
}

TEST_F(MapSettingsWindow, MaxPlayersCanOnlyBeOneWithoutALimit) {
  // A limit of 0 still leaves 1 as the upper bound, so the typed 40 is cut to 1 and not to 0.
  choices().max_players = 0;
  screen.frame();
  type_number("max-players", "40");
  EXPECT_EQ(window().form->working.max_players, 1);
  ASSERT_TRUE(shown().field("max-players"));
  EXPECT_EQ(shown().field("max-players")->text, "1");
}

// A map beyond today's bounds is shown as it is and changes only where the user drags or types.
TEST_F(MapSettingsWindow, ValuesBeyondTheBoundsStayUntilTheUserChangesThem) {
  // Each bound now lies below the map's own value: 2 and 3 against its 4 x 4 tiles, and 5 against
  // its 8 players.
  choices().max_width = 2;
  choices().max_height = 3;
  choices().max_players = 5;
  window().reset();
  screen.frame();
  EXPECT_EQ(shown().field("width")->text, "4");
  EXPECT_EQ(shown().field("height")->text, "4");
  EXPECT_EQ(shown().field("max-players")->text, "8");
  EXPECT_EQ(window().form->working.max_players, 8);
  EXPECT_FALSE(shown().button("Add to draft", kWindow)->enabled) << "nothing was touched";
  EXPECT_FALSE(shown().button("Reset", kWindow)->enabled);

  window().form->working.label = "Renamed";
  // This copy still holds 8 players, above the limit of 5, so the edit checked below must carry
  // that number unbounded.
  const MapSettings expected = window().form->working;
  screen.frame();
  ASSERT_TRUE(screen.click("Add to draft", kWindow));
  screen.frame(2);
  EXPECT_THAT(last_group(), ::testing::ElementsAre(MapEdit(MapEdit::Settings{expected})))
      << "the label alone: no resize, the player limit as it was";
  EXPECT_EQ(map().max_players, 8);

  // Only the field typed into is bounded: 50 becomes the maximum width 2, while the height stays 4
  // although its maximum is 3. The resize therefore goes out as 2 x 4.
  type_number("width", "50");
  EXPECT_EQ(shown().field("width")->text, "2") << "a typed value is bounded";
  EXPECT_EQ(shown().field("height")->text, "4");
  ASSERT_TRUE(screen.click("Add to draft", kWindow));
  screen.frame(2);
  EXPECT_THAT(last_group(), ::testing::ElementsAre(MapEdit(MapEdit::Resize{2, 4})));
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
  // "meadow.ogg" has ten characters, so ten Backspaces from its end empty the field.
  for (int i = 0; i < 10; ++i) screen.tap(engine::Key::Backspace);
  // Three spaces trim to an empty name, which the form holds as nullopt and not as an empty
  // string.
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
  // A name of spaces alone counts as empty, so the button stays disabled, and the width set beside
  // it must survive the frame.
  window().new_map_name = "   ";
  window().new_map_width = 20;
  screen.frame();
  EXPECT_FALSE(shown().button("Make map", kWindow)->enabled);
  EXPECT_EQ(window().new_map_width, 20) << "kept";
  // Takes out the messages sent so far, so that the check after the click sees only later ones.
  screen.sent();
  window().new_map_name = " Cave ";
  screen.frame();
  ASSERT_TRUE(screen.click("Make map", kWindow));
  screen.frame(2);
  // The 12 is the untouched starting height. Trimming applies to the message alone, as the field
  // keeps its spaces.
  EXPECT_THAT(screen.sent(), ::testing::Contains(protocol::ClientMsg(protocol::ClientMsg::MakeMap{"Cave", 20, 12})));
  EXPECT_EQ(window().new_map_name, " Cave ");

  // The button stays enabled for a name this long and the click is accepted, but no MakeMap may go
  // out.
  window().new_map_name = std::string(300000, 'a');
  screen.frame();
  ASSERT_TRUE(screen.click("Make map", kWindow));
  screen.frame(2);
  // The "Cave" message was already taken by the earlier call of sent, so a MakeMap found here
  // could only carry the long name.
  for (const auto& msg : screen.sent())
    EXPECT_FALSE(msg.get_if<protocol::ClientMsg::MakeMap>()) << "too big for one frame";
}

}  // namespace
}  // namespace editor_plugin::settings
