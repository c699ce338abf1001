// The map editor panel in a real window (under Xvfb): its place, the palette's pictures, and
// every text and control inside the window whatever the brush.

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <string>

#include "client/session/session.hpp"
#include "client/ui/ui_testing.hpp"
#include "editor_plugin/item_editor.hpp"
#include "editor_plugin/monster_editor.hpp"
#include "editor_plugin/settings.hpp"
#include "editor_plugin/shop_editor.hpp"
#include "editor_plugin/tools.hpp"
#include "engine/window_plugin.hpp"
#include "game_core/attribute.hpp"

namespace editor_plugin::tools {
namespace {

using client::ui::testing::Options;
using client::ui::testing::Screen;
using engine::gui::Shown;
using Picture = Screen::Picture;

// Compares channel by channel, so every channel must lie within `by` of the wanted one: {250, 5,
// 0} passes for {255, 0, 0} with the default 12, {240, 0, 0} does not. The channels are ints, so a
// difference can go below zero before `abs`.
bool near(std::array<int, 3> c, std::array<int, 3> want, int by = 12) {
  return std::abs(c[0] - want[0]) <= by && std::abs(c[1] - want[1]) <= by && std::abs(c[2] - want[2]) <= by;
}

// Cells of 16 pixels, 4 × 2, each its own colour.
constexpr std::array<int, 3> kCells[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 255},
                                         {0, 255, 255}, {255, 128, 0}, {128, 0, 255}, {0, 128, 64}};

// Builds a 64 × 32 RGBA sheet whose cell n is filled with kCells[n], counted along the rows. A
// sampled pixel therefore tells which cell was drawn.
engine::Image sheet_image() {
  // Every byte starts at 255 and the loop writes only red, green and blue, so alpha stays opaque.
  engine::Image image{64, 32, std::vector<std::uint8_t>(64 * 32 * 4, 255)};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      // Integer division finds the cell: pixel (20, 17) gives row 1 and column 1, so 1 * 4 + 1 =
      // 5, the orange one.
      const auto& c = kCells[(y / 16) * 4 + x / 16];
      // Four bytes a pixel: (20, 17) is pixel 17 * 64 + 20 = 1108 and starts at byte 4432.
      std::uint8_t* p = &image.rgba[std::size_t(y * 64 + x) * 4];
      for (int k = 0; k < 3; ++k) p[k] = std::uint8_t(c[std::size_t(k)]);
    }
  return image;
}

