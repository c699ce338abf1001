// The palette's maths: band width, rows, row contents, texture cells and the scroll offset.

#include <gtest/gtest.h>

#include "editor_plugin/tools.hpp"

namespace editor_plugin::tools {
namespace {

// The tile size is a fixed filler: none of the functions tested here reads it.
protocol::TileSheet sheet(std::uint16_t columns, std::uint16_t rows, std::uint16_t bands) {
  protocol::TileSheet s;
  s.columns = columns;
  s.rows = rows;
  s.bands = bands;
  s.tile_size = 32;
  return s;
}

using Pictures = std::vector<std::uint16_t>;

// A case checks the sheet's row count and the contents of one row. The group is unsorted on
// purpose of the check: at width 3 it must split as 9 3 4, 8 1 0 and 7, in list order and not by
// number.
TEST(Palette, RowsOfAllPicturesAndOfAGroup) {
  const Pictures group{9, 3, 4, 8, 1, 0, 7};
  struct Case {
    const char* what;
    protocol::TileSheet sheet;
    const Pictures* group;
    std::uint64_t rows;
    std::uint64_t row;
    Pictures pictures;
  } cases[] = {
      {"10 columns in 2 bands: row 0 is the first band", sheet(10, 3, 2), nullptr, 6, 0, {0, 1, 2, 3, 4}},
      {"row `rows` is the second band of image row 0", sheet(10, 3, 2), nullptr, 6, 3, {5, 6, 7, 8, 9}},
      {"row 4: image row 1, second band", sheet(10, 3, 2), nullptr, 6, 4, {15, 16, 17, 18, 19}},
      {"11 columns in 2 bands leave the last column out", sheet(11, 2, 2), nullptr, 4, 3, {16, 17, 18, 19, 20}},
      {"0 columns and 0 rows: no rows", sheet(0, 0, 0), nullptr, 0, 0, {0}},
      {"0 rows: no rows", sheet(4, 0, 1), nullptr, 0, 0, {0, 1, 2, 3}},
      {"a group is w to a row", sheet(6, 2, 2), &group, 3, 1, {8, 1, 0}},
      {"with a short last row", sheet(6, 2, 2), &group, 3, 2, {7}},
      {"pictures past 65535 are left out", sheet(300, 300, 1), nullptr, 300, 218, {65400, 65401, 65402, 65403, 65404,
          65405, 65406, 65407, 65408, 65409, 65410, 65411, 65412, 65413, 65414, 65415, 65416, 65417, 65418, 65419,
          65420, 65421, 65422, 65423, 65424, 65425, 65426, 65427, 65428, 65429, 65430, 65431, 65432, 65433, 65434,
          65435, 65436, 65437, 65438, 65439, 65440, 65441, 65442, 65443, 65444, 65445, 65446, 65447, 65448, 65449,
          65450, 65451, 65452, 65453, 65454, 65455, 65456, 65457, 65458, 65459, 65460, 65461, 65462, 65463, 65464,
          65465, 65466, 65467, 65468, 65469, 65470, 65471, 65472, 65473, 65474, 65475, 65476, 65477, 65478, 65479,
          65480, 65481, 65482, 65483, 65484, 65485, 65486, 65487, 65488, 65489, 65490, 65491, 65492, 65493, 65494,
          65495, 65496, 65497, 65498, 65499, 65500, 65501, 65502, 65503, 65504, 65505, 65506, 65507, 65508, 65509,
          65510, 65511, 65512, 65513, 65514, 65515, 65516, 65517, 65518, 65519, 65520, 65521, 65522, 65523, 65524,
          65525, 65526, 65527, 65528, 65529, 65530, 65531, 65532, 65533, 65534, 65535}},
  };
  // The row asked for need not lie inside the count: the sheets without rows still yield pictures
  // for row 0, because palette_row raises its divisors to 1 and does not consult palette_rows. In
  // the 300 column case the row starts at 218 × 300 = 65400 and is cut after 136 pictures.
  for (const auto& c : cases) {
    EXPECT_EQ(palette_rows(c.sheet, c.group), c.rows) << c.what;
    EXPECT_EQ(palette_row(c.sheet, c.group, c.row), c.pictures) << c.what;
  }
  // rows × bands in 64 bits.
  EXPECT_EQ(palette_rows(sheet(65535, 65535, 65535), nullptr), 65535ull * 65535ull);
  // The last row is image row 65534 of band 65534 with a width of 1, so its first picture would be
  // 65534 × 65535 + 65534. That is far past 65535 and the row comes back empty, where narrower
  // arithmetic could wrap to a valid number.
  EXPECT_EQ(palette_row(sheet(65535, 65535, 65535), nullptr, 65535ull * 65535ull - 1), Pictures{});
}

// The expected fractions are exact in binary, so the rectangles can be compared with plain
// equality.
TEST(Palette, CellRectanglesDivideByAtLeastOne) {
  EXPECT_EQ(cell_rect(sheet(4, 2, 1), 5), (CellRect{0.25f, 0.5f, 0.5f, 1.0f}));
  EXPECT_EQ(cell_rect(sheet(0, 0, 0), 0), (CellRect{0, 0, 1, 1}));
  // A group's picture beyond the sheet still has a rectangle (past the texture's end).
  EXPECT_EQ(cell_rect(sheet(4, 2, 1), 9), (CellRect{0.25f, 1.0f, 0.5f, 1.5f}));
}

// The row found by palette_row_of is fed to palette_scroll, as the grid does. Picture 17 on 10
// columns in 2 bands sits in column 7, thus band 1, and 1 × 3 + 1 is row 4.
TEST(Palette, TheScrollRowAndOffsetInBothModes) {
  const Pictures group{9, 3, 4, 8, 1, 0, 7};
  struct Case {
    const char* what;
    protocol::TileSheet sheet;
    const Pictures* group;
    std::uint16_t picture;
    std::optional<std::uint64_t> row;
    float height;
    double offset;
  } cases[] = {
      {"all: image row 1, second band", sheet(10, 3, 2), nullptr, 17, 4, 180, 45},
      {"all: a near row scrolls to 0", sheet(10, 3, 2), nullptr, 2, 0, 180, 0},
      {"group: index 6 of w 3 is row 2", sheet(6, 2, 2), &group, 7, 2, 100, 25},
      {"group without it: no row", sheet(6, 2, 2), &group, 5, std::nullopt, 100, 0},
      {"a tall area keeps 0", sheet(10, 3, 2), nullptr, 15, 4, 600, 0},
  };
  for (const auto& c : cases) {
    const auto row = palette_row_of(c.sheet, c.group, c.picture);
    EXPECT_EQ(row, c.row) << c.what;
    // A picture missing from the group has no row to scroll to, so that case's offset is not
    // compared.
    if (row) {
      EXPECT_DOUBLE_EQ(palette_scroll(*row, c.height), c.offset) << c.what;
    }
  }
  // max(0, row × 30 − (h − 30) / 2)
  EXPECT_DOUBLE_EQ(palette_scroll(1000, 330), 29850);
}

}  // namespace
}  // namespace editor_plugin::tools
