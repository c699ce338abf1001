// The shared helpers through the game's windows: outside texts are drawn whole and change no
// window's or widget's id.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "client/session/session.hpp"
#include "client/ui/chat.hpp"
#include "client/ui/ui_testing.hpp"

namespace client::ui {
namespace {

using engine::Key;
using engine::gui::Shown;
using testing::Screen;
using ::testing::Contains;

// Opens the rankings and taps Enter once before the loop, then sends each text in by three routes:
// a chat line, the class filter and a ranking. No key is pressed inside the loop, so the chat
// field can only stay focused if its id survives every text.
TEST(Helpers, OutsideTextsAreDrawnWholeAndKeepPlacesAndFocus) {
  std::string long_text;
  // Eight bytes a turn make 240000; the resize pads the last 60000 with x.
  for (int i = 0; i < 30000; ++i) long_text += "ab%s##d ";
  long_text.resize(300000, 'x');
  // ImGui reads %s as a format, hides a label from ## on, and takes the id from ### on, so a text
  // passed on raw would show up cut or changed.
  const std::string texts[] = {"", "%s%n", "a##b", "x###y", long_text};

  Screen screen;
  screen.play();
  screen.session().rankings.open = true;
  screen.frame(2);
  screen.tap(Key::Enter);
  ASSERT_TRUE(chat::input_has_focus());
  for (const std::string& text : texts) {
    // Only the first 12 bytes name the case, so a failure does not print 300000.
    const std::string what = "\"" + text.substr(0, 12) + "\" (" + std::to_string(text.size()) + " bytes)";
    session::push_line(screen.session(), {text, std::nullopt, chat::LineKind::Say});
    screen.session().rankings.class_filter = text;
    screen.session().rankings.arrived({text, {text}, {{text, text, 1}}});
    screen.frame(2);
    const auto& shown = screen.shown();
    EXPECT_EQ(shown.texts(chat::kPanelId).back(), text) << what;
    const auto combos = shown.all(Shown::Kind::Combo, "rankings");
    ASSERT_EQ(combos.size(), 1u) << what;
    EXPECT_EQ(combos[0]->text, text) << what;
    EXPECT_THAT(combos[0]->entries, Contains(text)) << what;
    const auto grid = shown.texts("rankings");
    EXPECT_EQ(std::count(grid.begin(), grid.end(), text), 2) << what << ": the name and the class";
    const Shown* window = shown.window("rankings");
    ASSERT_TRUE(window) << what;
    EXPECT_EQ(window->min.x, 136) << what;
    EXPECT_EQ(window->min.y, 40) << what;
    EXPECT_TRUE(shown.field(chat::kInputId)->focused) << what;
  }
}

TEST(Helpers, ShrinkingScrollAreasAndWrappingRows) {
  // Carries `lines` into the GUI pass and the measured height back out to the test.
  struct Probe {
    int lines = 2;
    float height = 0;
  };
  Screen screen;
  screen.harness.app.insert_resource(Probe{});
  screen.harness.app.add_systems(engine::GuiPass, [](engine::ResMut<Probe> p) {
    ImGui::SetNextWindowSize({200, 300}, ImGuiCond_Always);
    Window w{"Probe", "probe", nullptr, first_at(600, 100)};
    {
      ScrollArea area("list", 100, true);
      for (int i = 0; i < p->lines; ++i) engine::gui::text("line " + std::to_string(i));
      // Read while the area is still open, so this is the area's own size and not that of the
      // window around it.
      p->height = ImGui::GetWindowSize().y;
    }
    WrapRow row;
    for (int i = 0; i < 6; ++i) {
      row.next(60);
      engine::gui::button(i, "b" + std::to_string(i), {{60, 20}});
    }
  });
  screen.frame(3);
  const float line = ImGui::GetTextLineHeightWithSpacing();
  // Half a line of tolerance still tells two lines from one or three.
  EXPECT_NEAR(screen.world().resource<Probe>().height, 2 * line, line / 2) << "as high as two lines";
  screen.world().resource<Probe>().lines = 20;
  screen.frame(2);
  EXPECT_EQ(screen.world().resource<Probe>().height, 100) << "no higher than its maximum";

  const Shown* window = screen.shown().window("probe");
  std::set<float> rows;
  for (const Shown* b : screen.shown().all(Shown::Kind::Button, "probe")) {
    EXPECT_LE(b->max.x, window->max.x) << b->text;
    // Buttons of one row share their top, so the distinct tops count the rows: six buttons, two a
    // row, give three.
    rows.insert(b->min.y);
  }
  EXPECT_EQ(rows.size(), 3u) << "two buttons of 60 a row in 200";
}

}  // namespace
}  // namespace client::ui