// Compares the recorded rectangles with the captured pixels. A machine without a display skips the
// test instead of failing it.
TEST(PanelWindow, AnchoredAtTheRightTopWithThePalettesPicturesAndTheSelectedOutline) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
  Screen screen{Options{.role = protocol::Role::Developer, .window = true}};
  // The failure text is dereferenced only when the assertion fails, which is just when the
  // optional holds one.
  ASSERT_FALSE(engine::window_failure(screen.world())) << *engine::window_failure(screen.world());
  screen.play();
  auto& shown = screen.harness.shown();
  shown.sheet = screen.world().resource<engine::Assets>().add_image(sheet_image());
  // The grid must match the 4 × 2 cells of sheet_image, or the palette's numbers would no longer
  // line up with kCells.
  shown.tile_sheet->columns = 4;
  shown.tile_sheet->rows = 2;
  shown.tile_sheet->bands = 1;
  auto& editor = screen.harness.editor();
  editor.open = true;
  editor.selected_tile = 5;
  screen.frame(2);
  const Picture pic = screen.capture();
  // The samples below use recorded positions directly as pixel positions, so a picture of another
  // size would make them meaningless.
  ASSERT_EQ(pic.width, 1108);

  const Shown* window = screen.shown().window("map_editor");
  ASSERT_TRUE(window);
  // With a picture 1108 wide this leaves a margin of 8 pixels, columns 1100 to 1107.
  EXPECT_FLOAT_EQ(window->max.x, 1100);
  EXPECT_FLOAT_EQ(window->min.y, 8);
  // Right of the panel and above it the screen's black shows; its own edge is drawn.
  const int mid_y = 300, mid_x = 900;
  // Columns 1101 and 1107 lie in the right margin, and 1099 is the last column of the panel. Rows
  // 7 and 8 test the top edge in the same way.
  EXPECT_TRUE(near(pic.at(1101, mid_y), {0, 0, 0}, 4));
  EXPECT_TRUE(near(pic.at(1107, mid_y), {0, 0, 0}, 4));
  EXPECT_FALSE(near(pic.at(1099, mid_y), {0, 0, 0}, 4));
  EXPECT_TRUE(near(pic.at(mid_x, 7), {0, 0, 0}, 4));
  EXPECT_FALSE(near(pic.at(mid_x, 8), {0, 0, 0}, 4));

  // Sampling at the centre keeps clear of the cell borders and of the outline around tile 5.
  for (int p = 0; p < 8; ++p) {
    const Shown* cell = screen.shown().button("Tile " + std::to_string(p), "map_editor");
    ASSERT_TRUE(cell) << p;
    const ImVec2 c = cell->centre();
    EXPECT_TRUE(near(pic.at(int(c.x), int(c.y)), kCells[p])) << "palette cell " << p;
  }
  // The yellow outline around the selected picture, on the rectangle grown by 1 point.
  const Shown* selected = screen.shown().button("Tile 5", "map_editor");
  const ImVec2 c = selected->centre();
  bool yellow_left = false, yellow_top = false;
  // Four neighbouring pixels are tried on each side because the drawn line need not land on one
  // exact pixel. One yellow hit is enough, and the tolerance of 30 allows for a blended edge.
  for (int d = -3; d <= 0; ++d) {
    yellow_left |= near(pic.at(int(selected->min.x) + d, int(c.y)), {255, 255, 0}, 30);
    yellow_top |= near(pic.at(int(c.x), int(selected->min.y) + d), {255, 255, 0}, 30);
  }
  EXPECT_TRUE(yellow_left);
  EXPECT_TRUE(yellow_top);
  // Three pixels inside, cell 5 is {255, 128, 0}. Its green is 127 away from yellow, far outside
  // the tolerance.
  EXPECT_FALSE(near(pic.at(int(selected->min.x) + 3, int(c.y)), {255, 255, 0}, 30)) << "the picture itself";
  // The selected-picture row shows cell 5 too.
  bool cell_five = false;
  // Several rectangles may be recorded as "selected", so the width picks the row's one: 42 is a
  // picture of 40 with the outline 1 point out on both sides. Without a match `cell_five` stays
  // false and the test fails.
  for (const Shown* r : screen.shown().all(Shown::Kind::Rect, "map_editor"))
    if (r->text == "selected" && r->max.x - r->min.x == 42)
      cell_five = near(pic.at(int(r->centre().x), int(r->centre().y)), kCells[5]);
  EXPECT_TRUE(cell_five);
}

