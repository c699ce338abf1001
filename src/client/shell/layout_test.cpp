/*
 * Tests the layout keeper without an engine or a real window: the text form of layout.ron, loading
 * it, the opening size, and the frame-by-frame keep that restores, resets and saves. Time is just
 * the number passed in each Frame, so tests step past the two-second interval without waiting.
 * File tests load a Layout from a private temporary folder, call keep with a made-up window and
 * memory, then inspect the returned Kept, the Layout and the file. LogCapture takes over the log
 * where warnings, or their absence, matter.
 */
#include "client/shell/layout.hpp"
#include "client/shell/log_file.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace client::layout;
using engine::gui::Memory;
using engine::gui::WindowPlace;

namespace {

// Collects the log's messages while it lives.
class LogCapture {
 public:
  LogCapture() {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out_);
    // Level and message only, without time or logger name, so a whole logged line can be compared
    // with fixed text.
    sink->set_pattern("%l %v");
    client::log_file::install({sink});
  }
  // The sink writes into out_ by reference, so the log is given an empty sink list before out_ is
  // destroyed.
  ~LogCapture() { client::log_file::install({}); }
  // Empties the buffer as well, so the next call returns only what was logged since this one.
  std::string take() {
    std::string text = out_.str();
    out_.str("");
    return text;
  }

 private:
  std::ostringstream out_;
};

class LayoutFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep simultaneous runs apart.
    folder_ = fs::temp_directory_path() /
              ("layout_test_" + std::to_string(::getpid()) + "_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // The folder is removed but not created: a test that never calls put starts with no folder,
    // and the first save has to make it.
    fs::remove_all(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path file() const { return folder_ / "layout.ron"; }
  void put(const std::string& text) {
    fs::create_directories(folder_);
    // Binary mode stores the bytes unchanged, so last_text can be compared with the text given
    // here.
    std::ofstream(file(), std::ios::binary) << text;
  }
  std::string contents() const {
    std::ifstream in(file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path folder_;
};

// Mixes fractional, negative and whole numbers, both collapsed states, and a name containing
// "###", which has to survive as part of the name.
const Memory kPanels{{WindowPlace{"Chat", 10.5f, 400, 300, 150, false},
                      WindowPlace{"Inventory###inv", -4, 0.25f, 200, 320, true}}};
// The exact text for kPanels, so the two must be changed together. Whole floats keep a ".0" and
// there are no spaces.
const std::string kPanelsText =
    "(windows:[(name:\"Chat\",x:10.5,y:400.0,width:300.0,height:150.0,collapsed:false),"
    "(name:\"Inventory###inv\",x:-4.0,y:0.25,width:200.0,height:320.0,collapsed:true)])";

TEST(LayoutText, CompactForm) {
  EXPECT_EQ(*layout_text(SavedWindow{1108, 686, ScreenPoint{10, 20}}, kPanels),
            "(window:Some((width:1108.0,height:686.0,at:Some((10,20)))),panels:Some(" + kPanelsText +
                "))");
  // 700.2f must come out as 700.2, not with the longer digits of its exact binary value. The
  // position holds integers and so has no decimal point.
  EXPECT_EQ(*layout_text(SavedWindow{1024.5f, 700.2f, ScreenPoint{-1920, 0}}, Memory{}),
            "(window:Some((width:1024.5,height:700.2,at:Some((-1920,0)))),panels:Some((windows:[])))");
  EXPECT_EQ(*layout_text(SavedWindow{800, 600, std::nullopt}, Memory{}),
            "(window:Some((width:800.0,height:600.0,at:None)),panels:Some((windows:[])))");
  EXPECT_EQ(*layout_text(std::nullopt, Memory{}), "(window:None,panels:Some((windows:[])))");
}

TEST_F(LayoutFiles, LoadReadsWhatWasWritten) {
  // Writing with layout_text and reading with load checks that the two agree on field names and
  // nesting.
  const std::string text = *layout_text(SavedWindow{1200, 700, ScreenPoint{5, 6}}, kPanels);
  put(text);
  LogCapture log;
  Layout layout = Layout::load(folder_);
  EXPECT_EQ(layout.path, file());
  EXPECT_EQ(layout.window, (SavedWindow{1200, 700, ScreenPoint{5, 6}}));
  EXPECT_EQ(layout.restore, kPanels);
  EXPECT_EQ(layout.last_text, text);
  EXPECT_EQ(layout.checked_at, 0);
  EXPECT_FALSE(layout.reset);
  EXPECT_EQ(log.take(), "");
}

TEST_F(LayoutFiles, LoadAcceptsHandEditedForms) {
  // Between them the cases leave out fields, name the records, reorder fields, and use comments,
  // trailing commas, an exponent, a whole number for a float and an unknown field. A missing
  // optional field reads as none, and the unknown theme field is skipped.
  const std::pair<std::string, std::optional<SavedWindow>> cases[] = {
      {"()", std::nullopt},
      {"Saved(window:None,panels:None)", std::nullopt},
      {"(window:Some((width:900.0,height:650.0)))", SavedWindow{900, 650, std::nullopt}},
      {"// mine\n(panels: None, window: Some(SavedWindow(at: None, height: 1e3, width: 1200,)),\n"
       "  /* later */ theme: \"dark\",)",
       SavedWindow{1200, 1000, std::nullopt}},
  };
  for (const auto& [text, window] : cases) {
    put(text);
    LogCapture log;
    Layout layout = Layout::load(folder_);
    EXPECT_EQ(layout.window, window) << text;
    EXPECT_EQ(layout.restore, std::nullopt) << text;
    // The text is kept as typed, not in compact form, so a hand-edited file differs from what keep
    // produces and is rewritten at the first check.
    EXPECT_EQ(layout.last_text, text);
    EXPECT_EQ(log.take(), "") << text;
  }
}

TEST_F(LayoutFiles, LoadFallsBackToTheDefault) {
  {
    Layout none = Layout::load(std::nullopt);
    EXPECT_EQ(none.path, std::nullopt);
    EXPECT_EQ(none.window, std::nullopt);
    EXPECT_EQ(none.last_text, "");
  }
  LogCapture log;
  // Missing, not UTF-8 and empty: silently the default, with the path.
  for (const char* text : {static_cast<const char*>(nullptr), "(window:None,panels:None)\xFF", ""}) {
    fs::remove_all(folder_);
    if (text) put(text);
    Layout layout = Layout::load(folder_);
    EXPECT_EQ(layout.path, file());
    EXPECT_EQ(layout.window, std::nullopt);
    EXPECT_EQ(layout.restore, std::nullopt);
    // This is what tells the bad byte apart: without \xFF the same text would also load with no
    // window and no panels, but last_text would hold it.
    EXPECT_EQ(layout.last_text, "");
  }
  EXPECT_EQ(log.take(), "");

  // A mistake: a warning, the default, and the text kept so the next save replaces the file.
  const std::string broken = "(window:Some((width:900.0)),panels:None)";
  put(broken);
  Layout layout = Layout::load(folder_);
  EXPECT_EQ(layout.window, std::nullopt);
  EXPECT_EQ(layout.restore, std::nullopt);
  EXPECT_EQ(layout.last_text, broken);
  // Column 26 is the parenthesis that closes the window record, the point where the reader knows
  // that height is missing.
  EXPECT_EQ(log.take(),
            "warning couldn't read the saved window layout (1:26: Unexpected missing field named "
            "`height` in `SavedWindow`); using the default one\n");
}

TEST_F(LayoutFiles, UnusableSizeIsNoWindowEntry) {
  // NaN and infinity fail the finiteness test, while 1e30 is finite but far beyond kAbsurdSide.
  for (const char* size : {"width:NaN,height:600.0", "width:inf,height:600.0",
                           "width:800.0,height:1e30"}) {
    put(std::string("(window:Some((") + size + ",at:Some((1,2)))),panels:Some((windows:[])))");
    Layout layout = Layout::load(folder_);
    EXPECT_EQ(layout.window, std::nullopt) << size;
    // An empty Memory differs from nullopt: the panels were read and will be restored, even though
    // the window entry beside them was dropped along with its place.
    EXPECT_EQ(layout.restore, Memory{}) << size;
  }
}

TEST(OpeningWindow, SizeAndPlace) {
  // Sizes are clamped, then rounded with halves going up: 500 by 400 becomes 800 by 600, 1024.5
  // becomes 1025, and 50000 is capped at 16384. An unusable size such as 1e20 discards the entire
  // entry, so the default size comes with no place.
  const std::pair<std::optional<SavedWindow>, OpeningWindow> cases[] = {
      {std::nullopt, {1108, 686, std::nullopt}},
      {SavedWindow{500, 400, ScreenPoint{10, 20}}, {800, 600, ScreenPoint{10, 20}}},
      {SavedWindow{1024.5f, 700.2f, std::nullopt}, {1025, 700, std::nullopt}},
      {SavedWindow{1300.49f, 799.5f, ScreenPoint{-5, -6}}, {1300, 800, ScreenPoint{-5, -6}}},
      {SavedWindow{-3, 600, std::nullopt}, {800, 600, std::nullopt}},
      {SavedWindow{50000, 700, std::nullopt}, {16384, 700, std::nullopt}},
      {SavedWindow{NAN, 700, ScreenPoint{1, 1}}, {1108, 686, std::nullopt}},
      {SavedWindow{900, INFINITY, std::nullopt}, {1108, 686, std::nullopt}},
      {SavedWindow{1e20f, 700, std::nullopt}, {1108, 686, std::nullopt}},
  };
  for (const auto& [saved, expected] : cases) EXPECT_EQ(opening_window(saved), expected);
}

// The scale factor stays at 1, so physical and logical sizes are equal unless a test changes it.
PrimaryWindow windowed(std::uint32_t w, std::uint32_t h, std::optional<ScreenPoint> at = std::nullopt) {
  PrimaryWindow window;
  window.physical_width = w;
  window.physical_height = h;
  window.position = at;
  return window;
}

TEST_F(LayoutFiles, SavesOnlyEveryTwoSecondsAndOnlyChanges) {
  Layout layout = Layout::load(folder_);
  PrimaryWindow window = windowed(1108, 686, ScreenPoint{10, 20});
  Memory memory;
  // checked_at starts at 0, so 1.99 is still too early and 2.0 is the first time a check is due.
  for (double t : {0.0, 0.5, 1.99}) {
    EXPECT_FALSE(keep(layout, {t, false}, &window, memory).written) << t;
  }
  EXPECT_FALSE(fs::exists(file()));
  // The window entry isn't updated between checks either, so it is still empty here.
  EXPECT_EQ(layout.window, std::nullopt);

  EXPECT_TRUE(keep(layout, {2.0, false}, &window, memory).written);
  EXPECT_EQ(contents(),
            "(window:Some((width:1108.0,height:686.0,at:Some((10,20)))),panels:Some((windows:[])))");
  EXPECT_EQ(layout.checked_at, 2.0);

  // Changes within two seconds of the last check wait for the next check.
  window.physical_width = 1200;
  // Only 1.9 seconds have passed since the check at 2.0, so the new width has to wait.
  EXPECT_FALSE(keep(layout, {3.9, false}, &window, memory).written);
  EXPECT_EQ(layout.checked_at, 2.0);
  EXPECT_TRUE(keep(layout, {4.0, false}, &window, memory).written);
  EXPECT_EQ(layout.window, (SavedWindow{1200, 686, ScreenPoint{10, 20}}));

  // A check that finds the same text writes nothing.
  fs::remove(file());
  // With the file deleted, this shows that new text is compared with last_text and not with the
  // disk. checked_at still moves to 6.5 because the check itself took place.
  EXPECT_FALSE(keep(layout, {6.5, false}, &window, memory).written);
  EXPECT_EQ(layout.checked_at, 6.5);
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(LayoutFiles, NothingSavedWhileAPointerButtonIsHeld) {
  Layout layout = Layout::load(folder_);
  PrimaryWindow window = windowed(1108, 686);
  Memory memory;
  ASSERT_TRUE(keep(layout, {2.0, false}, &window, memory).written);
  const std::string before = contents();
  // Dragging a panel for ten seconds at 60 frames a second.
  for (int frame = 0; frame < 600; ++frame) {
    // Runs from 2.0 to about 11.98, so many checks would have come due if the button weren't held.
    const double t = 2.0 + frame / 60.0;
    memory.windows = {WindowPlace{"Chat", static_cast<float>(frame), 0, 100, 100, false}};
    EXPECT_FALSE(keep(layout, {t, true}, &window, memory).written);
  }
  EXPECT_EQ(contents(), before);
  // Holding must not advance checked_at, or the save after release could be delayed by up to two
  // more seconds.
  EXPECT_EQ(layout.checked_at, 2.0);
  // The first frame after the release writes the new place.
  EXPECT_TRUE(keep(layout, {12.0, false}, &window, memory).written);
  // The last drag frame was number 599, which set x to 599.
  EXPECT_NE(contents().find("x:599.0"), std::string::npos) << contents();
  EXPECT_EQ(layout.checked_at, 12.0);
}

TEST_F(LayoutFiles, RestoresTheSavedMemoryOnce) {
  put(*layout_text(std::nullopt, kPanels));
  Layout layout = Layout::load(folder_);
  Memory memory{{WindowPlace{"Default", 0, 0, 1, 1, false}}};
  // The restore happens at time 0, well before any check is due, so saved panels don't wait for
  // the interval.
  Kept kept = keep(layout, {0.0, false}, nullptr, memory);
  EXPECT_TRUE(kept.memory_replaced);
  EXPECT_FALSE(kept.places_forgotten);
  EXPECT_EQ(memory, kPanels);
  EXPECT_EQ(layout.restore, std::nullopt);
  // With one panel removed, a second restore would show up as two windows again.
  memory.windows.pop_back();
  EXPECT_FALSE(keep(layout, {0.1, false}, nullptr, memory).memory_replaced);
  EXPECT_EQ(memory.windows.size(), 1u);
}

TEST_F(LayoutFiles, ResetForgetsPlacesAndResizesTheWindow) {
  Layout layout = Layout::load(folder_);
  layout.window = SavedWindow{1500, 900, ScreenPoint{30, 40}};
  // 2250 by 1350 at a scale of 1.5 is the 1500 by 900 of the saved entry.
  PrimaryWindow window = windowed(2250, 1350, ScreenPoint{30, 40});
  window.scale_factor = 1.5f;
  Memory memory = kPanels;
  layout.reset = true;
  // At 0.5 no check is due, so the entry cleared by the reset isn't refilled from the window in
  // the same call.
  Kept kept = keep(layout, {0.5, false}, &window, memory);
  EXPECT_TRUE(kept.memory_replaced);
  EXPECT_TRUE(kept.places_forgotten);
  EXPECT_TRUE(kept.window_resized);
  EXPECT_FALSE(layout.reset);
  EXPECT_EQ(layout.window, std::nullopt);
  EXPECT_TRUE(memory.windows.empty());
  // The default size in physical pixels: 1108 * 1.5 is 1662 and 686 * 1.5 is 1029.
  EXPECT_EQ(window.physical_width, 1662u);
  EXPECT_EQ(window.physical_height, 1029u);
  // Resetting changes the window's size but leaves its position alone.
  EXPECT_EQ(window.position, (ScreenPoint{30, 40}));

  // Without a window the next save writes no window entry.
  Layout alone = Layout::load(folder_);
  alone.window = SavedWindow{1500, 900, std::nullopt};
  alone.reset = true;
  Memory other = kPanels;
  // The reset is used up on this call, too early for a save; the next call finds no entry and no
  // window to take one from.
  EXPECT_FALSE(keep(alone, {1.0, false}, nullptr, other).window_resized);
  EXPECT_TRUE(keep(alone, {2.0, false}, nullptr, other).written);
  EXPECT_EQ(contents(), "(window:None,panels:Some((windows:[])))");
}

TEST_F(LayoutFiles, WindowEntryFollowsTheWindow) {
  Layout layout = Layout::load(folder_);
  Memory memory;
  // Logical sizes with the window's own scale factor, or its override when set.
  PrimaryWindow window = windowed(2216, 1372, ScreenPoint{100, 50});
  window.scale_factor = 2;
  keep(layout, {2.0, false}, &window, memory);
  EXPECT_EQ(layout.window, (SavedWindow{1108, 686, ScreenPoint{100, 50}}));
  EXPECT_NE(contents().find("(width:1108.0,height:686.0,"), std::string::npos);
  // The override replaces the factor of 2: 1500 / 1.25 is 1200 and 1000 / 1.25 is 800, where the
  // window's own factor would give 750 by 500.
  window.scale_factor_override = 1.25f;
  window.physical_width = 1500;
  window.physical_height = 1000;
  keep(layout, {4.0, false}, &window, memory);
  EXPECT_EQ(layout.window, (SavedWindow{1200, 800, ScreenPoint{100, 50}}));

  // A window placed by the system keeps the last known place.
  window.position = std::nullopt;
  keep(layout, {6.0, false}, &window, memory);
  EXPECT_EQ(layout.window, (SavedWindow{1200, 800, ScreenPoint{100, 50}}));

  // Full screen keeps the last windowed entry.
  window.fullscreen = true;
  window.physical_width = 3840;
  window.physical_height = 2160;
  window.position = ScreenPoint{0, 0};
  keep(layout, {8.0, false}, &window, memory);
  EXPECT_EQ(layout.window, (SavedWindow{1200, 800, ScreenPoint{100, 50}}));

  // No primary window: the entry stays too.
  keep(layout, {10.0, false}, nullptr, memory);
  EXPECT_EQ(layout.window, (SavedWindow{1200, 800, ScreenPoint{100, 50}}));
}

TEST_F(LayoutFiles, BrokenFileIsReplacedAtTheFirstCheck) {
  put("(window:oops)");
  LogCapture log;
  Layout layout = Layout::load(folder_);
  // Column 9 is the first letter of "oops", where an option was expected.
  EXPECT_NE(log.take().find("couldn't read the saved window layout (1:9: Expected option)"),
            std::string::npos);
  Memory memory;
  // Works because load kept the broken text in last_text, so the default text counts as a change.
  EXPECT_TRUE(keep(layout, {2.0, false}, nullptr, memory).written);
  EXPECT_EQ(contents(), "(window:None,panels:Some((windows:[])))");
}

TEST_F(LayoutFiles, FailedWriteWarnsOnceUntilTheTextChanges) {
  // The settings folder is a file, so the layout cannot be written.
  fs::create_directories(folder_.parent_path());
  std::ofstream(folder_) << "in the way";
  Layout layout = Layout::load(folder_);
  PrimaryWindow window = windowed(1108, 686);
  Memory memory;
  LogCapture log;
  EXPECT_FALSE(keep(layout, {2.0, false}, &window, memory).written);
  const std::string warning = log.take();
  EXPECT_EQ(warning.rfind("warning couldn't save the window layout in " + file().string() + ": ", 0), 0u)
      << warning;
  // Longer than the bare prefix and line feed, so the warning gives some reason without the test
  // fixing its wording.
  EXPECT_GT(warning.size(), ("warning couldn't save the window layout in " + file().string() + ": \n").size());
  // The failed text was stored as last_text, so an unchanged layout isn't tried again and stays
  // quiet.
  keep(layout, {4.0, false}, &window, memory);
  EXPECT_EQ(log.take(), "");
  // A new width makes new text, which brings another attempt and another warning.
  window.physical_width = 1300;
  keep(layout, {6.0, false}, &window, memory);
  EXPECT_NE(log.take(), "");
  fs::remove(folder_);
}

TEST_F(LayoutFiles, WithoutSettingsFolderNothingIsWritten) {
  Layout layout = Layout::load(std::nullopt);
  PrimaryWindow window = windowed(1108, 686);
  Memory memory;
  EXPECT_FALSE(keep(layout, {2.0, false}, &window, memory).written);
  EXPECT_EQ(layout.window, (SavedWindow{1108, 686, std::nullopt}));
  // last_text follows the produced text even without a file to write, so later checks still
  // compare against it.
  EXPECT_EQ(layout.last_text, *layout_text(layout.window, memory));
}

TEST_F(LayoutFiles, NothingSavedAtExit) {
  PrimaryWindow window = windowed(1108, 686);
  Memory memory;
  {
    Layout layout = Layout::load(folder_);
    keep(layout, {2.0, false}, &window, memory);
    window.physical_width = 1400;
    memory.windows.push_back(WindowPlace{"Chat", 1, 2, 3, 4, false});
    // One second after the last check, so nothing is written, and leaving the block destroys the
    // Layout without a final save. The new width and the Chat panel are therefore absent from the
    // file.
    keep(layout, {3.0, false}, &window, memory);
  }
  EXPECT_EQ(contents(),
            "(window:Some((width:1108.0,height:686.0,at:None)),panels:Some((windows:[])))");
}

}  // namespace
