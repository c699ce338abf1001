// The hotbar and the spell book on the headless fixture.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "client/session/session.hpp"
#include "client/shell/keys.hpp"
#include "client/ui/items.hpp"
#include "client/ui/items_testing.hpp"

namespace client::ui {
namespace {

using namespace std::chrono_literals;
using engine::gui::Shown;
using testing::right_click_entry;
using testing::Screen;
using testing::sent_shown;
using testing::slots;
using ::testing::ElementsAre;
using Names = std::vector<std::string>;

// Starts play with a hotbar list of three entries: slot 0 empty, slot 1 a spell stored under
// number 7, and slot 2 an item, which has no spell number. The closing sent() throws away whatever
// start-up sent, so a test's first sent_shown holds just the messages its own clicks cause.
struct Bar : Screen {
  Bar() {
    play();
    for (int i = 0; i < 3; ++i) session().hotbar.emplace_back();
    session().hotbar[1] = protocol::HotbarView{"Fire", 4, 7};
    session().hotbar[2] = protocol::HotbarView{"Potion", 5, std::nullopt};
    frame();
    sent();
  }
};

TEST(Hotbar, LabelsClicksHoverAndClear) {
  Bar bar;
  auto& bindings = bar.world().resource<keys::KeyBindings>();
  // The key table is indexed by the action's position, and the binding has to change before the
  // next frame for the label to show it. Slot 0 then reads "Q", while slot 1 still reads "2".
  bindings.keys[keys::Action::Hotbar(0).position()] = *keys::key_named("q");
  bar.frame();
  const auto all = slots(bar, "hotbar");
  ASSERT_EQ(all.size(), 12u);
  const Shown* q = bar.shown().find(Shown::Kind::Text, "Q", "hotbar");
  ASSERT_TRUE(q);
  EXPECT_NEAR(q->min.x, all[0]->min.x + 3, 0.5);
  EXPECT_NEAR(q->min.y, all[0]->min.y + 2, 0.5);
  EXPECT_EQ(q->colour, IM_COL32(220, 220, 220, 255));
  EXPECT_TRUE(bar.shown().has_text("2", "hotbar")) << "slot 1 keeps its default key";

  EXPECT_EQ(all[0]->tip, "Drag a spell or an item here.");
  EXPECT_EQ(all[1]->tip, "Fire\nRight-click to clear.");
  // Both slots are clicked but one message is expected: a click on the empty slot 0 must send
  // nothing.
  bar.click(all[0]->centre());
  bar.click(all[1]->centre());
  EXPECT_THAT(sent_shown(bar), ElementsAre("UseHotbar(1)"));
  right_click_entry(bar, "hotbar", 2, "Clear");
  EXPECT_THAT(sent_shown(bar), ElementsAre("SetHotbar(2, none)"));
}

// The shade shows the share of the cooldown still to run, and the number shows the seconds left,
// rounded up. At 2.5 s into 10 s, 7.5 s remain, which gives a shade of 0.75 and the number 8.
TEST(Hotbar, Cooldowns) {
  struct Case {
    const char* what;
    std::chrono::milliseconds length, since;
    std::uint16_t spell;
    std::optional<float> shade;  // the shaded share of the slot's height
    const char* number;
  };
  const Case cases[] = {
      {"10 s, 2.5 s in", 10s, 2500ms, 7, 0.75f, "8"},
      {"a stored length of 0", 0ms, -3000ms, 7, 1.0f, "3"},
      {"ended", 10s, 11s, 7, std::nullopt, nullptr},
      {"an item slot, with an entry for its picture's number", 10s, 2500ms, 5, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    Bar bar;
    const auto start = bar.session().now() - c.since;
    // With a length of 0 there is no share to work out, so the end is put 3 s ahead directly and a
    // full shade is expected. In the "ended" case the end falls 1 s in the past, and no shade may
    // be drawn.
    const auto end = c.length == 0ms ? bar.session().now() + 3s : start + c.length;
    // In the item case the entry goes under 5, which is also the picture number of slot 2. That
    // proves the lookup goes by the spell number and not by the picture.
    bar.session().cooldowns[c.spell] = {end, c.length};
    bar.frame();
    const auto all = slots(bar, "hotbar");
    const Shown* shade = bar.shown().find(Shown::Kind::Rect, "cooldown", "hotbar");
    ASSERT_EQ(shade != nullptr, c.shade.has_value()) << c.what;
    if (shade) {
      const float h = all[1]->max.y - all[1]->min.y;
      // The shade stands on the slot's bottom edge, so it is the top edge that moves as time runs
      // out.
      EXPECT_NEAR(shade->max.y, all[1]->max.y, 0.01) << c.what;
      EXPECT_NEAR((shade->max.y - shade->min.y) / h, *c.shade, 0.01) << c.what;
      EXPECT_TRUE(bar.shown().has_text(c.number, "hotbar")) << c.what;
      EXPECT_EQ(bar.shown().find(Shown::Kind::Text, c.number, "hotbar")->colour, IM_COL32(255, 170, 40, 255));
    }
  }
}

// A position past the end of a short list counts as free: three filled entries put the spell in
// slot 3, and an empty list puts it in slot 0. With 12 filled entries nothing is sent.
TEST(Hotbar, AddToHotbarAndShortOrLongLists) {
  struct Case {
    std::vector<std::optional<protocol::HotbarView>> list;
    Names sent;
  };
  const protocol::HotbarView v{"X", 1, std::nullopt};
  const Case cases[] = {
      {{v, std::nullopt, v}, {"SetHotbar(1, Spell(4))"}},
      {{v, v, v}, {"SetHotbar(3, Spell(4))"}},
      {std::vector<std::optional<protocol::HotbarView>>(12, v), {}},
      {{}, {"SetHotbar(0, Spell(4))"}},
  };
  for (const Case& c : cases) {
    session::testing::Harness h;
    add_to_hotbar(c.list, h.net, true, 4);
    Names got;
    for (const auto& m : h.net.take_sent()) got.push_back(testing::show(m));
    EXPECT_EQ(got, c.sent) << c.list.size();
  }
  for (std::size_t n : {5u, 14u}) {
    Bar bar;
    bar.session().hotbar.assign(n, v);
    bar.frame();
    const auto all = slots(bar, "hotbar");
    ASSERT_EQ(all.size(), 12u);
    // An empty slot records an empty label. Five entries therefore leave 7 blank slots, and 14
    // entries leave none, with the last two not drawn.
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const Shown* s) { return s->text.empty(); }),
              std::ptrdiff_t(n >= 12 ? 0 : 12 - n))
        << n;
  }
}

