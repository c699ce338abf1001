// Screenshot requests: F12 numbering and the automatic picture's delay.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "editor_plugin/screenshots.hpp"

namespace editor_plugin::screenshots {
namespace {

TEST(ReadAfter, OnlyAWholeDecimalNumber) {
  const struct {
    std::optional<std::string_view> text;
    float want;
  } cases[] = {
      {std::nullopt, 4.0f}, {"", 4.0f}, {"abc", 4.0f}, {" 2", 4.0f}, {"2 ", 4.0f}, {"2s", 4.0f},
      {"2", 2.0f},          {"+2", 2.0f}, {"0.5", 0.5f}, {"-1", -1.0f}, {"1e1", 10.0f}, {"1e-50", 0.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(read_after(c.text), c.want) << (c.text ? *c.text : "(unset)");
  EXPECT_TRUE(std::isinf(read_after("inf")));
  EXPECT_TRUE(std::isinf(read_after("Infinity")));
  EXPECT_TRUE(std::isinf(read_after("1e39")));
  EXPECT_EQ(read_after("1e400"), std::numeric_limits<float>::infinity()) << "too large for a double too";
  EXPECT_EQ(read_after("-1e400"), -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(read_after("NaN")));
}

using Names = std::vector<std::string>;

// An app with `take` and the automatic picture `path` after `after` seconds.
struct Shots {
  engine::App app;
  Shots(std::optional<std::filesystem::path> path, float after) {
    app.insert_resource(engine::Keyboard{});
    app.insert_resource(engine::Screenshots{});
    // With a manual clock, time moves only by what frame advances it.
    app.world().resource<engine::Time>().set_manual(true);
    app.insert_resource(AutoShot{std::move(path), after});
    app.add_systems(engine::Update, take);
  }
  // One frame `seconds` after the last, with F12 held down when `f12`; gives the requests.
  std::vector<std::string> frame(double seconds, bool f12 = false) {
    auto& keys = app.world().resource<engine::Keyboard>();
    if (f12) keys.press(engine::Key::F12);
    app.world().resource<engine::Time>().advance(seconds);
    app.update();
    // Clearing ends the fresh press but leaves the key down, so a second frame in a row with f12
    // counts as held. Only a frame without f12 releases it, after its update.
    keys.clear();
    if (!f12) keys.release(engine::Key::F12);
    std::vector<std::string> out;
    for (const auto& p : app.world().resource<engine::Screenshots>().pending) out.push_back(p.string());
    // Emptied so that the next frame returns only its own requests.
    app.world().resource<engine::Screenshots>().pending.clear();
    return out;
  }
};

TEST(Screenshots, F12CountsPressesNotHeldFrames) {
  // The delay of 0 is reached at once, so only the absent path holds back an automatic picture.
  Shots s(std::nullopt, 0);
  const auto frame = [&](double t, bool f12 = false) { return s.frame(t, f12); };
  EXPECT_EQ(frame(0.1, true), Names{"screenshot-1.png"});
  EXPECT_EQ(frame(0.1, true), Names{}) << "held";
  EXPECT_EQ(frame(0.1), Names{});
  EXPECT_EQ(frame(0.1, true), Names{"screenshot-2.png"});
  // This frame lets go of the key; without it the next press would count as held.
  frame(0.1);
  EXPECT_EQ(frame(0.1, true), Names{"screenshot-3.png"});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(frame(1), Names{}) << "no variable, no automatic picture";
}

TEST(Screenshots, TheAutomaticPictureOnceAtItsTimeAfterF12) {
  Shots s("auto.png", 2.0f);
  const auto frame = [&](double t, bool f12 = false) { return s.frame(t, f12); };
  EXPECT_EQ(frame(1.0), Names{});
  // The clock reads exactly 2.0 here, which already counts as reached. F12 is handled first in
  // take, so its picture leads the list.
  EXPECT_EQ(frame(1.0, true), (Names{"screenshot-1.png", "auto.png"}));
  EXPECT_EQ(frame(1.0), Names{});
  EXPECT_FALSE(s.app.world().resource<AutoShot>().path);
}

TEST(Screenshots, DelaysThatAreNeverReachedOrAlreadyPast) {
  for (const float after : {0.0f, -1.0f}) {
    Shots s("now.png", after);
    // The clock has not moved, so the picture must come at 0 seconds, in the very first update.
    EXPECT_EQ(s.frame(0), Names{"now.png"}) << after;
  }
  for (const char* text : {"inf", "NaN", "1e39"}) {
    Shots s("never.png", read_after(text));
    // Even a billion seconds must not reach an infinite or NaN delay.
    EXPECT_EQ(s.frame(1e9), Names{}) << text;
  }
}

}  // namespace
}  // namespace editor_plugin::screenshots
