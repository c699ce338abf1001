// The world view on screen under a virtual display: the real cameras and the generated sheets,
// read back by pixels; and server texts of any length drawn without a fault.
#include <gtest/gtest.h>
#include <unistd.h>

#include "client/shell/log_capture_testing.hpp"
#include "client/world/bubbles.hpp"
#include "client/world/combat.hpp"
#include "client/world/ground.hpp"
#include "client/world/spell_animations.hpp"
#include "client/world/world_testing.hpp"
#include "engine/gl.hpp"  // only to ask for GL's error flag
#include "engine/window_plugin.hpp"

namespace client {
namespace {

namespace fs = std::filesystem;
using engine::Entity;
using game_core::movement::Direction;
using world_testing::WorldView;

struct Rgb {
  int r, g, b;
  bool near(Rgb o, int tolerance = 3) const {
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
  }
};
constexpr Rgb kClear{0, 0, 128};

// A view of 40 × 30 tiles with my figure's camera at the top left: tile (x, y) is centred on
// window pixel (32x + 16, 32y + 16).
struct Screen : ::testing::Test {
  testing::LogCapture log;
  WorldView w{{.window = true, .sheets = true, .cameras = true}};
  std::optional<engine::Image> shot;

  void SetUp() override {
    ASSERT_FALSE(engine::window_failure(w.world())) << *engine::window_failure(w.world());
    w.world().resource_mut<engine::ClearColor>().color = engine::Color::srgb(0, 0, 0.5f);
    w.show(40, 30);
    w.frame();
  }
  Entity player(game_core::PlayerId id, std::uint16_t x, std::uint16_t y, std::uint16_t look) {
    protocol::PlayerInfo info;
    info.id = id;
    info.name = "Ann";
    info.look = look;
    info.pos = {x, y};
    info.facing = Direction::Down;
    const Entity e = w.with_commands([&](engine::Commands& c) { return characters::spawn(c, w.sheets(), info); });
    w.session().players[id] = e;
    return e;
  }
  Entity monster(protocol::MonsterId id, std::uint16_t x, std::uint16_t y, std::uint16_t look, bool large) {
    protocol::MonsterInfo info;
    info.id = id;
    info.name = "Wolf";
    info.look = look;
    info.large = large;
    info.pos = {x, y};
    info.facing = Direction::Down;
    const Entity e = w.with_commands([&](engine::Commands& c) { return characters::spawn_monster(c, w.sheets(), info); });
    w.session().monsters[id] = e;
    return e;
  }
  void capture() {
    const fs::path file = fs::temp_directory_path() / ("world_view_shot_" + std::to_string(::getpid()) + ".png");
    w.world().resource_mut<engine::Screenshots>().save(file);
    w.frame();
    std::string error;
    shot = engine::decode_image_file(file, error);
    fs::remove(file);
    ASSERT_TRUE(shot) << error;
  }
  Rgb at(int x, int y) const {
    const std::uint8_t* p = &shot->rgba[(std::size_t(y) * std::size_t(shot->width) + std::size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }
  // The 4 × 4 block of a sheet cell's centre, around window pixel (x, y).
  bool block(int x, int y, std::uint32_t cell, int sheet_key) const {
    for (int dy = -2; dy < 2; ++dy)
      for (int dx = -2; dx < 2; ++dx)
        if (!at(x + dx, y + dy).near({int(cell % 256), int(cell / 256), sheet_key})) return false;
    return true;
  }
  // How many pixels of the rectangle [x0, x1) × [y0, y1) are near a colour.
  int count(int x0, int y0, int x1, int y1, Rgb colour, int tolerance = 24) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += at(x, y).near(colour, tolerance);
    return n;
  }
  // Rows of the bubble standing on window row `bottom` at column x: the rows above it, up to the
  // first in the clear colour.
  int bubble_height(int x, int bottom) const {
    int rows = 0;
    while (bottom - rows > 0 && !at(x, bottom - rows).near(kClear, 8)) ++rows;
    return rows;
  }
};

TEST_F(Screen, FiguresLabelsBarsMarkerItemsAnimationsAndBubbles) {
  const Entity me = player(1, 2, 2, 5);
  w.world().insert(me, characters::Me{});
  w.character(me).health = {50, 200};
  monster(2, 6, 3, 4, true);
  monster(3, 10, 2, 7, false);
  w.session().target = protocol::Who::monster(3);
  const Entity walker = player(4, 4, 5, 8);
  protocol::GroundItemInfo item;
  item.pos = {4, 5};
  item.item.picture = 300;
  w.with_commands([&](engine::Commands& c) { ground::spawn(c, w.sheets(), item); });
  const Entity caster = player(5, 8, 5, 9);
  w.with_commands([&](engine::Commands& c) { spell_animations::play(c, w.sheets(), caster, 20, false, {272, -176}); });
  monster(6, 3, 10, 1, false);
  monster(7, 9, 10, 1, false);
  w.session().bubbles = {{6, "Hi"}, {7, "A line long enough to wrap at least once inside its bubble"}};
  w.frame();
  w.frame();  // the bubbles fitted to their laid-out text
  capture();

  EXPECT_TRUE(at(500, 370).near(kClear)) << "the view's empty part in the clear colour";
  // My figure: look 5 facing down, cell 63, its name white outlined in black just above.
  EXPECT_TRUE(block(80, 80, 5 * 12 + 3, 64)) << "my figure";
  EXPECT_GT(count(66, 50, 95, 64, {255, 255, 255}, 48), 6) << "the name in white";
  EXPECT_GT(count(66, 50, 95, 64, {0, 0, 0}, 8), 10) << "its black outline";
  // My health bar at 50 of 200, 18 below my figure's centre: red over its left quarter.
  EXPECT_TRUE(at(67, 98).near({217, 51, 51}, 6)) << "the fill";
  EXPECT_TRUE(at(71, 98).near({217, 51, 51}, 6)) << "the fill";
  EXPECT_FALSE(at(75, 98).near({217, 51, 51}, 40)) << "past a quarter";
  EXPECT_TRUE(at(90, 98).near({0, 0, 38}, 6)) << "the bar's dark rest over the clear colour";
  // The large monster stands 16 px higher than its tile centre (208, 112); its label at 49.
  EXPECT_TRUE(block(208, 96, 4 * 12 + 3, 128)) << "the large monster";
  EXPECT_GT(count(190, 50, 226, 63, {255, 153, 140}, 12), 10) << "its label, ending 49 above its tile centre";
  // The gold marker around the target's tile (320 to 352, 64 to 96): both outlines.
  EXPECT_TRUE(at(320, 80).near({255, 217, 51}, 4));
  EXPECT_TRUE(at(321, 80).near({255, 217, 51}, 4));
  EXPECT_TRUE(at(336, 64).near({255, 217, 51}, 4));
  EXPECT_TRUE(at(351, 80).near({255, 217, 51}, 4));
  EXPECT_FALSE(at(322, 80).near({255, 217, 51}, 4));
  // The item under a figure is hidden by it; the animation plays over its figure.
  EXPECT_TRUE(block(144, 176, 8 * 12 + 3, 64)) << "the figure over the item";
  EXPECT_TRUE(block(272, 176, 20 * 12, 160)) << "the spell animation over its figure";
  // Bubbles stand 33 above their monsters' centres (window row 336): the wrapped one is taller.
  const int short_bubble = bubble_height(112, 302), long_bubble = bubble_height(304, 302);
  EXPECT_GT(short_bubble, 12);
  EXPECT_GT(long_bubble, short_bubble + 8);
  EXPECT_GT(count(100, 303 - short_bubble, 124, 303, {238, 233, 219}, 12), 40) << "the bubble's colour";

  // The figure steps off the item; the animation has ended.
  w.character(walker).step_to(5, 5, false);
  w.character(walker).progress = 1;
  w.frame(0.7);
  capture();
  EXPECT_TRUE(block(144, 176, 300, 96)) << "the item, seen";
  EXPECT_TRUE(block(176, 176, 8 * 12 + 3, 64)) << "the figure on its new tile";
  EXPECT_TRUE(block(272, 176, 9 * 12 + 3, 64)) << "the figure after its animation";
}

TEST_F(Screen, ServerTextsOfAnyLengthLayOutAndDraw) {
  std::string huge;
  const char* pieces[] = {"abc ", "DEF ", "ghi-", "ÄÖü ", "… ", "\xff\xfe "};  // and bytes that are no UTF-8
  while (huge.size() < 100000) huge += pieces[huge.size() % 6];
  huge.resize(100000);
  protocol::PlayerInfo info;
  info.id = 2;
  info.name = huge;
  info.guild = protocol::GuildBadge{huge, game_core::guild::GuildRank::Leader};
  info.pos = {3, 3};
  const Entity e = w.with_commands([&](engine::Commands& c) { return characters::spawn(c, w.sheets(), info); });
  w.session().players[2] = e;
  w.world().insert(e, characters::Statuses{{{huge, game_core::spell::StatusColour::Red}}});
  w.with_commands([&](engine::Commands& c) { combat::spawn_cast_text(c, huge, {100, -100}); });
  const Entity m = monster(3, 5, 5, 0, false);
  (void)m;
  w.session().bubbles = {{3, huge}};
  w.frame();
  w.frame();
  capture();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  for (const auto& line : log.lines()) EXPECT_EQ(line.find("error"), std::string::npos) << line;
}

}  // namespace
}  // namespace client