// Every item the panel recorded, each brush with its pickers and each special tile described,
// lies between the content area's left and right edges (and below its top; the panel scrolls).
// Names and numbers are long, as real ones may be.
TEST(PanelWindow, EveryTextAndControlLiesInsideTheWindow) {
  using game_core::attribute::AttributeKind;
  using client::session::testing::id_of;
  struct Case {
    const char* what;
    bool window;
    float scale;
  };
  const Case cases[] = {{"a window under Xvfb", true, 1}, {"scale factor 2", false, 2}};
  for (const Case& c : cases) {
    // Moves on instead of skipping the test, so the case without a window still runs where there
    // is no display.
    if (c.window && !std::getenv("DISPLAY")) continue;
    Screen screen{Options{.role = protocol::Role::Developer, .window = c.window}};
    ASSERT_FALSE(engine::window_failure(screen.world())) << *engine::window_failure(screen.world());
    screen.play();
    auto& world = screen.world();
    // Set only without a window; a real window keeps the scale factor it came with.
    if (!c.window) world.resource<engine::PrimaryWindow>().scale_factor = c.scale;
    const auto target = id_of<game_core::ids::MapId>(0xa7);
    const auto arrows = id_of<game_core::ids::ItemId>(3);
    const auto shop = id_of<game_core::ids::ShopId>(4);
    const auto goblin = id_of<game_core::ids::NpcId>(5);
    // Long names for the ids chosen below, so that the pickers have wide text to fit.
    world.insert_resource(MapChoices{{{target, "Northern watchtower, lower cellars"}}});
    world.insert_resource(ItemChoices{{{arrows, "Bundle of feathered arrows", true}}});
    world.insert_resource(ShopChoices{{{shop, "Blacksmith of the lower town"}}});
    world.insert_resource(NpcChoices{{{goblin, "Cave goblin chieftain of the deep halls"}}});
    world.insert_resource(settings::SettingsChoices{});
    world.insert_resource(item_editor::ItemCatalogue{});
    world.insert_resource(monster_editor::MonsterCatalogue{});
    world.insert_resource(shop_editor::ShopCatalogue{});
    auto& map = *screen.harness.shown().map;
    map.label = "The long winding road to the northern watchtower";
    // One slot without a tile and one placed at (3, 3), so both forms are in the panel's input.
    map.monster_slots = {{goblin, std::nullopt, std::nullopt}, {goblin, TilePos{3, 3}, std::nullopt}};
    auto& editor = screen.harness.editor();
    editor.open = true;
    editor.warp_map = target;
    // 65535 and 4294967295 are the largest 16-bit and 32-bit values, and so have the most digits
    // their fields can show.
    editor.warp_arrival = {65535, 65535};
    editor.heal_amount = editor.trap_damage = 4294967295u;
    editor.item = arrows;
    editor.item_count = 4294967295u;
    editor.shop = shop;
    editor.monster_kind = goblin;
    editor.plate_door = {65535, 65535};
    editor.selected_tile = 65535;
    editor.sign_text = "Beware of the wolves that roam these hills after nightfall";
    // Gives the draft an edit. The assertion after the frames makes sure that the notice about
    // unsent edits is among the items measured.
    world.write_message(EditorEdit{EditorEdit::Map{game_core::map_edit::MapEdit::SetTile{Layer::Ground, {1, 1}, 2, false}}});
    screen.frame(2);
    ASSERT_TRUE(screen.shown().has_text("Only you see these until you send them. Leaving the map throws them away.",
                                        "map_editor"));

    // Measures the items of the latest frame, so a frame must be drawn after each change and
    // before the call. A failed ASSERT in here leaves only the lambda, and the test goes on.
    const auto inside = [&](const std::string& what) {
      ASSERT_TRUE(world.resource<engine::gui::GuiContexts>().primary());
      // ImGui takes the id from "###" onward, so the title shown before it does not matter.
      const ImGuiWindow* w = ImGui::FindWindowByName("###map_editor");
      ASSERT_TRUE(w) << what;
      const ImRect area = w->ContentRegionRect;
      std::size_t items = 0;
      for (const Shown& s : screen.shown().items) {
        // The record covers other windows too, and the panel's own entry spans its frame, which is
        // wider than the content area.
        if (s.window != "map_editor" || s.kind == Shown::Kind::Window) continue;
        if (s.kind == Shown::Kind::Rect && s.text == "selected") continue;  // an outline 1 point out of its picture
        ++items;
        // Half a point is allowed on both sides for rounding.
        EXPECT_GE(s.min.x, area.Min.x - 0.5f) << c.what << ", " << what << ": " << s.text;
        EXPECT_LE(s.max.x, area.Max.x + 0.5f) << c.what << ", " << what << ": " << s.text;
        EXPECT_GE(s.min.y, w->InnerRect.Min.y) << c.what << ", " << what << ": " << s.text;
      }
      // Without a minimum count, a panel that drew nothing would pass the loop.
      EXPECT_GT(items, 20u) << what;
    };
    for (std::size_t b = 0; b < kBrushes; ++b) {
      editor.brush = Brush(b);
      screen.frame(2);  // the scrollbar follows the content a frame later
      inside(std::string(label(editor.brush)));
    }
    const std::string warp_text = "(3, 3): warp to " + target.to_string() + " (65535, 65535)";
    // Largest numbers and long text again. The warp must stay first, because kinds[0] is used once
    // more after the loop.
    const AttributeKind kinds[] = {
        AttributeKind::Warp{target, {65535, 65535}},
        AttributeKind::Heal{game_core::effect::Vital::MP, 4294967295u},
        AttributeKind::Trap{4294967295u},
        AttributeKind::Item{arrows, 4294967295u},
        AttributeKind::Shop{shop},
        AttributeKind::Bank{},
        AttributeKind::LockedDoor{arrows},
        AttributeKind::Plate{{65535, 65535}},
        AttributeKind::Door{65535},
        AttributeKind::Sign{"Beware of the wolves that roam these hills after nightfall"},
    };
    // The hovered tile is the one given the attributes below, so the panel describes each of them
    // in turn.
    editor.brush = Brush::Paint;
    editor.hovered = TilePos{3, 3};
    for (const AttributeKind& kind : kinds) {
      map.attributes = {{{3, 3}, kind}};
      screen.frame();
      inside(describe_tile(editor.hovered, map, nullptr, nullptr));
    }
    // The loop ended with the sign, so the warp is put back before its text is looked up.
    map.attributes = {{{3, 3}, kinds[0]}};
    screen.frame();
    EXPECT_TRUE(screen.shown().has_text(warp_text, "map_editor")) << "the whole id, wrapped as one text";
    // A long refusal is one more text that has to wrap inside the panel.
    screen.harness.draft().refusal = "The server refused the batch: the warp's arrival tile lies outside its map.";
    screen.frame();
    inside("a refusal");
  }
}

}  // namespace
}  // namespace editor_plugin::tools
