// The settings window and the display mode on the headless fixture, with the settings files in
// a temporary folder of the test's own.

#include "client/ui/settings_screen.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/session/session.hpp"
#include "client/shell/keys.hpp"
#include "client/shell/layout.hpp"
#include "client/ui/ui_testing.hpp"
#include "engine/window_plugin.hpp"

namespace client::settings_screen {
namespace {

namespace fs = std::filesystem;
using engine::Key;
using engine::gui::Shown;
using keys::Action;
using ui::testing::Screen;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The id given to ui::Window, by which the recording finds the window; "Settings" is only its
// title.
constexpr const char* kWindow = "settings";

// A file that cannot be opened gives an empty string, so a HasSubstr check on a file that was
// never written fails in the ordinary way.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fixture's screen with the settings window open and its files in a folder of its own.
class Settings : public ::testing::Test {
 protected:
  // The process id and the test's name keep runs side by side out of each other's folders. The
  // folder is emptied first, because a leftover file would upset the checks that nothing was
  // saved. Both paths are set before the first frame is drawn.
  Settings() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() / ("settings-screen-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    screen.session().settings.path = settings_file();
    bindings().path = keys_file();
    screen.session().settings_open = true;
    screen.frame(2);
  }
  ~Settings() override { fs::remove_all(folder_); }

  fs::path settings_file() const { return folder_ / "settings.txt"; }
  fs::path keys_file() const { return folder_ / "keys.txt"; }
  keys::KeyBindings& bindings() { return screen.world().resource<keys::KeyBindings>(); }
  const Shown* button(std::string_view label) { return screen.shown().button(label, kWindow); }
  // Button texts in the order they were recorded. The tabs take the first four places, since
  // window() draws them before the tab's body.
  std::vector<std::string> buttons() {
    std::vector<std::string> out;
    for (const Shown* b : screen.shown().all(Shown::Kind::Button, kWindow)) out.push_back(b->text);
    return out;
  }
  void tab(const char* label) { ASSERT_TRUE(screen.click(label, kWindow)) << label; }

  fs::path folder_;
  Screen screen;
};

TEST_F(Settings, TheTabsSoundFirstAndTheTwentyKeyRows) {
  EXPECT_EQ(screen.session().settings_tab, Tab::Sound);
  const Shown* w = screen.shown().window(kWindow);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->text, "Settings");
  EXPECT_EQ(w->colour, ui::kTitle);
  auto shown = buttons();
  ASSERT_GE(shown.size(), 4u);
  EXPECT_THAT(std::vector<std::string>(shown.begin(), shown.begin() + 4), ElementsAre("Sound", "Keys", "Display", "Game"));
  EXPECT_TRUE(button("Sound")->selected);
  EXPECT_THAT(screen.shown().texts(kWindow), ElementsAre("Music", "Effects"));
  EXPECT_EQ(screen.shown().field("music")->text, "60%");

