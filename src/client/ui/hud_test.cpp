// The heads-up display on the headless fixture: the stats panel, the strip, the map overlay and
// the effect labels.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "client/session/session.hpp"
#include "client/ui/hud.hpp"
#include "client/ui/ui_testing.hpp"
#include "game_core/map.hpp"

namespace client::hud {
namespace {

using namespace std::chrono_literals;
using engine::gui::Shown;
using ui::testing::Screen;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The name under which the panel's area records its items; it must equal the one given in `panel`.
constexpr const char* kPanel = "stats-panel";

// A character whose three bars are all half full: 20 of 40, 5 of 10 and 150 of 300. Its two points
// make the "+" buttons appear, and the attributes keep their defaults.
protocol::CharacterSheet sheet() {
  protocol::CharacterSheet s;
  s.name = "Ann";
  s.level = 3;
  s.experience = 150;
  s.next_level = 300;
  s.hp = 20;
  s.max_hp = 40;
  s.mp = 5;
  s.max_mp = 10;
  s.points = 2;
  return s;
}

// Looks a bar up by its exact text in the latest frame. The result is null when there is none, so
// callers check it before reading the fill.
const Shown* bar(Screen& screen, std::string_view text) { return screen.shown().find(Shown::Kind::Bar, text, kPanel); }

// The strip is drawn without regard to the sheet, so its buttons must work before one arrives.
TEST(StatsPanel, WithoutASheetOnlyTheWaitingLineAndTheStripWorks) {
  Screen screen;
  screen.play();
  // `ElementsAre` compares the whole list, so any further text in the panel would fail here.
  EXPECT_THAT(screen.shown().texts(kPanel), ElementsAre("Waiting for the server…"));
  EXPECT_THAT(screen.shown().all(Shown::Kind::Bar, kPanel), IsEmpty());
  ASSERT_TRUE(screen.click("Eq", kPanel));
  EXPECT_TRUE(screen.session().equipment_open);
}

TEST(StatsPanel, BarsExperienceAndAttributes) {
  // One change to the sheet above and what the panel must then show. An empty `bars` or `texts`
  // checks nothing by itself; the two counts are compared in every case.
  struct Case {
    const char* what;
    // A plain function pointer is enough because none of the lambdas captures anything.
    void (*change)(protocol::CharacterSheet&);
    std::vector<std::pair<std::string, float>> bars;  // text, fill
    std::vector<std::string> texts;                   // texts that must show
    std::size_t plus_buttons;
    // HP, MP and EXP; the cases without mana and at the highest level have one bar less.
    std::size_t bar_count = 3;
  };
  const Case cases[] = {
      {"a character", [](protocol::CharacterSheet&) {},
       {{"HP 20 / 40", 0.5f}, {"MP 5 / 10", 0.5f}, {"EXP 150 / 300", 0.5f}},
       {"Ann · level 3", "Strength", "Willpower", "Points to spend: 2"}, 5},
      {"no mana", [](protocol::CharacterSheet& s) { s.max_mp = 0; }, {{"HP 20 / 40", 0.5f}, {"EXP 150 / 300", 0.5f}}, {}, 5, 2},
      {"a maximum of 0 above 0", [](protocol::CharacterSheet& s) { s.hp = 5, s.max_hp = 0; }, {{"HP 5 / 0", 1}}, {}, 5},
      {"a maximum of 0 at 0", [](protocol::CharacterSheet& s) { s.hp = 0, s.max_hp = 0; }, {{"HP 0 / 0", 0}}, {}, 5},
      {"past the threshold", [](protocol::CharacterSheet& s) { s.experience = 400; }, {{"EXP 400 / 300", 1}}, {}, 5},
      {"the highest level", [](protocol::CharacterSheet& s) {
         // Without a next level the experience is a line of text and no bar, hence a bar count of
         // 2.
         s.experience = 4000;
         s.next_level.reset();
       }, {}, {"EXP 4000 (highest level)"}, 5, 2},
      {"no points", [](protocol::CharacterSheet& s) { s.points = 0; }, {}, {"Points to spend: 0"}, 0},
      {"a total past 65535", [](protocol::CharacterSheet& s) {
         // The sum is 66000, past what 16 bits hold, so the panel must show 65535 and not the
         // wrapped 464.
         s.base_stats.agility = 65000;
         s.item_stats.agility = 1000;
       }, {}, {"65535"}, 5},
  };
  for (const Case& c : cases) {
    // A new screen for each case, so no sheet or click carries over to the next.
    Screen screen;
    screen.play();
    auto s = sheet();
    c.change(s);
    // Put straight into the session, so no server message is needed; the frames after it draw the
    // new values.
    screen.session().sheet = s;
    screen.frame(2);
    for (const auto& [text, fill] : c.bars) {
      const Shown* b = bar(screen, text);
      ASSERT_TRUE(b) << c.what << ": " << text;
      EXPECT_FLOAT_EQ(b->fraction, fill) << c.what << ": " << text;
    }
    EXPECT_EQ(screen.shown().all(Shown::Kind::Bar, kPanel).size(), c.bar_count) << c.what;
    for (const auto& text : c.texts) EXPECT_TRUE(screen.shown().has_text(text, kPanel)) << c.what << ": " << text;
    std::size_t plus = 0;
    // The comparison adds 1 for a "+" and 0 for the strip's and the bottom row's buttons.
    for (const Shown* b : screen.shown().all(Shown::Kind::Button, kPanel)) plus += b->text == "+";
    EXPECT_EQ(plus, c.plus_buttons) << c.what;
  }
}

// Goes through the buttons in one session, so each step starts from the state the last one left.
TEST(StatsPanel, ButtonsSpendPointsOpenSettingsAndLogOut) {
  Screen screen;
  screen.play();
  screen.session().sheet = sheet();
  screen.frame(2);
  // Searches again on each call, so that the result belongs to the latest frame and not to one
  // before a click.
  const auto plus = [&] {
    std::vector<const Shown*> out;
    for (const Shown* b : screen.shown().all(Shown::Kind::Button, kPanel))
      if (b->text == "+") out.push_back(b);
    return out;
  };
  // Also makes sure that index 3 exists before it is used.
  ASSERT_EQ(plus().size(), 5u);
  EXPECT_EQ(plus()[3]->tip, "Spend a stat point");
  screen.click(plus()[3]->centre());  // Agility
  // Exactly one message is expected. Reading the names also takes them out, which the empty list
  // after the refused log-out relies on.
  EXPECT_THAT(screen.sent_names(), ElementsAre("SpendStatPoint(3)"));

  ASSERT_TRUE(screen.click("Settings…", kPanel));
  EXPECT_TRUE(screen.session().settings_open);
  // Closed again: the centred settings window covers the panel.
  screen.session().settings_open = false;
  // The panel must be drawn once without the settings window over it before "Log out" can be
  // clicked.
  screen.frame();

  // Under a hostile spell logging out is refused with a chat line.
  protocol::RunningView poison{"Poison", 5000, true, protocol::RunningKind::DamageOverTime{}};
  // Ends 5 seconds from the fixture's clock. Moving that clock on by 6 seconds below is enough to
  // let the player leave.
  screen.session().effects.emplace_back(poison, *screen.harness.now + 5s);
  ASSERT_TRUE(screen.click("Log out", kPanel));
  // A refusal must send nothing at all; the player learns of it from the chat line alone.
  EXPECT_THAT(screen.sent_names(), IsEmpty());
  EXPECT_EQ(screen.session().chat.back().text, "You can't log out while under a hostile spell.");
  *screen.harness.now += 6s;
  ASSERT_TRUE(screen.click("Log out", kPanel));
  EXPECT_THAT(screen.sent_names(), ElementsAre("LeaveGame"));
}

TEST(Strip, EightButtonsWithTheirHoverTextsSelectedWhileTheirWindowIsOpen) {
  Screen screen;
  screen.play();
  const std::pair<const char*, const char*> buttons[] = {
      {"Eq", "Equipment"}, {"Inv", "Inventory"}, {"Spl", "Spellbook"},      {"?", "Not decided yet"},
      {"Map", "Map (not decided yet)"}, {"Gld", "Guild"},  {"Chr", "Character stats"}, {"Top", "Rankings"}};
  // Filled in recording order, so comparing by index below checks the order of the strip as well
  // as its labels.
  std::vector<std::string> labels;
  for (const Shown* b : screen.shown().all(Shown::Kind::Button, kPanel)) labels.push_back(b->text);
  // Guards the indexing below, which would otherwise read past the end if a button were missing.
  ASSERT_GE(labels.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(labels[i], buttons[i].first);
    const Shown* b = screen.shown().button(buttons[i].first, kPanel);
    EXPECT_EQ(b->tip, buttons[i].second);
    // No window has been opened yet, so no button may look selected.
    EXPECT_FALSE(b->selected) << b->text;
    EXPECT_EQ(b->max.x - b->min.x, 38) << b->text;
    EXPECT_EQ(b->max.y - b->min.y, 38) << b->text;
  }
  // One click each turns the six flags on. The two undecided buttons must take a click as well,
  // without having a flag to flip.
  for (const char* label : {"Eq", "Inv", "Spl", "?", "Map", "Gld", "Chr", "Top"}) ASSERT_TRUE(screen.click(label, kPanel));
  const auto& s = screen.session();
  EXPECT_TRUE(s.equipment_open && s.inventory_open && s.spell_book_open && s.guild_open && s.character_open &&
              s.rankings.open);
  // A button picks its look before it handles its click, so the last one clicked needs another
  // frame to show as selected.
  screen.frame();
  for (const char* label : {"Eq", "Inv", "Spl", "Gld", "Chr", "Top"})
    EXPECT_TRUE(screen.shown().button(label, kPanel)->selected) << label;
  EXPECT_FALSE(screen.shown().button("?", kPanel)->selected);
  EXPECT_FALSE(screen.shown().button("Map", kPanel)->selected);
}

// Moves the fixture's clock by hand, so rounding and expiry are tested at exact times without
// waiting.
TEST(EffectLabels, SecondsRoundUpAndLabelsVanishAtTheirEnd) {
  Screen screen;
  screen.play();
  const auto now = *screen.harness.now;
  using K = protocol::RunningKind;
  // Gives an effect both its remaining milliseconds and its end on the clock. The label counts
  // down from the end, so it follows the clock as the test moves it.
  auto add = [&](const char* name, std::chrono::milliseconds left, bool hostile, K kind) {
    screen.session().effects.emplace_back(protocol::RunningView{name, std::uint32_t(left.count()), hostile, kind},
                                          now + left);
  };
  // 1200 ms must round up to 2 s, while exactly 1000 ms in the next line must stay 1 s.
  add("Poison", 1200ms, true, K::DamageOverTime{});
  add("Mend", 1000ms, false, K::HealingOverTime{});
  add("Daze", 3000ms, true, K::Stun{});
  add("Sight", 3000ms, false, K::Reveal{protocol::Who::monster(2)});
  // A positive, a negative and a zero change, one for each way the amount's sign can be written.
  add("Might", 3000ms, false, K::StatChange{game_core::stats::Stat::Strength, 5});
  add("Frailty", 3000ms, true, K::StatChange{game_core::stats::Stat::Agility, -3});
  add("Still", 3000ms, false, K::StatChange{game_core::stats::Stat::Willpower, 0});
  screen.frame(2);
  struct Expect {
    const char* text;
    ImU32 colour;
    const char* tip;
  };
  // The same two colours as in `effect_labels`; a change there has to be repeated here.
  const ImU32 hostile = IM_COL32(235, 90, 80, 255);
  const ImU32 kind = IM_COL32(110, 210, 120, 255);
  const Expect expected[] = {
      {"Poison 2s", hostile, "Damage over time"},
      {"Mend 1s", kind, "Healing over time"},
      {"Daze 3s", hostile, "Stunned: no moving, attacking, casting or using items"},
      {"Sight 3s", kind, "Reveals your target's health bar"},
      {"Might 3s", kind, "Strength +5"},
      {"Frailty 3s", hostile, "Agility -3"},
      {"Still 3s", kind, "Willpower 0"},
  };
  // With the count equal, the lookups below also show that there is no label beyond the expected
  // ones.
  ASSERT_EQ(screen.shown().texts("effect-labels").size(), std::size(expected));
  for (const Expect& e : expected) {
    const Shown* label = screen.shown().find(Shown::Kind::Text, e.text, "effect-labels");
    ASSERT_TRUE(label) << e.text;
    EXPECT_EQ(label->colour, e.colour) << e.text;
    EXPECT_EQ(label->tip, e.tip) << e.text;
  }
  const Shown* area = screen.shown().window("effect-labels");
  // The right edge and the top are fixed; the left edge depends on the labels, so it is not
  // checked.
  EXPECT_EQ(area->max.x, 506);
  EXPECT_EQ(area->min.y, 6);

  *screen.harness.now = now + 1000ms;
  // At exactly 1000 ms "Mend" has reached its end and goes without ever reading 0 s. "Poison" has
  // 200 ms left, which rounds up to 1 s.
  screen.frame();
  EXPECT_FALSE(screen.shown().has_text("Mend 0s"));
  EXPECT_TRUE(screen.shown().has_text("Poison 1s", "effect-labels"));
  *screen.harness.now = now + 3000ms;
  screen.frame();
  // The last effects end at 3000 ms, and then the area itself must be gone, not merely empty.
  EXPECT_FALSE(screen.shown().window("effect-labels"));
}

// Turns the two conditions on and off one at a time: first the tile alone is known, then both
// hold, then only the setting is left.
TEST(MapOverlay, TheNameAndTheLocationLineOnlyWithShowLocationAndAKnownTile) {
  Screen screen({protocol::Role::Mapper});
  screen.play();
  const auto& map = *screen.harness.shown().map;
  EXPECT_THAT(screen.shown().texts("map-overlay"), ElementsAre("Map 1"));
  screen.session().show_location = true;
  screen.frame();
  // The tile follows the map's own description, so the test asks the map for that text instead of
  // spelling it out.
  EXPECT_THAT(screen.shown().texts("map-overlay"), ElementsAre("Map 1", map.describe() + " · 1, 1"));
  // Without my figure the tile is unknown.
  screen.world().remove<characters::Me>(screen.harness.player(1));
  screen.frame();
  EXPECT_THAT(screen.shown().texts("map-overlay"), ElementsAre("Map 1"));
}

// Picks the two ends of the colour table, black text on a deadly map and white on a safe one, and
// a name far too wide for the limit.
TEST(MapName, ZoneColoursAndAWidthOfAtMost358Point4) {
  Screen screen;
  screen.play();
  auto& shown = screen.harness.shown();
  shown.map->zone = game_core::zone::Zone::Deadly;
  screen.frame();
  const Shown* name = screen.shown().find(Shown::Kind::Text, "Map 1", "map-overlay");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->colour, IM_COL32(0, 0, 0, 255));
  shown.map->zone = game_core::zone::Zone::Safe;
  // Sixty wide letters pass 358.4 points at the full font size, so the name has to be shrunk.
  shown.map->name = std::string(60, 'W');
  screen.frame();
  // Looked up again, because the name has changed and the earlier result belongs to an older
  // frame.
  name = screen.shown().find(Shown::Kind::Text, shown.map->name, "map-overlay");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->colour, IM_COL32(255, 255, 255, 255));
  // The limit holds for the letters; the 2 extra points are the room for the outline, 1 on each
  // side.
  EXPECT_NEAR(name->max.x - name->min.x, 358.4f + 2, 0.5f);
  // The overlay is centred on x = 256 from y = 6.
  const Shown* area = screen.shown().window("map-overlay");
  // Checked with the widest name, where a wrong pivot would move the middle the furthest.
  EXPECT_NEAR((area->min.x + area->max.x) / 2, 256, 1);
  EXPECT_EQ(area->min.y, 6);
}

}  // namespace
}  // namespace client::hud
