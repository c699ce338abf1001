#pragma once
// The five sprite sheets with their atlas grids, loaded once at start-up. The world view draws
// figures, ground items and spell animations from them; the GUI draws item icons and figure
// pictures. The session only passes the resource through.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/assets.hpp"
#include "engine/commands.hpp"
#include "engine/sprite.hpp"
#include "engine/system.hpp"

namespace client::sheets {

// A sheet picture and its grid in the engine's store of atlas layouts.
struct Sheet {
  engine::ImageHandle image;
  engine::AtlasLayoutHandle layout;
};

struct Sheets {
  Sheet sprites;         // players and monsters that are not large
  Sheet items;           // ground items and item icons
  Sheet monsters_large;  // large monsters
  Sheet spells;          // spell animations
  Sheet spells_large;    // large spell animations
};

// Where a sheet lies in the asset folder and how its grid is cut.
struct SheetFormat {
  std::string_view path;
  float cell = 0;  // square cells, pixels
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
};

// The five sheets in the order of the fields of Sheets.
inline constexpr std::array<SheetFormat, 5> kFormats{{
    {"zub/sprites.png", 32, 36, 208},
    {"zub/items.png", 32, 7, 87},
    {"zub/monsters-large.png", 64, 12, 22},
    {"zub/spells.png", 32, 12, 65},
    {"zub/spells-large.png", 96, 12, 18},
}};

// Start-up: loads each sheet (a missing picture is the loader's one warning), adds its grid to
// the layout store and inserts Sheets.
void setup(engine::Commands& commands, engine::ResMut<engine::Assets> assets,
           engine::ResMut<engine::AtlasLayouts> layouts);

}  // namespace client::sheets
