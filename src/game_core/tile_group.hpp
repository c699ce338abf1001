#pragma once
// A palette tile group: a named set of tile-sheet cells that the map editor offers together.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "codec/codec.hpp"

namespace game_core::tile_group {

// A named set of sheet cells for the map editor's palette; TileSheet::group_tiles turns it
// into pictures.
struct TileGroup {
  std::string name;
  // Inclusive (first, last) ranges of palette row numbers, each row one band width of cells.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
  std::vector<std::uint16_t> tiles;   // single pictures added after the ranges
  std::vector<std::uint16_t> except;  // pictures left out of the group
  CODEC_FIELDS(name, ranges, tiles, except)
  bool operator==(const TileGroup&) const = default;
};

}  // namespace game_core::tile_group
