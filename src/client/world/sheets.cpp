/*
 * Loads the pictures and grids listed in kFormats and publishes them as one resource; an entry's
 * position in that table alone decides which field of Sheets it fills.
 */
#include "client/world/sheets.hpp"

namespace client::sheets {

void setup(engine::Commands& commands, engine::ResMut<engine::Assets> assets,
           engine::ResMut<engine::AtlasLayouts> layouts) {
  std::array<Sheet, kFormats.size()> loaded;
  for (std::size_t i = 0; i < kFormats.size(); ++i) {
    const SheetFormat& f = kFormats[i];
    loaded[i].image = assets->load_image(f.path);
    loaded[i].layout = layouts->add(engine::AtlasLayout::grid({f.cell, f.cell}, f.columns, f.rows));
  }
  commands.insert_resource(Sheets{loaded[0], loaded[1], loaded[2], loaded[3], loaded[4]});
}

}  // namespace client::sheets
