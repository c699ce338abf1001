// The game's GUI pass on the headless fixture: the panels' frame order, titles and first places.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "client/session/session.hpp"
#include "client/shell/log_capture_testing.hpp"
#include "client/ui/ui_testing.hpp"
#include "editor_plugin/item_editor.hpp"
#include "editor_plugin/monster_editor.hpp"

namespace client::ui {
namespace {

using engine::Key;
using engine::gui::Shown;
using testing::Screen;
using ::testing::IsEmpty;

// The package exists before anything is sent, because EnterMap has to carry the id and revision of
// the very package that follows later. That gap leaves one frame in which a map is announced but
// not yet loaded.
TEST(Panels, TheLoadingHeadingShowsUntilTheMapIsShownThenTheOverlay) {
  Screen screen;
  auto package = session::testing::package_of(1);
  screen.harness.batch({protocol::ServerMsg::EnteredGame{1},
                        protocol::ServerMsg::EnterMap{package.map.id, package.revision(), {}, {}, {}}});
  screen.frame();
  EXPECT_TRUE(screen.shown().has_text("Loading map…"));
  EXPECT_FALSE(screen.shown().has_text("Map 1"));
  // The package comes in with this frame, and the same frame has to swap the heading for the
  // overlay, with no empty frame in between.
  screen.frame(1, {{protocol::ServerMsg::MapPackage{package}}});
  EXPECT_FALSE(screen.shown().has_text("Loading map…"));
  EXPECT_TRUE(screen.shown().has_text("Map 1", "map-overlay"));
}

TEST(Panels, TheSettingsWindowIsCalledOnceAFrameInAndOutOfTheGame) {
  Screen screen;
  screen.session().settings_open = true;
  screen.frame();
  EXPECT_EQ(screen.shown().all(Shown::Kind::Window).size(), 3u);  // the title area, the account window and settings
  EXPECT_TRUE(screen.shown().window("account"));
  // Counting the items catches a window drawn twice, for example by both the account pass and the
  // game pass. A lookup by id would be satisfied by the first one it met.
  EXPECT_EQ(std::count_if(screen.shown().items.begin(), screen.shown().items.end(),
                          [](const Shown& s) { return s.kind == Shown::Kind::Window && s.window == "settings"; }),
            1);
  screen.play();
  // The flag is set again so that the count does not depend on what entering the game does to it.
  screen.session().settings_open = true;
  screen.frame();
  EXPECT_EQ(std::count_if(screen.shown().items.begin(), screen.shown().items.end(),
                          [](const Shown& s) { return s.kind == Shown::Kind::Window && s.window == "settings"; }),
            1);
  EXPECT_FALSE(screen.shown().window("account"));
}

TEST(Panels, TheAccountWindowIsTitledAfterTheAccountState) {
  using account::AccountState;
  // `making` matters for the LogIn state, where it picks between two titles. The other rows leave
  // it false.
  struct Case {
    AccountState state;
    bool making;
    const char* title;
  };
  const Case cases[] = {{AccountState::LogIn, false, "Log in"},
                        {AccountState::LogIn, true, "Make an account"},
                        {AccountState::SavedLogIn, false, "Log in"},
                        {AccountState::ChooseCharacter, false, "Your characters"},
                        {AccountState::NewCharacter, false, "New character"},
                        {AccountState::Disconnected, false, "Disconnected"}};
  // One screen runs through the whole table, so each title must also follow a change of state and
  // not just a fresh start.
  Screen screen;
  for (const Case& c : cases) {
    screen.session().account.state = c.state;
    screen.session().account.making_account = c.making;
    screen.frame();
    const Shown* w = screen.shown().window("account");
    // The pointer is dereferenced on the next lines, so a missing window has to end the test here.
    ASSERT_TRUE(w) << c.title;
    EXPECT_EQ(w->text, c.title);
    EXPECT_EQ(w->colour, kTitle);
  }
}

TEST(Panels, IconResourcesExistAfterTheFirstPass) {
  Screen screen;
  screen.frame();
  EXPECT_TRUE(screen.world().has_resource<editor_plugin::item_editor::ItemIcons>());
  EXPECT_TRUE(screen.world().has_resource<editor_plugin::monster_editor::MonsterIcons>());
  // The icon sheet is cut into 7 × 87 = 609 cells, and an icon's place depends on both numbers.
  EXPECT_EQ(screen.world().resource<editor_plugin::item_editor::ItemIcons>().columns, 7u);
  EXPECT_EQ(screen.world().resource<editor_plugin::item_editor::ItemIcons>().rows, 87u);
}

TEST(Panels, WithoutAGuiContextNothingChangesAndTheThemeWaitsForOne) {
  // The capture is created before the screen, so that warnings from the fixture's own start are
  // counted too.
  client::testing::LogCapture log;
  Screen screen({protocol::Role::Mapper, 1108, 686, false, false});
  screen.play();
  // A Mapper with an open shop is a state in which both keys would act: Escape would close the
  // shop and P would open the staff panel. That both stay as they were shows the keys were not
  // handled.
  screen.session().shop = protocol::ShopView{};
  screen.tap(Key::Escape);
  screen.tap(Key::P);
  EXPECT_TRUE(screen.session().shop);
  EXPECT_FALSE(screen.session().staff.open);
  EXPECT_THAT(screen.sent_names(), IsEmpty());
  // One warning for each of the three systems, however many frames go by.
  const auto lines = log.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("no primary GUI context") != std::string::npos; }),
            3);

  // The context arrives: the theme is applied in its first frame.
  screen.world().spawn(engine::gui::PrimaryGuiContext{});
  screen.frame();
  const auto& contexts = screen.world().resource<engine::gui::GuiContexts>();
  // ImGui::GetStyle reads the current context, so the test must stop here if none was made.
  ASSERT_TRUE(contexts.primary());
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[ImGuiCol_WindowBg]), IM_COL32(28, 27, 25, 255));
  EXPECT_EQ(contexts.look()->hovered.text, IM_COL32(240, 217, 168, 255));
}

