// Building figures with their labels, status texts and bars, the name colours, and the label
// upkeep when a badge, the killer flag or the statuses change.
#include <gtest/gtest.h>

#include "client/world/characters.hpp"
#include "client/world/combat.hpp"
#include "client/world/world_testing.hpp"

namespace client::characters {
namespace {

using engine::Color;
using engine::Entity;
using game_core::guild::GuildRank;
using game_core::movement::Direction;
using game_core::spell::Status;
using game_core::spell::StatusColour;
using protocol::Role;
using world_testing::WorldView;

constexpr Color kMonster = Color::srgb(1.0f, 0.6f, 0.55f);
// The outline of developer and admin names, which are dark blue and black.
constexpr Color kGrey = Color::srgb(0.8f, 0.8f, 0.8f);
constexpr Color kRed = Color::srgb(1, 0, 0);

// The look, the facing and the tile give the numbers expected below: cell 5 × 12 + 2 × 3 = 66, and
// tile centre (112, -80).
protocol::PlayerInfo ann(Role role = Role::Player, bool killer = false, std::optional<protocol::GuildBadge> guild = {}) {
  protocol::PlayerInfo p;
  p.id = 7;
  p.name = "Ann";
  p.look = 5;
  p.pos = {3, 2};
  p.facing = Direction::Left;
  p.role = role;
  p.killer = killer;
  p.guild = std::move(guild);
  return p;
}

// Fields that are not parameters stay at their defaults, and whole structs are compared, so a
// change to another field fails as well.
engine::Text2d text(std::string t, float size, Color colour, engine::Anchor anchor,
                    engine::Justify justify = engine::Justify::Left) {
  engine::Text2d out;
  out.text = std::move(t);
  out.font_size = size;
  out.color = colour;
  out.anchor = anchor;
  out.justify = justify;
  return out;
}

std::vector<Entity> children(WorldView& w, Entity e) {
  auto list = w.world().children(e);
  return {list.begin(), list.end()};
}

// The eight outline offsets in spawning order, at twice a unit (the label is scaled by 0.5).
const engine::Vec3 kOutlineAt[8] = {{-2, -2, -0.01f}, {0, -2, -0.01f}, {2, -2, -0.01f}, {-2, 0, -0.01f},
                                    {2, 0, -0.01f},   {-2, 2, -0.01f}, {0, 2, -0.01f},  {2, 2, -0.01f}};

// The label under a figure: its own text, eight outline copies, then the name span.
void expect_label(WorldView& w, Entity label, const engine::Text2d& own, const std::string& full, Color outline,
                  const engine::TextSpan& name, const std::string& what) {
  // The label's own text holds the guild prefix alone, or nothing; the name follows in a span, so
  // the two can differ in colour.
  EXPECT_EQ(*w.world().get<engine::Text2d>(label), own) << what;
  const auto parts = children(w, label);
  // Fatal, because parts[8] is read below; it leaves only this helper, and the calling test goes
  // on.
  ASSERT_EQ(parts.size(), 9u) << what;
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_TRUE(w.world().has<NameOutline>(parts[i])) << what << " outline " << i;
    // Each copy carries the whole line in one colour, with the label's anchor, so its offset alone
    // decides where it shows around the name. At -0.01 it lies behind the text.
    EXPECT_EQ(*w.world().get<engine::Text2d>(parts[i]), text(full, 22, outline, engine::Anchor::bottom_center()))
        << what << " outline " << i;
    EXPECT_EQ(*w.world().get<engine::Transform>(parts[i]), (engine::Transform{kOutlineAt[i], engine::Vec3::splat(1)}))
        << what << " outline " << i;
  }
  EXPECT_TRUE(w.world().has<NameSpan>(parts[8])) << what;
  // A span and no text of its own, so that it continues the label's line instead of being placed
  // by itself.
  EXPECT_FALSE(w.world().has<engine::Text2d>(parts[8])) << what;
  EXPECT_EQ(*w.world().get<engine::TextSpan>(parts[8]), name) << what;
}

TEST(Spawning, APlayersFigureWithEveryChildInOrder) {
  WorldView w({.sheets = true});
  w.frame();
  Character prepared;
  prepared.x = 3;
  prepared.y = 2;
  // Half-way between (80, -60) and the tile's centre (112, -80) is (96, -70), the place expected
  // of the figure. This start is no tile centre, so a spawner that put the figure on a tile would
  // fail.
  prepared.from = {80, -60};
  prepared.to = tile_centre(3, 2);
  prepared.progress = 0.5f;
  prepared.health = {40, 90};
  prepared.look = 99;  // replaced by the info's
  const Entity e = w.with_commands([&](engine::Commands& c) {
    return spawn_as(c, w.sheets(), ann(Role::Player, false, protocol::GuildBadge{"ABC", GuildRank::Officer}), prepared);
  });

  // The figure: look × 12 + facing × 3 of the figure sheet, where the step has got to, depth 2.
  const engine::Sprite* sprite = w.world().get<engine::Sprite>(e);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(*sprite, engine::Sprite::from_atlas(w.sheets().sprites.image, w.sheets().sprites.layout, 5 * 12 + 2 * 3));
  EXPECT_EQ(*w.world().get<engine::Transform>(e), engine::Transform::from_xyz(96, -70, 2.0f));
  const Character& c = *w.world().get<Character>(e);
  // Look and facing come from the info; health and progress come from the prepared character.
  EXPECT_EQ(c.look, 5);
  EXPECT_EQ(c.facing, Direction::Left);
  EXPECT_EQ(c.health, (protocol::Health{40, 90}));
  EXPECT_EQ(c.progress, 0.5f);
  EXPECT_EQ(w.world().get<Rank>(e)->role, Role::Player);
  EXPECT_FALSE(w.world().get<Killer>(e)->killer);
  EXPECT_EQ(w.world().get<PlayerName>(e)->name, "Ann");
  EXPECT_EQ(w.world().get<GuildTag>(e)->badge, (protocol::GuildBadge{"ABC", GuildRank::Officer}));
  EXPECT_FALSE(w.world().has<Large>(e));

  const auto kids = children(w, e);
  // Label, status, health bar and its fill, cast bar and its fill. The indexes below, and those in
  // Upkeep, rest on this order.
  ASSERT_EQ(kids.size(), 6u);
  const Entity label = kids[0], status = kids[1];
  // Relative to the figure: 17 units up and just in front of it. The half scale shows size 22 as
  // 11.
  EXPECT_EQ(*w.world().get<engine::Transform>(label),
            engine::Transform::from_xyz(0, 17, 0.1f).with_scale(engine::Vec3::splat(0.5f)));
  expect_label(w, label, text("<ABC> ", 22, rank_colour(GuildRank::Officer), engine::Anchor::bottom_center()),
               "<ABC> Ann", engine::black, engine::TextSpan{"Ann", 22, engine::white}, "label");

  EXPECT_TRUE(w.world().has<StatusLabel>(status));
  // The status entity holds no text itself; it is an empty parent until statuses arrive, so it can
  // be visible from the start.
  EXPECT_FALSE(w.world().has<engine::Text2d>(status));
  EXPECT_EQ(*w.world().get<engine::Transform>(status),
            engine::Transform::from_xyz(0, 0, 0.2f).with_scale(engine::Vec3::splat(0.5f)));
  EXPECT_EQ(*w.world().get<engine::Visibility>(status), engine::Visibility::Inherited);
  EXPECT_TRUE(children(w, status).empty());

  struct Bar {
    const char* what;
    bool health, fill;
    Color colour;
    engine::Transform at;
  };
  const Color shade = engine::black.with_alpha(0.7f);
  // The bars are 30 wide and centred, so their left edge is at -15, where the fills start. Depth
  // 0.11 puts a fill over its backing at 0.1. The health fill begins at full width, the cast fill
  // at 0.
  const Bar bars[] = {
      {"health bar", true, false, shade, engine::Transform::from_xyz(0, -18, 0.1f)},
      {"health fill", true, true, Color::srgb(0.85f, 0.2f, 0.2f), engine::Transform::from_xyz(-15, -18, 0.11f)},
      {"cast bar", false, false, shade, engine::Transform::from_xyz(0, -21, 0.1f)},
      {"cast fill, empty", false, true, Color::srgb(0.25f, 0.5f, 1.0f),
       engine::Transform::from_xyz(-15, -21, 0.11f).with_scale({0, 1, 1})},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const Bar& b = bars[i];
    const Entity part = kids[2 + i];
    EXPECT_EQ(w.world().has<combat::HealthBar>(part), b.health) << b.what;
    EXPECT_EQ(w.world().has<combat::HealthFill>(part), b.health && b.fill) << b.what;
    EXPECT_EQ(w.world().has<combat::CastBar>(part), !b.health) << b.what;
    EXPECT_EQ(w.world().has<combat::CastFill>(part), !b.health && b.fill) << b.what;
    engine::Sprite expected = engine::Sprite::sized(b.colour, {30, 2});
    // Held at its left edge, so a change of the horizontal scale moves only the right end: a
    // quarter of 30 covers -15 to -7.5.
    if (b.fill) expected.anchor = engine::Anchor::center_left();
    EXPECT_EQ(*w.world().get<engine::Sprite>(part), expected) << b.what;
    EXPECT_EQ(*w.world().get<engine::Transform>(part), b.at) << b.what;
    // Hidden until the bar systems decide otherwise, so that a figure shows no bar before its
    // first update.
    EXPECT_EQ(*w.world().get<engine::Visibility>(part), engine::Visibility::Hidden) << b.what;
  }
}

TEST(Spawning, PlayersTakeLookAndFacingFromTheInfoAndStandOnTheirTile) {
  WorldView w({.sheets = true});
  w.frame();
  protocol::PlayerInfo info = ann();
  info.look = 65535;  // cell 786 426: computed in 32 bits, past the sheet
  info.facing = Direction::Right;
  const Entity e = w.with_commands([&](engine::Commands& c) { return spawn(c, w.sheets(), info); });
  const Character& c = *w.world().get<Character>(e);
  EXPECT_EQ(c.look, 65535);
  EXPECT_EQ(c.facing, Direction::Right);
  // From and to are the same tile and progress is 1: the figure stands.
  EXPECT_EQ(c.from, tile_centre(3, 2));
  EXPECT_EQ(c.to, tile_centre(3, 2));
  EXPECT_EQ(c.progress, 1.0f);
  EXPECT_EQ(c.speed, 4.0f);
  EXPECT_EQ(c.health, (protocol::Health{0, 0}));
  // 65535 × 12 + 3 × 3 = 786 429; kept in 16 bits it would wrap to 65 533.
  EXPECT_EQ(w.world().get<engine::Sprite>(e)->atlas->index, 65535u * 12 + 9);
  // No badge: the label's own text is empty, in the name colour; the outlines show the name.
  const Entity label = children(w, e)[0];
  expect_label(w, label, text("", 22, engine::white, engine::Anchor::bottom_center()), "Ann", engine::black,
               engine::TextSpan{"Ann", 22, engine::white}, "no badge");
}

TEST(Spawning, MonstersLargeAndSmall) {
  WorldView w({.sheets = true});
  w.frame();
  struct Case {
    const char* what;
    bool large;
    std::optional<protocol::Health> health;
  };
  const Case cases[] = {{"large, with health", true, protocol::Health{30, 50}}, {"small, health unknown", false, {}}};
  for (const Case& k : cases) {
    protocol::MonsterInfo info;
    info.id = 4;
    info.name = "Wolf";
    info.look = 3;
    info.large = k.large;
    info.pos = {6, 1};
    info.facing = Direction::Up;
    info.health = k.health;
    const Entity e = w.with_commands([&](engine::Commands& c) { return spawn_monster(c, w.sheets(), info); });
    const sheets::Sheet& sheet = k.large ? w.sheets().monsters_large : w.sheets().sprites;
    // Both sheets number their cells alike: 3 × 12 for the look, and 0 for facing Up.
    engine::Sprite expected = engine::Sprite::from_atlas(sheet.image, sheet.layout, 3 * 12 + 0);
    if (k.large) expected.anchor = {0, -0.25f};
    EXPECT_EQ(*w.world().get<engine::Sprite>(e), expected) << k.what;
    EXPECT_EQ(w.world().has<Large>(e), k.large) << k.what;
    const Character& c = *w.world().get<Character>(e);
    EXPECT_EQ(c.to, tile_centre(6, 1)) << k.what;
    EXPECT_EQ(c.progress, 1.0f) << k.what;
    EXPECT_EQ(c.speed, 4.0f) << k.what;
    // Unknown health becomes 0/0, for which no bar is shown.
    EXPECT_EQ(c.health, k.health.value_or(protocol::Health{})) << k.what;
    EXPECT_FALSE(w.world().has<Rank>(e) || w.world().has<Killer>(e) || w.world().has<PlayerName>(e) ||
                 w.world().has<GuildTag>(e))
        << k.what;
    const Entity label = children(w, e)[0];
    // A large figure's label sits 32 units higher, one tile: 17 + 32 = 49.
    EXPECT_EQ(*w.world().get<engine::Transform>(label),
              engine::Transform::from_xyz(0, k.large ? 49.0f : 17.0f, 0.1f).with_scale(engine::Vec3::splat(0.5f)))
        << k.what;
    expect_label(w, label, text("", 22, kMonster, engine::Anchor::bottom_center()), "Wolf", engine::black,
                 engine::TextSpan{"Wolf", 22, kMonster}, k.what);
  }
}

TEST(Labels, TextAndColourTables) {
  // The rank does not appear in the text; rank_colour carries it.
  EXPECT_EQ(label_text("Ann", protocol::GuildBadge{"ABC", GuildRank::Member}), "<ABC> Ann");
  EXPECT_EQ(label_text("Ann", std::nullopt), "Ann");

  struct Case {
    Role role;
    bool killer;
    NameColours colours;
  };
  // The killer flag outranks the role: the five killer rows are red, and the outline is black even
  // for a developer or an admin, whose outline is grey otherwise.
  const Case names[] = {
      {Role::Player, false, {engine::white, engine::black}},
      {Role::Moderator, false, {Color::srgb(0.5f, 0.5f, 0.5f), engine::black}},
      {Role::Mapper, false, {Color::srgb(0, 0.5f, 0.5f), engine::black}},
      {Role::Developer, false, {Color::srgb(0, 0, 0.55f), kGrey}},
      {Role::Admin, false, {engine::black, kGrey}},
      {Role::Player, true, {kRed, engine::black}},
      {Role::Moderator, true, {kRed, engine::black}},
      {Role::Mapper, true, {kRed, engine::black}},
      {Role::Developer, true, {kRed, engine::black}},
      {Role::Admin, true, {kRed, engine::black}},
  };
  for (const Case& c : names)
    EXPECT_EQ(player_colours(c.role, c.killer), c.colours) << c.role.name() << (c.killer ? ", killer" : "");
  EXPECT_EQ(monster_colours(), (NameColours{kMonster, engine::black}));

  const std::pair<GuildRank, Color> ranks[] = {{GuildRank::Member, Color::srgb(0.55f, 0.8f, 1.0f)},
                                               {GuildRank::Officer, Color::srgb(0.15f, 0.25f, 0.75f)},
                                               {GuildRank::General, Color::srgb(0.1f, 0.5f, 0.1f)},
                                               {GuildRank::Leader, Color::srgb(0.65f, 0.08f, 0.08f)}};
  for (const auto& [rank, colour] : ranks) EXPECT_EQ(rank_colour(rank), colour) << int(rank);
  const std::pair<StatusColour, Color> statuses[] = {
      {StatusColour::Orange, Color::srgb(1.0f, 0.55f, 0.15f)}, {StatusColour::Red, Color::srgb(1.0f, 0.22f, 0.15f)},
      {StatusColour::Green, Color::srgb(0.35f, 0.95f, 0.3f)},  {StatusColour::Cyan, Color::srgb(0.2f, 0.9f, 0.9f)},
      {StatusColour::Blue, Color::srgb(0.4f, 0.6f, 1.0f)},     {StatusColour::Purple, Color::srgb(0.8f, 0.45f, 1.0f)},
      {StatusColour::Yellow, Color::srgb(1.0f, 0.92f, 0.2f)}};
  for (const auto& [status, colour] : statuses) EXPECT_EQ(status_colour(status), colour) << int(status);
}

// A figure spawned, then changed frame by frame through the components the session inserts.
struct Upkeep : ::testing::Test {
  // Declared before the figure, whose initialiser already spawns into it; members are initialised
  // in the order of declaration.
  WorldView w;
  // A developer, because the killer flag then changes both colours: the name from dark blue to red
  // and the outline from grey to black. A plain player's outline is black either way.
  Entity figure = w.with_commands([&](engine::Commands& c) { return spawn(c, w.sheets(), ann(Role::Developer)); });
  // Found by place among the children on each call: 0 is the label, 1 the status entity.
  Entity label() { return children(w, figure)[0]; }
  Entity span() { return children(w, label())[8]; }
  Entity status() { return children(w, figure)[1]; }

