// The map editor panel, headless through the recording layer (its brushes in
// editor_panel_brushes_test.cpp, its pickers and palette in editor_panel_pickers_test.cpp).

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "client/session/session.hpp"
#include "client/ui/editor_panel_testing.hpp"
#include "client/ui/ui_testing.hpp"
#include "editor_plugin/settings.hpp"
#include "editor_plugin/shop_editor.hpp"
#include "editor_plugin/tools.hpp"

namespace editor_plugin::tools {
namespace {

using client::ui::testing::Options;
using client::ui::testing::Screen;
using engine::gui::Shown;
using game_core::map_edit::MapEdit;
using testing::kRefusal;
using testing::kWindow;
using testing::Panel;

// The fixture has already drawn one frame with the editor open. The screen is 1108 wide, so a
// margin of 8 puts the right edge at 1100, and a height of 640 from y = 8 ends at 648.
TEST_F(Panel, ShownOnlyWhileOpenOnAMapWithItsSheetAtTheRightTopCorner) {
  const Shown* window = shown().window(kWindow);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->text, "Map editor");
  EXPECT_FLOAT_EQ(window->max.x, 1108 - 8);
  EXPECT_FLOAT_EQ(window->min.y, 8);
  EXPECT_FLOAT_EQ(window->max.y - window->min.y, 640);

  editor().open = false;
  screen.frame();
  EXPECT_FALSE(shown().window(kWindow));
  // The editor is opened again before the sheet is taken away, so the second missing window can be
  // blamed on the sheet alone.
  editor().open = true;
  screen.harness.shown().sheet.reset();
  screen.frame();
  EXPECT_FALSE(shown().window(kWindow)) << "no sheet image";
}

// Takes one draft through its states in order: empty, one edit, refused, undone, being sent. Each
// part builds on the one before, so the order of the blocks matters.
TEST_F(Panel, TheDraftRowFollowsTheDraft) {
  EXPECT_FALSE(button("Send 0 changes")->enabled);
  EXPECT_FALSE(button("Undo")->enabled);
  EXPECT_FALSE(button("Discard all")->enabled);
  EXPECT_EQ(button("Undo")->tip, "Ctrl+Z");
  EXPECT_EQ(button("Redo")->tip, "Ctrl+Shift+Z or Ctrl+Y");
  EXPECT_TRUE(has("Edits wait here until you send them, all at once."));

  // The edit goes in as a message instead of a click on the map, and two frames pass before the
  // row is read. The label must then count it and use the singular, "Send 1 change".
  screen.world().write_message(EditorEdit{EditorEdit::Map{MapEdit::SetTile{Layer::Ground, {1, 1}, 5, false}}});
  screen.frame(2);
  ASSERT_TRUE(button("Send 1 change"));
  EXPECT_TRUE(button("Send 1 change")->enabled);
  EXPECT_TRUE(has("Only you see these until you send them. Leaving the map throws them away."));
  EXPECT_FALSE(button("Redo")->enabled);

  // The reason is set on the draft by hand; the panel puts "Not sent: " before it and draws it in
  // the refusal colour.
  screen.harness.draft().refusal = "busy";
  screen.frame();
  const Shown* refusal = shown().find(Shown::Kind::Text, "Not sent: busy", kWindow);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->colour, kRefusal);

  // Undoing the single edit brings the count back to 0 and gives Redo the one step it can repeat.
  ASSERT_TRUE(screen.click("Undo", kWindow));
  screen.frame();
  EXPECT_TRUE(button("Send 0 changes"));
  EXPECT_TRUE(button("Redo")->enabled) << "something is undone";

  // Even an empty list counts as being sent: it is the presence of in_flight that matters, not
  // what it holds. Redo is disabled meanwhile although an undone step is still there.
  screen.harness.draft().in_flight = std::vector<MapEdit>{};
  screen.frame();
  EXPECT_TRUE(has("Sending…"));
  EXPECT_FALSE(button("Redo")->enabled);
}

TEST_F(Panel, TogglesLayersFramesAndEyes) {
  // A button that opens another window is drawn only once that window's data exists as a resource.
  // Settings and shops get theirs below; items never do, so "Items…" stays away throughout.
  EXPECT_FALSE(button("Map settings…"));
  EXPECT_FALSE(button("Items…"));
  insert(settings::SettingsChoices{});
  insert(shop_editor::ShopCatalogue{});
  screen.frame();
  ASSERT_TRUE(screen.click("Map settings…", kWindow));
  // No frame is asked for between the click and this check, so click() must itself run the panel
  // far enough for the press to take effect.
  EXPECT_TRUE(screen.world().resource<settings::SettingsWindow>().open);
  EXPECT_FALSE(button("Items…"));
  ASSERT_TRUE(screen.click("Shops…", kWindow));
  EXPECT_TRUE(screen.world().resource<shop_editor::ShopEditorWindow>().open);

  EXPECT_EQ(button("2 Object")->tip, "Key 2: edit the Object layer.");
  ASSERT_TRUE(screen.click("2 Object", kWindow));
  EXPECT_EQ(editor().layer, Layer::Object);
  EXPECT_EQ(button("eye Fringe")->tip, "Hide the Fringe layer while editing");
  ASSERT_TRUE(screen.click("eye Fringe", kWindow));
  // Fringe has index 2 in hidden, counting Ground as 0 and Object as 1.
  EXPECT_TRUE(editor().hidden[2]);
  // The tip belongs to the recorded frame, so it needs a new one to follow the changed flag.
  screen.frame();
  EXPECT_EQ(button("eye Fringe")->tip, "Show the Fringe layer");
  ASSERT_TRUE(screen.click("eye Fringe", kWindow));
  EXPECT_FALSE(editor().hidden[2]) << "a hidden layer's eye shows it again";
  ASSERT_TRUE(screen.click("Frame 2", kWindow));
  EXPECT_TRUE(editor().second_frames);
}

