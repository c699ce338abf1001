// The item windows in a real window (under Xvfb), with an item sheet whose cells each carry their
// own colour: pictures, counts, key labels, cooldown shades, the dragged icon and "How many?".

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "client/session/session.hpp"
#include "client/shell/keys.hpp"
#include "client/ui/items_testing.hpp"
#include "client/world/sheets.hpp"
#include "engine/window_plugin.hpp"

namespace client::ui {
namespace {

using namespace std::chrono_literals;
using engine::gui::Shown;
using testing::item;
using testing::Screen;
using testing::slots;
using Picture = Screen::Picture;

// Cell (column, row) of the test sheet.
std::array<int, 3> cell_colour(int column, int row) { return {40 + column * 30, 20 + row * 2, 200}; }

// Compares each channel by itself, leaving room for blending and rounding. Neighbouring columns of
// the test sheet differ by 30 in red, well beyond the default of 6.
bool near(std::array<int, 3> c, std::array<int, 3> want, int by = 6) {
  return std::abs(c[0] - want[0]) <= by && std::abs(c[1] - want[1]) <= by && std::abs(c[2] - want[2]) <= by;
}

// Counts the pixels of a rectangle that come near a colour. The rectangle is cut to the picture,
// its corners are truncated to whole pixels, and the right and bottom edges are left out.
int count(const Picture& pic, ImVec2 min, ImVec2 max, std::array<int, 3> want, int by = 6) {
  int n = 0;
  for (int y = std::max(0, int(min.y)); y < std::min(pic.height, int(max.y)); ++y)
    for (int x = std::max(0, int(min.x)); x < std::min(pic.width, int(max.x)); ++x) n += near(pic.at(x, y), want, by);
  return n;
}

// Runs each test in a real window of 1280 by 800 with an inventory of two items. Without a DISPLAY
// the tests are skipped, but a window that fails to open although there is one counts as a
// failure.
class ItemsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    testing::Options options;
    options.width = 1280;
    options.height = 800;
    options.window = true;
    screen = std::make_unique<Screen>(options);
    if (auto failure = engine::window_failure(screen->world())) GTEST_FAIL() << *failure;
    // 7 by 87 cells of 32 pixels make 224 by 2784 pixels, with four bytes to a pixel.
    engine::Image sheet{7 * 32, 87 * 32, {}};
    sheet.rgba.resize(std::size_t(sheet.width) * std::size_t(sheet.height) * 4);
    for (int y = 0; y < sheet.height; ++y)
      for (int x = 0; x < sheet.width; ++x) {
        // Whole-number division turns a pixel into its cell: x = 100 lies in column 3. The last
        // cell, column 6 and row 86, has the colour {220, 192, 200}, so every channel fits a byte.
        const auto c = cell_colour(x / 32, y / 32);
        std::uint8_t* p = &sheet.rgba[(std::size_t(y) * std::size_t(sheet.width) + std::size_t(x)) * 4];
        p[0] = std::uint8_t(c[0]), p[1] = std::uint8_t(c[1]), p[2] = std::uint8_t(c[2]), p[3] = 255;
      }
    auto& assets = screen->world().resource<engine::Assets>();
    screen->world().resource<sheets::Sheets>().items.image = assets.add_image(std::move(sheet));
    screen->play();
    session::Inventory inv;
    // Cells are numbered row by row, 7 to a row, so 10 is column 3, row 1 and 3 is column 3, row
    // 0.
    inv.items = {item("Arrow", 10, 12), item("Stone", 3)};
    screen->session().inventory = inv;
  }
  std::unique_ptr<Screen> screen;
};

