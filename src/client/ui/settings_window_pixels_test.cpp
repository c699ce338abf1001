// The map settings window in a real window (under Xvfb): how its zone names and combo are drawn.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "client/ui/ui_testing.hpp"
#include "editor_plugin/settings.hpp"
#include "editor_plugin/tools.hpp"
#include "engine/window_plugin.hpp"
#include "game_core/zone.hpp"

namespace editor_plugin::settings {
namespace {

using client::ui::testing::Options;
using client::ui::testing::Screen;
using engine::gui::Shown;

MATCHER_P3(IsColour, r, g, b, "") {
  *result_listener << "is (" << arg[0] << ", " << arg[1] << ", " << arg[2] << ")";
  return std::abs(arg[0] - r) <= 3 && std::abs(arg[1] - g) <= 3 && std::abs(arg[2] - b) <= 3;
}

// The ink of `colour` within [min, max] of a picture: each pixel counts by how far it lies from
// the background (the pixel at the corner) towards the colour, so that antialiased edges count
// in part and a bolder face weighs more.
double ink(const Screen::Picture& pic, ImVec2 min, ImVec2 max, std::array<int, 3> colour) {
  const auto bg = pic.at(int(min.x) + 1, int(min.y) + 1);
  double along = 0;
  for (int k = 0; k < 3; ++k) along += double(colour[k] - bg[k]) * double(colour[k] - bg[k]);
  double total = 0;
  for (int y = int(min.y); y < int(max.y); ++y)
    for (int x = int(min.x); x < int(max.x); ++x) {
      const auto c = pic.at(x, y);
      double dot = 0;
      for (int k = 0; k < 3; ++k) dot += double(c[k] - bg[k]) * double(colour[k] - bg[k]);
      total += std::clamp(dot / along, 0.0, 1.0);
    }
  return total;
}

// The closed combo shows the zone as the list does: in strong (bold) text, so the name leaves as
// much ink on the closed combo as on its line in the list.
TEST(MapSettingsPixels, TheClosedZoneComboIsInStrongTextLikeTheList) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
  Screen screen{Options{.role = protocol::Role::Developer, .window = true}};
  ASSERT_FALSE(engine::window_failure(screen.world())) << *engine::window_failure(screen.world());
  screen.play();
  screen.harness.editor().open = true;
  screen.harness.shown().map->zone = game_core::zone::Zone::Exp;
  screen.world().insert_resource(SettingsChoices{{}, 100, 100, 100, false});
  screen.world().resource<SettingsWindow>().open = true;
  screen.frame(2);
  const auto closed = [&]() -> const Shown* {
    for (const auto* s : screen.shown().all(Shown::Kind::Field, "map_settings"))
      if (s->name.empty()) return s;  // the zone combo: the one field without an id
    return nullptr;
  };
  ASSERT_TRUE(closed());
  ASSERT_EQ(closed()->text, "Exp");
  const std::array<int, 3> orange{204, 85, 0};
  // The combo's frame without its square arrow button.
  const ImVec2 box_min = closed()->min, box_max{closed()->max.x - (closed()->max.y - closed()->min.y), closed()->max.y};
  const double on_combo = ink(screen.capture(), box_min, box_max, orange);

  // In the list, on a line that is not the chosen one (whose fill would blend into the ink).
  screen.world().resource<SettingsWindow>().form->working.zone = game_core::zone::Zone::Gold;
  screen.frame();
  ASSERT_TRUE(closed());
  screen.click(closed()->centre());
  screen.frame();
  const Shown* entry = nullptr;
  for (const auto* t : screen.shown().all(Shown::Kind::Text, "map_settings"))
    if (t->text == "Exp") entry = t;
  ASSERT_TRUE(entry) << "the list is open";
  const ImVec2 entry_min = entry->min, entry_max = entry->max;
  const double in_list = ink(screen.capture(), entry_min, entry_max, orange);
  ASSERT_GT(in_list, 20);
  EXPECT_NEAR(on_combo / in_list, 1.0, 0.08) << on_combo << " of ink closed, " << in_list << " listed";
}

// The zone combo takes the combo fills of the other windows: the inactive fill closed (on the frame
// and on its arrow button), the open fill while its list shows.
TEST(MapSettingsPixels, TheZoneComboTakesTheWidgetStatesFills) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
  Screen screen{Options{.role = protocol::Role::Developer, .window = true}};
  ASSERT_FALSE(engine::window_failure(screen.world())) << *engine::window_failure(screen.world());
  screen.play();
  screen.harness.editor().open = true;
  screen.harness.shown().map->zone = game_core::zone::Zone::Exp;  // a zone without a background
  screen.world().insert_resource(SettingsChoices{{}, 100, 100, 100, false});
  screen.world().resource<SettingsWindow>().open = true;
  screen.frame(2);
  const Shown* combo = nullptr;
  for (const auto* s : screen.shown().all(Shown::Kind::Field, "map_settings"))
    if (s->name.empty()) combo = s;
  ASSERT_TRUE(combo);
  const Shown at = *combo;
  const auto fills = [&](const Screen::Picture& pic) {
    const int y = int(at.min.y) + 2;
    return std::pair{pic.at(int(at.min.x) + 2, y), pic.at(int(at.max.x) - 3, y)};
  };
  auto pic = screen.capture();
  EXPECT_THAT(fills(pic).first, IsColour(42, 39, 35)) << "closed";
  EXPECT_THAT(fills(pic).second, IsColour(42, 39, 35)) << "closed";
  screen.click(at.centre());
  screen.frame();
  pic = screen.capture();
  EXPECT_THAT(fills(pic).first, IsColour(74, 61, 42)) << "open";
  EXPECT_THAT(fills(pic).second, IsColour(74, 61, 42)) << "open";
}

}  // namespace
}  // namespace editor_plugin::settings