// Builds its own screen because the Panel fixture plays as a developer, and the lock needs a
// mapper.
TEST(PanelLock, TheLockStandsInRedAboveControlsThatStillWork) {
  // A mapper on a map in no group: the session locks the editor every frame.
  Screen screen{Options{.role = protocol::Role::Mapper}};
  screen.play();
  screen.harness.editor().open = true;
  screen.frame();
  const auto texts = screen.shown().texts(kWindow);
  // Stops the test if nothing was drawn, since texts[0] on an empty list would be undefined
  // behaviour.
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], "Only developers and admins may edit maps in no group.");
  EXPECT_EQ(screen.shown().find(Shown::Kind::Text, texts[0], kWindow)->colour, kRefusal);
  // The lock doesn't disable the brush buttons: the click still has to change the brush.
  ASSERT_TRUE(screen.click("Fill", kWindow));
  EXPECT_EQ(screen.harness.editor().brush, Brush::Fill);
}

// Two tiles are cleared with one click and must come back with one undo, while the wall on one of
// them is left alone.
TEST_F(Panel, TheClearButtonEmptiesTheLayerAsOneUndoStep) {
  EXPECT_FALSE(button("Clear Ground tiles")->enabled);
  // The map is 4 tiles wide, so index 0 is (0, 0) and index 5 is (1, 1), as 1 × 4 + 1 = 5. The
  // wall shares that second tile to show that clearing tiles doesn't touch walls.
  map().ground[0] = 3;
  map().ground[5] = 4;
  map().walls[5] = true;
  screen.frame();
  const std::uint32_t stroke = editor().stroke;
  ASSERT_TRUE(screen.click("Clear Ground tiles", kWindow));
  screen.frame();
  EXPECT_EQ(editor().stroke, stroke + 1);
  EXPECT_EQ(map().tile(Layer::Ground, 0, 0), std::nullopt);
  EXPECT_TRUE(map().wall(1, 1));
  EXPECT_EQ(screen.harness.draft().steps.size(), 1u);
  ASSERT_TRUE(screen.click("Undo", kWindow));
  screen.frame();
  EXPECT_EQ(map().tile(Layer::Ground, 1, 1), 4);

  // With second frames switched on, the button speaks of the layer's second frames instead of its
  // tiles. The single one at (2, 2) is enough to enable it.
  editor().layer = Layer::Object;
  editor().second_frames = true;
  map().set_second_frame(Layer::Object, {2, 2}, 9);
  screen.frame();
  EXPECT_TRUE(button("Clear Object second frames")->enabled);
}

TEST_F(Panel, TheSheetImageIsRegisteredOncePerImage) {
  ASSERT_TRUE(editor().sheet_texture);
  // The pair holds the image handle first and the texture registered for it second. It is copied
  // so that later frames can be compared with it.
  const auto first = *editor().sheet_texture;
  EXPECT_EQ(first.first, *screen.harness.shown().sheet);
  screen.frame(3);
  // Three more frames must leave the pair as it was; registering anew each frame would give a
  // different texture.
  EXPECT_EQ(editor().sheet_texture, first);
  auto& images = screen.world().resource<engine::gui::GuiImages>();
  EXPECT_EQ(images.image_of(first.second), first.first);
  // A handle with another id stands for a new sheet image, so both halves of the pair have to
  // change.
  screen.harness.shown().sheet = engine::ImageHandle{first.first.id + 100};
  screen.frame();
  EXPECT_EQ(editor().sheet_texture->first.id, first.first.id + 100);
  EXPECT_NE(editor().sheet_texture->second, first.second);
}

TEST(PanelContext, WithoutAPrimaryContextNothingIsDrawnAndTheErrorIsReported) {
  std::ostringstream log;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
  // The default logger is shared by the whole process. It is kept and put back at the end, as
  // later tests would otherwise log into a stream that no longer exists.
  auto previous = spdlog::default_logger();
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("test", sink));
  {
    // The screen lives in an inner block, so it is destroyed while the test's logger is still in
    // place and the log is complete before it is read.
    Screen screen{Options{.role = protocol::Role::Developer, .gui_context = false}};
    screen.play();
    screen.harness.editor().open = true;
    // The failure repeats over three frames, which is what gives the expected count of one warning
    // its meaning.
    screen.frame(3);
    EXPECT_TRUE(screen.harness.editor().sheet_texture) << "registered before the context is asked for";
    EXPECT_EQ(screen.harness.draft().edit_count(), 0u);
  }
  spdlog::set_default_logger(previous);
  // The panel's warning names the system by its parameters; it comes once while the failure lasts.
  std::istringstream lines(log.str());
  // Counts the log lines that hold this message, each match adding 1, so unrelated lines don't
  // disturb the result.
  int warnings = 0;
  for (std::string line; std::getline(lines, line);)
    warnings += line.find("MessageWriter<editor_plugin::tools::DraftAction>) failed: no primary GUI context") !=
                std::string::npos;
  EXPECT_EQ(warnings, 1) << log.str();
}

}  // namespace
}  // namespace editor_plugin::tools
