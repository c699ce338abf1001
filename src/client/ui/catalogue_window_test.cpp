// The catalogue editors in a real window (under Xvfb): sizes, the list column and separator,
// the menu button's glyph, and the item picture preview's cell.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "client/ui/catalogue_testing.hpp"
#include "engine/assets.hpp"
#include "engine/gui.hpp"
#include "engine/window_plugin.hpp"

namespace client::ui::testing {
namespace {

using engine::gui::Shown;
using Picture = Screen::Picture;
namespace ie = editor_plugin::item_editor;
namespace me = editor_plugin::monster_editor;
namespace se = editor_plugin::shop_editor;

// Counts the pixels for which `test` holds. The rectangle excludes its right and bottom edges and
// is clipped to the picture, so one that lies outside or is empty gives 0.
template <class Test>
int count(const Picture& pic, ImVec2 min, ImVec2 max, Test test) {
  int n = 0;
  for (int y = std::max(0, int(min.y)); y < std::min(pic.height, int(max.y)); ++y)
    for (int x = std::max(0, int(min.x)); x < std::min(pic.width, int(max.x)); ++x) n += test(pic.at(x, y));
  return n;
}

// Holds the editors by pointer because they can be built only after SetUp has found a display and
// chosen a real window.
class CatalogueWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    Options options;
    options.role = protocol::Role::Admin;
    options.window = true;
    editors_ = std::make_unique<Editors>(options);
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests never
    // work with a window that failed to open.
    if (auto failure = engine::window_failure(editors_->world())) FAIL() << *failure;
  }
  std::unique_ptr<Editors> editors_;
};

TEST_F(CatalogueWindow, SizesListWidthSeparatorAndGlyph) {
  Editors& e = *editors_;
  struct Case {
    const char* window;
    float width, height, list;
  };
  const Case cases[] = {{kItems, 560, 540, 180}, {kMonsters, 580, 560, 180}, {kShops, 600, 480, 170}};
  ie::ItemCatalogue items;
  items.may_edit = true;
  e.open(items);
  e.open(me::MonsterCatalogue{});
  e.open(se::ShopCatalogue{});
  for (const Case& c : cases) {
    // Leaves just the window under test open, so that no other editor covers the pixels captured
    // below.
    e.items().open = c.window == std::string(kItems);
    e.monsters().open = c.window == std::string(kMonsters);
    e.shops().open = c.window == std::string(kShops);
    e.screen.frame(2);
    const Shown* w = e.shown().window(c.window);
    ASSERT_TRUE(w) << c.window;
    EXPECT_EQ(w->max.x - w->min.x, c.width) << c.window;
    EXPECT_EQ(w->max.y - w->min.y, c.height) << c.window;
    const Shown* sep = e.shown().find(Shown::Kind::Rect, "", c.window);
    ASSERT_TRUE(sep) << c.window;
    const Shown* filter = e.field("filter", c.window);
    ASSERT_TRUE(filter);
    EXPECT_NEAR(filter->max.x - filter->min.x, c.list, 1) << "the filter fills the list column";
    // The separator may start at the filter's right edge or up to 10 pixels beyond it.
    EXPECT_GE(sep->min.x, filter->max.x) << c.window;
    EXPECT_LE(sep->min.x, filter->max.x + 10) << c.window;
    const Picture pic = e.screen.capture();
    const int x = int(sep->min.x);
    // Compares three pixels: one on the line near its bottom, one 3 pixels to the right that must
    // differ, and one on the line near its top that must match the first. A missing line fails the
    // first comparison, and one that stops short fails the second.
    const auto ref = pic.at(x, int(sep->max.y) - 20);
    const auto beside = pic.at(x + 3, int(sep->max.y) - 20);
    EXPECT_NE(ref, beside) << "a separator line at " << x << " in " << c.window;
    EXPECT_EQ(pic.at(x, int(sep->min.y) + 40), ref) << "all the way down";
  }
  e.items().open = true;
  e.monsters().open = false;
  e.shops().open = false;
  e.screen.frame(2);
  const Shown* menu = e.button("New item ▾", kItems);
  ASSERT_TRUE(menu);
  const Picture pic = e.screen.capture();
  // Ink means light pixels, with all three channels above 150.
  const auto ink = [](auto c) { return c[0] > 150 && c[1] > 150 && c[2] > 150; };
  const float h = menu->max.y - menu->min.y;
  // Looks at a strip from 16 to 2 pixels before the button's right edge, where the label's last
  // character stands. The strip needs ink somewhere, but none in its top 30 percent: on a button
  // 20 pixels high, the top 6 rows.
  const ImVec2 glyph_min{menu->max.x - 16, menu->min.y};
  EXPECT_GT(count(pic, glyph_min, {menu->max.x - 2, menu->max.y}, ink), 5) << "the triangle has ink";
  EXPECT_EQ(count(pic, glyph_min, {menu->max.x - 2, menu->min.y + h * 0.3f}, ink), 0)
      << "the fallback \"?\" would reach the top of the line";
}

