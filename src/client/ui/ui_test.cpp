// The shared helpers through the game's windows: outside texts are drawn whole and change no
// window's or widget's id.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/session/session.hpp"
#include "client/ui/chat.hpp"
#include "client/ui/ui_testing.hpp"

namespace client::ui {
namespace {

using engine::Key;
using engine::gui::Shown;
using testing::Screen;
using ::testing::Contains;

TEST(Helpers, OutsideTextsAreDrawnWholeAndKeepPlacesAndFocus) {
  std::string long_text;
  for (int i = 0; i < 30000; ++i) long_text += "ab%s##d ";
  long_text.resize(300000, 'x');
  const std::string texts[] = {"", "%s%n", "a##b", "x###y", long_text};

  Screen screen;
  screen.play();
  screen.session().rankings.open = true;
  screen.frame(2);
  screen.tap(Key::Enter);
  ASSERT_TRUE(chat::input_has_focus());
  for (const std::string& text : texts) {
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

}  // namespace
}  // namespace client::ui