  // The change ticks of every text and span under the figure.
  std::vector<engine::Tick> ticks() {
    std::vector<engine::Tick> out;
    // A walk with its own stack, since status spans lie three levels down: status entity, text,
    // span. While the tree stays as it is the order repeats, so two lists can be compared.
    std::vector<Entity> stack{figure};
    while (!stack.empty()) {
      const Entity e = stack.back();
      stack.pop_back();
      if (auto t = w.world().ticks<engine::Text2d>(e)) out.push_back(t->changed);
      if (auto t = w.world().ticks<engine::TextSpan>(e)) out.push_back(t->changed);
      for (Entity c : w.world().children(e)) stack.push_back(c);
    }
    return out;
  }
};

TEST_F(Upkeep, ABadgeLaterAndRemoved) {
  w.frame();
  w.world().insert(figure, GuildTag{protocol::GuildBadge{"ABC", GuildRank::Leader}});
  w.frame();
  // The badge leaves the name span alone, so one expected value serves both checks.
  const engine::TextSpan name{"Ann", 22, Color::srgb(0, 0, 0.55f)};
  expect_label(w, label(), text("<ABC> ", 22, rank_colour(GuildRank::Leader), engine::Anchor::bottom_center()),
               "<ABC> Ann", kGrey, name, "badge given");
  w.world().insert(figure, GuildTag{std::nullopt});
  w.frame();
  // A figure spawned without a badge has the name's colour on the empty prefix instead; with no
  // characters to draw, the two look alike.
  expect_label(w, label(), text("", 22, rank_colour(GuildRank::Leader), engine::Anchor::bottom_center()), "Ann",
               kGrey, name, "badge removed: the empty prefix keeps its colour");
}

TEST_F(Upkeep, TheKillerFlagSwitchesTheNameAndOutlineColoursNotThePrefix) {
  // The badge is there so that the label has a prefix, whose rank colour has to outlast both
  // switches.
  w.world().insert(figure, GuildTag{protocol::GuildBadge{"ABC", GuildRank::Member}});
  w.frame();
  const engine::Text2d prefix = text("<ABC> ", 22, rank_colour(GuildRank::Member), engine::Anchor::bottom_center());
  w.world().insert(figure, Killer{true});
  w.frame();
  expect_label(w, label(), prefix, "<ABC> Ann", engine::black, engine::TextSpan{"Ann", 22, kRed}, "killer");
  w.world().insert(figure, Killer{false});
  w.frame();
  expect_label(w, label(), prefix, "<ABC> Ann", kGrey, engine::TextSpan{"Ann", 22, Color::srgb(0, 0, 0.55f)},
               "killer no more: the developer's colours");
}

TEST_F(Upkeep, StatusTextsFollowTheList) {
  w.frame();
  w.world().insert(figure, Statuses{{{"A", StatusColour::Red}, {"B", StatusColour::Cyan}, {"C", StatusColour::Yellow}}});
  w.frame();
  auto texts = children(w, status());
  ASSERT_EQ(texts.size(), 9u);
  for (std::size_t i = 0; i < 8; ++i) {
    // An outline has one colour, so a single string with line breaks will do.
    EXPECT_EQ(*w.world().get<engine::Text2d>(texts[i]),
              text("A\nB\nC", 16, engine::black, engine::Anchor::center(), engine::Justify::Center))
        << i;
    EXPECT_EQ(*w.world().get<engine::Transform>(texts[i]), (engine::Transform{kOutlineAt[i], engine::Vec3::splat(1)}))
        << i;
  }
  const engine::Text2d& main = *w.world().get<engine::Text2d>(texts[8]);
  // The text is empty because each line needs its own colour; the words are in the spans.
  EXPECT_EQ(main.text, "");
  EXPECT_EQ(main.font_size, 16);
  EXPECT_EQ(main.justify, engine::Justify::Center);
  EXPECT_EQ(main.anchor, engine::Anchor::center());
  EXPECT_EQ(*w.world().get<engine::Transform>(texts[8]), engine::Transform{});
  const auto spans = children(w, texts[8]);
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(*w.world().get<engine::TextSpan>(spans[0]), (engine::TextSpan{"A", 16, status_colour(StatusColour::Red)}));
  // The break opens the second and third line rather than closing the line before, so there is no
  // empty line at the end, which would shift the centred text.
  EXPECT_EQ(*w.world().get<engine::TextSpan>(spans[1]), (engine::TextSpan{"\nB", 16, status_colour(StatusColour::Cyan)}));
  EXPECT_EQ(*w.world().get<engine::TextSpan>(spans[2]),
            (engine::TextSpan{"\nC", 16, status_colour(StatusColour::Yellow)}));

  // At this point the statuses account for 12 entities: eight outlines, the text and three spans.
  const std::size_t before = w.world().entity_count();
  w.world().insert(figure, Statuses{{{"D", StatusColour::Green}}});
  w.frame();
  texts = children(w, status());
  ASSERT_EQ(texts.size(), 9u);
  EXPECT_EQ(w.world().get<engine::Text2d>(texts[0])->text, "D");
  EXPECT_EQ(w.world().entity_count(), before - 2) << "the old texts went: two spans fewer";

  w.world().insert(figure, Statuses{});
  w.frame();
  EXPECT_TRUE(children(w, status()).empty());
  // All 12 are gone; the status entity itself stays as the parent for later texts.
  EXPECT_EQ(w.world().entity_count(), before - 12);
}

TEST_F(Upkeep, AFrameWithoutChangesWritesNothing) {
  w.world().insert(figure, Statuses{{{"A", StatusColour::Red}}});
  // The first frame builds the status texts; the ticks are taken after a second one, so whatever
  // the insertion set off is over before the measured frame.
  w.frame();
  w.frame();
  const auto first = ticks();
  const std::size_t count = w.world().entity_count();
  w.frame();
  // A rebuild with the same words would keep the entity count but not the ticks.
  EXPECT_EQ(ticks(), first);
  EXPECT_EQ(w.world().entity_count(), count);
}

}  // namespace
}  // namespace client::characters