TEST(SpellBook, EmptyClicksMenuAndDescription) {
  Screen screen;
  screen.play();
  screen.session().spell_book_open = true;
  screen.frame();
  EXPECT_TRUE(screen.shown().has_text("You know no spells yet. Use a spell scroll to learn one.", "spell-book"));

  const protocol::SpellView spark{"Spark", "A small fire.", 12, 5, 3, 1500, 0, 0, 2, true};
  // Parts with a zero value are left out, except that a range of 0 reads "on yourself". Spark has
  // no cooldown and so no cooldown part; Bolt has no cast time, area or description, and gets no
  // trailing line for the missing text.
  EXPECT_EQ(describe_spell(spark), "Spark\n5 MP · level 3 · cast 1.5 s · on yourself · area 2 · hostile\nA small fire.");
  protocol::SpellView bolt{"Bolt", "", 13, 8, 1, 0, 2500, 4, 0, false};
  EXPECT_EQ(describe_spell(bolt), "Bolt\n8 MP · level 1 · cooldown 2.5 s · range 4");

  // The gap at slot 0 is still drawn, so Spark keeps position 1 and the messages below must carry
  // 1, not 0.
  screen.session().spells = {std::nullopt, spark};
  screen.frame();
  EXPECT_FALSE(screen.shown().has_text("You know no spells yet. Use a spell scroll to learn one.", "spell-book"));
  const auto all = slots(screen, "spell-book");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1]->tip, describe_spell(spark) + "\nClick to cast. Drag to the hotbar. Right-click for more.");
  screen.click(all[0]->centre());
  screen.click(all[1]->centre());
  EXPECT_THAT(sent_shown(screen), ElementsAre("CastSpell(1)"));
  right_click_entry(screen, "spell-book", 1, "Forget Spark");
  EXPECT_THAT(sent_shown(screen), ElementsAre("ForgetSpell(1)"));
  right_click_entry(screen, "spell-book", 1, "Add to hotbar");
  EXPECT_THAT(sent_shown(screen), ElementsAre("SetHotbar(0, Spell(1))"));
}

}  // namespace
}  // namespace client::ui
