// The map settings window's edge and zone choices and its hover texts, headless through the
// recording layer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "client/ui/settings_window_testing.hpp"
#include "editor_plugin/settings.hpp"
#include "editor_plugin/tools.hpp"
#include "game_core/zone.hpp"

namespace editor_plugin::settings {
namespace {

using game_core::zone::Zone;
using testing::id_of;
using testing::kWindow;
using testing::MapSettingsWindow;

// What a combo offers and the name it shows come from different places. The entries are the
// editable maps without the current one. The shown name is looked up among the editable maps and
// in MapChoices, and an id found in neither appears in its short form.
TEST_F(MapSettingsWindow, EdgesOfferOnlyOtherEditableMapsAndNameForeignOnes) {
  const auto* up = combo("live-edge-Up");
  ASSERT_TRUE(up);
  EXPECT_EQ(up->text, "(none)");
  // ImGui treats ## in a label as the start of a hidden id, so a map name that contains it checks
  // that the name comes through whole.
  EXPECT_THAT(up->entries, ::testing::ElementsAre("(none)", "Cave##2")) << "never the map itself";
  const auto foreign = id_of<game_core::ids::MapId>(9);
  const auto unknown = id_of<game_core::ids::MapId>(10);
  // Names map 9 only: 10 stays unknown to both lists, while 7 is one of the editable maps.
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
    // All four edges must match, so a rectangle that merely overlaps the item or surrounds it does
    // not count.
    for (const auto* r : shown().all(Shown::Kind::Rect, kWindow))
      if (r->colour == grey && r->min.x == item.min.x && r->min.y == item.min.y && r->max.x == item.max.x &&
          r->max.y == item.max.y)
        return true;
    return false;
  };

  // Deadly is the one zone with a grey backing, so the closed combo is checked with it first and
  // with a zone without backing at the end.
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
  // Gathered in the order of the table, so listed[i] belongs to zones[i] provided that each name
  // occurs exactly once; the size check makes sure of the count before the indexing. The closed
  // combo is recorded as a field, not as text, and so adds no second "Deadly".
  std::vector<const Shown*> listed;
  for (const auto& z : zones)
    for (const auto* t : shown().all(Shown::Kind::Text, kWindow))
      if (t->text == z.text) listed.push_back(t);
  ASSERT_EQ(listed.size(), std::size(zones)) << "each zone once, in the list";
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i]->colour, zones[i].colour) << zones[i].text;
    EXPECT_EQ(on_grey(*listed[i]), zones[i].grey) << zones[i].text;
    // The table's order says nothing about the order on screen, so the heights are compared; the
    // first entry has none above it.
    if (i > 0) {
      EXPECT_GT(listed[i]->min.y, listed[i - 1]->min.y) << zones[i].text << " below the one before";
    }
  }

  // Index 2 is Exp. Choosing it must change the form, the closed combo's text and its colour, and
  // take the grey backing away.
  screen.click(listed[2]->centre());
  screen.frame(2);
  EXPECT_EQ(window().form->working.zone, Zone::Exp);
  ASSERT_TRUE(zone_field());
  EXPECT_EQ(zone_field()->text, "Exp");
  EXPECT_EQ(zone_field()->colour, IM_COL32(204, 85, 0, 255));
  EXPECT_FALSE(on_grey(*zone_field()));
}

TEST_F(MapSettingsWindow, RowsAndMakeMapCarryTheirHoverTexts) {
  // The tip hangs on the row's label text, and an empty one means that the row must have none, as
  // with "Max players".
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