TEST(Panels, WindowsTakeTheirFirstPlaces) {
  Screen screen;
  screen.play();
  screen.session().rankings.open = true;
  // Dear ImGui measures an auto-sized window in the frame it appears, so its place and size are
  // read after the second.
  screen.frame(2);
  const Shown* rankings = screen.shown().window("rankings");
  ASSERT_TRUE(rankings);
  EXPECT_EQ(rankings->min.x, 136);
  EXPECT_EQ(rankings->min.y, 40);
  const Shown* stats = screen.shown().window("stats-panel");
  ASSERT_TRUE(stats);
  // The panels meet edge to edge: the stats panel covers 512 to 800 across and 0 to 384 down, and
  // the chat begins at 384 and runs to the screen's lower right corner at 1108 × 686.
  EXPECT_EQ(stats->min.x, 512);
  EXPECT_EQ(stats->min.y, 0);
  EXPECT_EQ(stats->max.x, 800);
  EXPECT_EQ(stats->max.y, 384);
  const Shown* chat = screen.shown().window("chat");
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->min.y, 384);
  EXPECT_EQ(chat->max.x, 1108);
  EXPECT_EQ(chat->max.y, 686);
  // The black filler right of the stats panel, on the background layer.
  const auto rects = screen.shown().all(Shown::Kind::Rect, "background");
  // The filler takes what the stats panel leaves free, 1108 - 800 = 308 pixels, and ends at 384
  // where the chat begins.
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0]->min.x, 800);
  EXPECT_EQ(rects[0]->max.x, 1108);
  EXPECT_EQ(rects[0]->max.y, 384);
}

// This is the edge case of the filler: with the stats panel ending at 800 the width left over is
// 800 - 800 = 0, and no rectangle may be drawn at all, not even an empty one.
TEST(Panels, NoFillerAtAWidthOf800) {
  Screen screen({protocol::Role::Player, 800, 600});
  screen.play();
  EXPECT_THAT(screen.shown().all(Shown::Kind::Rect, "background"), IsEmpty());
}

}  // namespace
}  // namespace client::ui
