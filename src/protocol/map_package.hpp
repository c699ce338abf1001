#pragma once
// A map as it travels and is cached: the map record and the picture sheet it is drawn from.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "codec/codec.hpp"
#include "game_core/map.hpp"
#include "game_core/tile_group.hpp"

namespace protocol {

struct TileSheet {
  std::string path;            // the sheet image inside the installation's asset folder
  std::uint16_t tile_size = 0; // side of one square cell, in pixels
  std::uint16_t columns = 0;   // cells per image row
  std::uint16_t rows = 0;      // cell rows of the image
  std::uint16_t bands = 0;     // vertical strips the palette cuts the image into
  CODEC_FIELDS(path, tile_size, columns, rows, bands)
  bool operator==(const TileSheet&) const = default;

  // max(1, columns / max(1, bands)): the cells of one palette row.
  std::uint16_t band_width() const;

  // The group's pictures in palette order with this sheet's geometry.
  std::vector<std::uint16_t> group_tiles(const game_core::tile_group::TileGroup& group) const;
};

struct MapPackage {
  game_core::map::Map map;
  TileSheet sheet;
  CODEC_FIELDS(map, sheet)
  bool operator==(const MapPackage&) const = default;

  // The content hash of the encoded package, which the server announces and the cache matches.
  std::uint64_t revision() const;
};

// The pictures of a palette group: for each inclusive range of palette rows in order, the
// `band_width` cells of each row (row i is image row i % rows of strip i / rows, rows counted
// as 1 when 0), cells of 65536 or more left out; then the single pictures; every picture in
// `except` left out and every picture kept only at its first occurrence.
std::vector<std::uint16_t> palette_pictures(
    std::span<const std::pair<std::uint32_t, std::uint32_t>> ranges,
    std::span<const std::uint16_t> singles, std::span<const std::uint16_t> except,
    std::uint32_t band_width, std::uint16_t columns, std::uint16_t rows);

}  // namespace protocol