TEST_F(ItemsWindow, PicturesCountsKeyLabelsAndCooldowns) {
  auto& s = screen->session();
  s.inventory_open = true;
  s.hotbar = {protocol::HotbarView{"Fire", 3, 7}};
  // 7.5 s of 10 s remain, so the shade covers the lower three quarters of the slot.
  s.cooldowns[7] = {s.now() + 7500ms, 10s};
  auto& bindings = screen->world().resource<keys::KeyBindings>();
  bindings.keys[keys::Action::Hotbar(0).position()] = *keys::key_named("m");
  screen->frame(3);
  // The two slots are copied by value, so frames drawn later cannot change the places measured
  // here.
  const Shown slot = *slots(*screen, "inventory")[0];
  const Shown hot = *slots(*screen, "hotbar")[0];
  const Picture pic = screen->capture();
  ASSERT_EQ(pic.width, 1280);

  // Ten points in from the corner is past the slot's padding and away from the count at the bottom
  // right.
  EXPECT_TRUE(near(pic.at(int(slot.min.x) + 10, int(slot.min.y) + 10), cell_colour(3, 1)))
      << "cell 10 is column 3, row 1";
  // The edges of the digits are blended with the picture, so a handful of nearly white pixels is
  // enough.
  EXPECT_GT(count(pic, {slot.max.x - 18, slot.max.y - 14}, slot.max, {255, 255, 255}, 10), 5) << "12 in white";

  const float h = hot.max.y - hot.min.y;
  int ink = 0;  // light grey, antialiased over the picture
  for (int y = int(hot.min.y); y < int(hot.min.y) + 14; ++y)
    for (int x = int(hot.min.x); x < int(hot.min.x) + 12; ++x) {
      const auto c = pic.at(x, y);
      // The picture under the label has a green of only 20, so a green above 110 with red close to
      // it can only come from the grey letter.
      ink += c[1] > 110 && std::abs(c[0] - c[1]) < 40;
    }
  EXPECT_GT(ink, 2) << "the key label";
  // The picture (cell 3: column 3, row 0) shows above the shade; below it is darkened.
  const int x = int(hot.max.x) - 8;
  // The shade begins at a quarter of the height, so 0.2 lies just above it and 0.6 well inside it.
  EXPECT_TRUE(near(pic.at(x, int(hot.min.y + h * 0.2f)), cell_colour(3, 0), 8));
  const auto dark = pic.at(x, int(hot.min.y + h * 0.6f));
  // The picture's blue is 200, so a value below 100 means the shade took away more than half of
  // it.
  EXPECT_LT(dark[2], 100) << "shaded";
  EXPECT_GT(count(pic, {hot.min.x, hot.max.y - 2}, hot.max, {255, 170, 40}, 20), 10) << "the outline";
}

TEST_F(ItemsWindow, TheDraggedIconIsCentredOnThePointer) {
  screen->session().inventory_open = true;
  screen->frame(3);
  const Shown slot = *slots(*screen, "inventory")[0];
  auto& events = screen->world().resource<engine::InputEvents>();
  // Sends the press by itself, because a click would release the button at once and no drag could
  // start.
  events.cursor_moved({slot.centre().x, slot.centre().y});
  events.button(engine::MouseButton::Left, true);
  screen->frame();
  // A short first move, far enough for ImGui to treat the held button as a drag, comes before the
  // jump to the final place.
  screen->move({slot.centre().x + 12, slot.centre().y + 12});
  screen->move({900, 700});
  const Picture pic = screen->capture();
  // Centred on (900, 700), a 32 by 32 icon covers 884 to 916 across and 684 to 716 down. The
  // second and third points lie just inside opposite corners, and (880, 680) lies just outside.
  for (ImVec2 at : {ImVec2{900, 700}, ImVec2{885, 685}, ImVec2{914, 714}})
    EXPECT_TRUE(near(pic.at(int(at.x), int(at.y)), cell_colour(3, 1))) << at.x << ", " << at.y;
  EXPECT_FALSE(near(pic.at(880, 680), cell_colour(3, 1))) << "32 by 32";
  events.button(engine::MouseButton::Left, false);
  screen->frame();
}

TEST_F(ItemsWindow, HowManyLiesAboveAnOverlappingWindow) {
  auto& s = screen->session();
  s.inventory_open = true;
  screen->frame(3);
  // Sets the prompt in the session directly, so the test does not depend on the menu or a drag to
  // open it.
  s.amount_prompt = ui::AmountPrompt{"12", AmountVerb::Drop, 0, 12, false, "Arrow", 10};
  screen->frame(3);
  const Shown prompt = *screen->shown().window("how-many");
  // The inventory's first slot right under the middle of the prompt, then brought to the front.
  testing::place(*screen, "inventory", {prompt.centre().x - 20, prompt.centre().y - 40});
  screen->click(slots(*screen, "inventory")[1]->centre());
  screen->frame(2);
  const Shown slot = *slots(*screen, "inventory")[0];
  // Slot and prompt must overlap in height; otherwise the pixel check below would pass without
  // showing anything.
  ASSERT_LT(slot.min.y, prompt.max.y);
  ASSERT_GT(slot.max.y, prompt.min.y);
  const Picture pic = screen->capture();
  // The larger of the two left edges and of the two top edges gives the top left corner of the
  // overlap. With the slot at (600, 380) and the prompt at (560, 350), the sample is taken at
  // (604, 384).
  const ImVec2 under{std::max(slot.min.x, prompt.min.x) + 4, std::max(slot.min.y, prompt.min.y) + 4};
  EXPECT_FALSE(near(pic.at(int(under.x), int(under.y)), cell_colour(3, 1))) << "the prompt covers the slot";
}

}  // namespace
}  // namespace client::ui