  tab("Keys");
  screen.frame();
  std::vector<std::string> labels = screen.shown().texts(kWindow);
  // Twenty action rows and the two notes under the grid make 22 texts.
  ASSERT_EQ(labels.size(), 22u);
  EXPECT_THAT(std::vector<std::string>(labels.begin(), labels.begin() + 9),
              ElementsAre("Attack", "Interact (pick up, talk)", "Inventory", "Character panel",
                          "Trade with the player in front", "Spell book", "Staff panel (mappers and up)",
                          "Guild window", "Hotbar slot 1"));
  EXPECT_EQ(labels[19], "Hotbar slot 12");
  EXPECT_EQ(labels[20], "Click a key, then press the new one (Escape cancels).");
  EXPECT_EQ(labels[21], "Fixed: WASD / arrows move, Shift runs, Enter chats.");
  shown = buttons();
  // Four tabs and one button for each of the twenty rows.
  ASSERT_EQ(shown.size(), 24u);
  // The row buttons come after the four tabs, so 4 + 2 is the third row, Inventory.
  EXPECT_EQ(shown[4 + 2], bindings().key(Action::Inventory).name);
}

// Covers both ways in which volume() lets a change count: the release at the end of a drag, and a
// typed number with no drag at all.
TEST_F(Settings, TheMusicSliderChangesLiveAndSavesWhenTheDragStops) {
  screen.session().settings.music_volume = 80;
  screen.frame();
  const Shown* slider = screen.shown().field("music");
  ASSERT_TRUE(slider);
  const float y = slider->centre().y;
  // Turns a percentage into a point along the slider: on one 200 wide, 20 lies 40 to the right of
  // the left edge. ImGui keeps the grab inside the frame, so the resulting value can be slightly
  // off, which is why the check below allows a difference of 2.
  const auto x_of = [&](float percent) { return slider->min.x + (slider->max.x - slider->min.x) * percent / 100; };
  auto& events = screen.world().resource<engine::InputEvents>();
  // The cursor gets a frame of its own before the press, and starts at the current value of 80 so
  // that the press itself hardly moves the slider.
  events.cursor_moved({x_of(80), y});
  screen.frame();
  events.button(engine::MouseButton::Left, true);
  screen.frame();
  for (float p : {60.f, 40.f, 20.f}) screen.move({x_of(p), y});
  EXPECT_NEAR(screen.session().settings.music_volume, 20, 2) << "live";
  EXPECT_FALSE(fs::exists(settings_file())) << "nothing saved while dragging";
  events.button(engine::MouseButton::Left, false);
  screen.frame();
  // The file is compared with the value the drag really left, as that need not be exactly 20.
  const int dragged = screen.session().settings.music_volume;
  EXPECT_THAT(slurp(settings_file()), HasSubstr("music_volume = " + std::to_string(dragged)));
  // With the file gone, a second save in the next three frames would show as its return.
  fs::remove(settings_file());
  screen.frame(3);
  EXPECT_FALSE(fs::exists(settings_file())) << "saved once";

  // Ctrl+click, a number, Enter: saved as typed.
  events.key(Key::LeftCtrl, true);
  screen.click(slider->centre());
  events.key(Key::LeftCtrl, false);
  screen.frame();
  // ImGui selects the whole number when the slider turns into a text field, so a single Backspace
  // clears it.
  screen.tap(Key::Backspace);
  screen.type("35");
  EXPECT_EQ(screen.session().settings.music_volume, 35);
  screen.tap(Key::Enter);
  EXPECT_EQ(screen.session().settings.music_volume, 35);
  EXPECT_THAT(slurp(settings_file()), HasSubstr("music_volume = 35"));
}

// The click only names the waiting action; the binding and the file change with the key press that
// follows.
TEST_F(Settings, AKeyButtonCapturesTheNextTableKey) {
  tab("Keys");
  screen.frame();
  ASSERT_EQ(bindings().key(Action::Inventory).name, "I");
  ASSERT_EQ(bindings().key(Action::Spells).name, "K");
  ASSERT_TRUE(screen.click("I", kWindow));
  EXPECT_EQ(bindings().waiting_for, Action::Inventory);
  screen.frame();
  EXPECT_TRUE(button("Press a key…"));

  screen.tap(Key::A);  // not a bindable key
  EXPECT_EQ(bindings().waiting_for, Action::Inventory);
  // A key that cannot be bound neither ends the capture nor causes a save.
  EXPECT_FALSE(fs::exists(keys_file()));
  screen.tap(Key::K);
  EXPECT_FALSE(bindings().waiting_for);
  EXPECT_EQ(bindings().key(Action::Inventory).name, "K");
  EXPECT_EQ(bindings().key(Action::Spells).name, "I");
  EXPECT_THAT(slurp(keys_file()), HasSubstr("inventory = K"));
}

// The opener must be on screen, although it is not clicked. The frame after the toggle lets
// window() see the cleared flag and drop the capture.
void flip(Screen& s, std::string_view window) {
  ASSERT_TRUE(s.shown().button("Settings…", window));
  s.session().settings_open = !s.session().settings_open;
  s.frame();
}

// Each case starts a capture for Inventory, ends it in its own way and then taps K. A capture
// still running would take that key and write the keys file.
TEST_F(Settings, ACaptureEndsWithAnotherTabTheCloseButtonOrTheOpeningLinks) {
  struct Case {
    const char* what;
    std::function<void(Screen&)> end;
    bool in_game = false;
  };
  // The cases share one screen and run in this order. The one in the game stands last, so the
  // others are done before play() is called.
  const Case cases[] = {
      {"another tab", [](Screen& s) { ASSERT_TRUE(s.click("Game", kWindow)); }},
      {"the close button",
       [](Screen& s) {
         const Shown* w = s.shown().window(kWindow);
         // The close button sits at the title bar's right end.
         s.click(ImVec2{w->max.x - 10, w->min.y + 10});
         EXPECT_FALSE(s.session().settings_open);
       }},
      // The settings window, centred, covers both openers: each flips the flag, as a click does.
      {"the account window's link", [](Screen& s) { flip(s, "account"); }},
      {"the heads-up display's button", [](Screen& s) { flip(s, "stats-panel"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen& s = screen;
    if (c.in_game) {
      s.play();
      s.session().sheet = protocol::CharacterSheet{};
      s.session().settings_open = true;
    } else {
      s.session().account.state = account::AccountState::LogIn;
    }
    // Set directly, because the first case leaves the Game tab selected.
    s.session().settings_tab = Tab::Keys;
    s.frame(2);
    ASSERT_TRUE(s.click("I", kWindow));
    ASSERT_TRUE(bindings().waiting_for);
    c.end(s);
    EXPECT_FALSE(bindings().waiting_for);
    s.tap(Key::K);
    EXPECT_EQ(bindings().key(Action::Inventory).name, "I") << "a later key binds nothing";
    EXPECT_FALSE(fs::exists(keys_file()));
    // Cases that close the window leave the flag cleared, and the next one needs the window open.
    s.session().settings_open = true;
  }
}

TEST_F(Settings, FullscreenIsSavedAndAppliedOnceAndTheResetOnlySetsTheFlag) {
  // The display system as the assembly schedules it, and a probe of the window's changes.
  struct Changes {
    int count = 0;
  };
  screen.harness.app.insert_resource(Changes{});
  screen.harness.app.add_systems(engine::Update, engine::system(apply_display).run_if(engine::condition(has_primary_window)));
  // Runs after Update, where apply_display does its work, and counts the frames in which the
  // window resource is marked as changed.
  screen.harness.app.add_systems(engine::PostUpdate, [](engine::Res<engine::PrimaryWindow> w, engine::ResMut<Changes> c) {
    if (w.is_changed()) ++c->count;
  });
  screen.frame(3);
  const auto changes = [&] { return screen.world().resource<Changes>().count; };
  // Changes made during start-up are left out by comparing with this count from here on.
  const int before = changes();
  EXPECT_EQ(screen.world().resource<engine::PrimaryWindow>().mode, engine::WindowMode::Windowed);

  tab("Display");
  screen.frame();
  EXPECT_THAT(screen.shown().texts(kWindow),
              ElementsAre("The map is always drawn at its true size; a bigger window shows more chat.",
                          "The client remembers where you put its windows and its own size."));
  ASSERT_TRUE(screen.click("Fullscreen", kWindow));
  EXPECT_TRUE(screen.session().settings.fullscreen);
  EXPECT_THAT(slurp(settings_file()), HasSubstr("fullscreen = yes"));
  // Several frames pass with the mode already right; a system that wrote without comparing would
  // raise the count in each of them.
  screen.frame(4);
  EXPECT_EQ(screen.world().resource<engine::PrimaryWindow>().mode, engine::WindowMode::BorderlessFullscreen);
  EXPECT_EQ(changes() - before, 1) << "written once";

  ASSERT_TRUE(screen.click("Fullscreen", kWindow));
  // Going back to windowed is one more write, so the count ends at 2.
  screen.frame(2);
  EXPECT_EQ(screen.world().resource<engine::PrimaryWindow>().mode, engine::WindowMode::Windowed);
  EXPECT_EQ(changes() - before, 2);

  // Removed so that a save caused by the reset button would be seen as a new file.
  fs::remove(settings_file());
  auto& layout = screen.world().resource<layout::Layout>();
  // Cleared first, so the flag found set below comes from the click.
  layout.reset = false;
  ASSERT_TRUE(screen.click("Reset window positions", kWindow));
  EXPECT_TRUE(layout.reset);
  // The layout keeper takes the flag in the next frames; the window itself writes nothing.
  EXPECT_FALSE(fs::exists(settings_file()));
  EXPECT_FALSE(fs::exists(folder_ / "layout.ron"));
}

TEST_F(Settings, DecliningTradesIsSavedAndTheSameTabsShowInTheGame) {
  tab("Game");
  screen.frame();
  // The recording lists a checkbox among the buttons, and its selected field tells whether it is
  // ticked.
  const Shown* box = button("Decline trade requests");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->tip, "Turn down every trade request without showing it.");
  EXPECT_FALSE(box->selected);
  screen.click(box->centre());
  EXPECT_TRUE(screen.session().settings.decline_trades);
  EXPECT_THAT(slurp(settings_file()), HasSubstr("decline_trades = yes"));

  screen.play();
  // Only the open flag is set here, not the tab, so finding Game selected below shows that the
  // choice outlasts entering the game.
  screen.session().settings_open = true;
  screen.frame(2);
  const auto shown = buttons();
  ASSERT_GE(shown.size(), 4u);
  EXPECT_THAT(std::vector<std::string>(shown.begin(), shown.begin() + 4), ElementsAre("Sound", "Keys", "Display", "Game"));
  EXPECT_TRUE(button("Game")->selected) << "the tab is kept";
}

}  // namespace
}  // namespace client::settings_screen
