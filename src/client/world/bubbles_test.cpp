// Speech bubbles over monsters: spawning, fitting to the text, replacing and expiring.
#include "client/world/bubbles.hpp"

#include <gtest/gtest.h>

#include "client/world/world_testing.hpp"
#include "engine/window_plugin.hpp"

namespace client::bubbles {
namespace {

using engine::Entity;
using world_testing::WorldView;

// Fixture with a world and helpers to place monsters, make them speak and find their bubbles. A
// monster must be entered in the session's map as well as spawned, because show_bubbles finds the
// figure by id there.
struct Bubbles : ::testing::Test {
  WorldView w;
  Entity monster(protocol::MonsterId id, bool large = false) {
    protocol::MonsterInfo info;
    info.id = id;
    info.name = "M";
    info.large = large;
    info.pos = {2, 2};
    const Entity e =
        w.with_commands([&](engine::Commands& c) { return characters::spawn_monster(c, w.sheets(), info); });
    w.session().monsters[id] = e;
    return e;
  }
  // Only queues the line; the bubble appears when a frame has run.
  void say(protocol::MonsterId id, std::string text) { w.session().bubbles.emplace_back(id, std::move(text)); }
  std::vector<Entity> bubbles_of(Entity figure) {
    std::vector<Entity> out;
    for (Entity c : w.world().children(figure))
      if (w.world().has<Bubble>(c)) out.push_back(c);
    return out;
  }
  // Counts backgrounds and texts separately, so one complete bubble counts 2. It searches the
  // whole world, which also finds a text left behind without its bubble or figure.
  std::size_t all_bubbles() {
    std::size_t n = 0;
    for (Entity e : w.world().entities()) n += w.world().has<Bubble>(e) || w.world().has<BubbleText>(e);
    return n;
  }
  // Takes the first child unchecked, so the bubble must already have its text, as it does after
  // the frame that spawned it.
  Entity text_of(Entity bubble) { return w.world().children(bubble)[0]; }
  engine::Vec2 size_of(Entity bubble) { return *w.world().get<engine::Sprite>(bubble)->custom_size; }
};

TEST_F(Bubbles, ABubbleAndItsTextOverTheFigure) {
  const Entity small = monster(1), large = monster(2, true);
  // Moves the clock off zero, so that the deadline expected below, 1.5 + 4 = 5.5, shows that it
  // counts from the current time. The plain frame after it must add no time for this to hold.
  w.frame(1.5);
  say(1, "Hello there");
  say(2, "Grr");
  say(77, "nobody hears this");
  w.frame();
  EXPECT_TRUE(w.session().bubbles.empty());
  EXPECT_EQ(all_bubbles(), 4u) << "the line for a monster not on the map is dropped";
  // The large figure carries its bubble higher, at 65 instead of 33; all else about the two
  // bubbles is alike except the words.
  for (auto [figure, height] : {std::pair{small, 33.0f}, std::pair{large, 65.0f}}) {
    const auto list = bubbles_of(figure);
    ASSERT_EQ(list.size(), 1u);
    const Entity bubble = list[0];
    engine::Sprite background = engine::Sprite::sized(engine::Color::srgb(0.98f, 0.96f, 0.88f, 0.95f), {0, 0});
    background.anchor = engine::Anchor::bottom_center();
    EXPECT_EQ(*w.world().get<engine::Sprite>(bubble), background) << "not yet fitted";
    EXPECT_EQ(*w.world().get<engine::Transform>(bubble),
              engine::Transform::from_xyz(0, height, 0.3f).with_scale(engine::Vec3::splat(0.5f)));
    EXPECT_EQ(w.world().get<Bubble>(bubble)->expires, 5.5f);
    const Entity text = text_of(bubble);
    EXPECT_TRUE(w.world().has<BubbleText>(text));
    engine::Text2d said;
    said.text = figure == small ? "Hello there" : "Grr";
    said.font_size = 20;
    said.color = engine::Color::srgb(0.18f, 0.12f, 0.08f);
    said.justify = engine::Justify::Center;
    said.wrap_width = 240;
    said.anchor = engine::Anchor::bottom_center();
    EXPECT_EQ(*w.world().get<engine::Text2d>(text), said);
    EXPECT_EQ(*w.world().get<engine::Transform>(text), engine::Transform::from_xyz(0, 6, 0.01f));
  }
}

TEST_F(Bubbles, TheBubbleFitsItsTextAndGrowsForAWrappedLine) {
  const Entity figure = monster(1);
  w.frame();
  say(1, "Hi");
  w.frame();
  w.frame();  // laid out after the first frame, fitted in the next
  Entity bubble = bubbles_of(figure).at(0);
  const auto& layout = *w.world().get<engine::TextLayoutInfo>(text_of(bubble));
  EXPECT_EQ(size_of(bubble), (engine::Vec2{layout.size.x + 12, layout.size.y + 12}));
  // Kept as a copy, because the next line replaces this bubble and its sprite.
  const engine::Vec2 short_line = size_of(bubble);

  say(1, "A line long enough that it cannot stay on one line of two hundred and forty");
  w.frame();
  w.frame();
  // The longer line made a new bubble, so the entity has to be looked up again.
  bubble = bubbles_of(figure).at(0);
  const engine::Vec2 long_line = size_of(bubble);
  // The upper bound is the wrap width plus a margin of 6 on both sides, 252 in all.
  EXPECT_LE(long_line.x, 240 + 12) << "wrapped at 240, 120 world units";
  EXPECT_GT(long_line.x, 200);
  EXPECT_GT(long_line.y, short_line.y + 15) << "two lines at least";

  // At scale factor 2 the layout is twice as large in physical pixels; the bubble is not.
  w.world().resource_mut<engine::PrimaryWindow>().scale_factor = 2;
  w.frame();
  w.frame();
  // No new line was said, so the bubble is still the same entity; the changed layout alone must
  // bring fit_bubbles to size it again.
  const auto& doubled = *w.world().get<engine::TextLayoutInfo>(text_of(bubble));
  EXPECT_EQ(doubled.scale_factor, 2);
  EXPECT_EQ(size_of(bubble), (engine::Vec2{doubled.size.x / 2 + 12, doubled.size.y / 2 + 12}));
  // Allows a difference of 2, since the text is laid out anew at the other scale and need not come
  // out exactly the same.
  EXPECT_NEAR(size_of(bubble).x, long_line.x, 2);
  EXPECT_NEAR(size_of(bubble).y, long_line.y, 2);
}

TEST_F(Bubbles, ANewLineReplacesTheBubbleAndOnlyTheLastOfAFrameShows) {
  const Entity figure = monster(1), other = monster(2);
  w.frame();
  say(1, "first");
  // With frames of one second the first line is shown at 1 s and the second at 2 s, hence the
  // deadline of 6 for the latter instead of the 5 of the bubble it replaces.
  w.frame(1);
  const Entity first = bubbles_of(figure).at(0);
  say(1, "second");
  w.frame(1);
  EXPECT_FALSE(w.world().alive(first));
  ASSERT_EQ(bubbles_of(figure).size(), 1u);
  EXPECT_EQ(w.world().get<Bubble>(bubbles_of(figure)[0])->expires, 6.0f) << "a fresh 4 s";

  say(1, "one");
  // The line for monster 2 stands between those for monster 1, to show that a later line
  // suppresses only earlier ones of the same monster.
  say(2, "to the other");
  say(1, "two");
  say(1, "three");
  w.frame(1);
  const auto list = bubbles_of(figure);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(w.world().get<engine::Text2d>(text_of(list[0]))->text, "three");
  EXPECT_EQ(bubbles_of(other).size(), 1u);
  // Two bubbles with their texts: "second", "one" and "two" have left nothing behind.
  EXPECT_EQ(all_bubbles(), 4u);
}

TEST_F(Bubbles, ABubbleGoesAtFourSeconds) {
  const Entity figure = monster(1);
  w.frame();
  say(1, "brief");
  w.frame();
  // The steps add up to 3.5, 3.75 and 4.0, all exact in binary, so the last frame meets the
  // deadline exactly and tests that a bubble goes at that moment, not after it.
  w.frame(3.5);
  w.frame(0.25);
  EXPECT_EQ(bubbles_of(figure).size(), 1u) << "3.75 s";
  w.frame(0.25);
  EXPECT_TRUE(bubbles_of(figure).empty()) << "4.0 s";
  EXPECT_EQ(all_bubbles(), 0u) << "its text went with it";
}

}  // namespace
}  // namespace client::bubbles