TEST_F(CatalogueWindow, TheItemPreviewShowsItsCellOfTheSheet) {
  Editors& e = *editors_;
  // A sheet of 7 × 2 cells of 32 pixels, each cell its own colour.
  engine::Image sheet;
  sheet.width = 7 * 32;
  sheet.height = 2 * 32;
  sheet.rgba.resize(std::size_t(sheet.width * sheet.height * 4));
  // Red rises by 15 from one cell to the next, far more than the tolerance of 3 used below, so a
  // neighbouring cell can't pass for the right one. Cell 9 gives 155, 122, 118.
  auto colour = [](int cell) { return std::array<int, 3>{20 + cell * 15, 230 - cell * 12, (cell * 70) % 256}; };
  for (int y = 0; y < sheet.height; ++y)
    for (int x = 0; x < sheet.width; ++x) {
      // Cells are numbered row by row: the pixel at x = 70, y = 40 is in row 1, column 2, so its
      // cell is 1 * 7 + 2 = 9.
      const auto c = colour((y / 32) * 7 + x / 32);
      std::uint8_t* p = &sheet.rgba[std::size_t((y * sheet.width + x) * 4)];
      p[0] = std::uint8_t(c[0]), p[1] = std::uint8_t(c[1]), p[2] = std::uint8_t(c[2]), p[3] = 255;
    }
  e.screen.frame();
  // The image is added to the assets first because the GUI texture is made from the handle that
  // this returns. ItemIcons then carries that texture with its 7 columns and 2 rows.
  const auto handle = e.world().resource<engine::Assets>().add_image(std::move(sheet));
  const ImTextureID texture = e.world().resource<engine::gui::GuiImages>().add(handle);
  e.world().insert_resource(ie::ItemIcons{texture, 7, 2});
  ie::ItemCatalogue items;
  items.items[numbered<game_core::ids::ItemId>(1)] = {item_named("Gem"), 1};
  e.open(items);
  // The form is dereferenced below without a check, so an item has to be chosen first.
  ASSERT_TRUE(e.row("Gem", kItems));
  // Covers the first cell, one in the second row and the last. The number is written straight into
  // the form, so frames must follow before the preview is looked up.
  for (std::uint16_t picture : {0, 9, 13}) {
    e.items().form->edited.picture = picture;
    e.screen.frame(2);
    const Shown* preview = e.shown().find(Shown::Kind::Rect, "picture preview", kItems);
    ASSERT_TRUE(preview) << picture;
    EXPECT_EQ(preview->max.x - preview->min.x, 32);
    const Picture pic = e.screen.capture();
    const auto at = pic.at(int(preview->centre().x), int(preview->centre().y));
    const auto want = colour(picture);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(at[k], want[k], 3) << "picture " << picture;
  }
  // The cells run from 0 to 13, so 14 is the first number past the sheet and must draw no preview.
  e.items().form->edited.picture = 14;
  e.screen.frame();
  EXPECT_FALSE(e.shown().find(Shown::Kind::Rect, "picture preview", kItems)) << "beyond the sheet";
}

}  // namespace
}  // namespace client::ui::testing
