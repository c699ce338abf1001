#pragma once
// Painting: the edits that give one tile, a flood-filled region or a rectangle a picture, on a
// layer's own pictures or (second = true) on its second pictures. Nothing here changes the map.

#include <cstdint>
#include <optional>
#include <vector>

#include "game_core/map.hpp"
#include "game_core/map_edit.hpp"

namespace editor_plugin::painting {

using game_core::map::Layer;
using Value = std::optional<std::uint16_t>;  // absent: empty

// The tile's picture, or its second picture in second mode; none outside the map.
Value shown_value(const game_core::map::Map& map, Layer layer, bool second, std::uint16_t x,
                  std::uint16_t y);

// The edit giving the tile the value, keeping its wall flag; none outside the map or when the
// tile holds the value already.
std::optional<game_core::map_edit::MapEdit> tile_change(const game_core::map::Map& map, Layer layer,
                                                        bool second, std::uint16_t x, std::uint16_t y,
                                                        Value value);

// The 4-neighbour flood fill from (x, y) over the tiles of its value, in the order visited.
std::vector<game_core::map_edit::MapEdit> fill(const game_core::map::Map& map, Layer layer,
                                               bool second, std::uint16_t x, std::uint16_t y,
                                               Value value);

// Every tile of the rectangle with these corners (in any order), row by row, clipped to the map.
std::vector<game_core::map_edit::MapEdit> rectangle(const game_core::map::Map& map, Layer layer,
                                                    bool second, std::uint16_t x1, std::uint16_t y1,
                                                    std::uint16_t x2, std::uint16_t y2, Value value);

}  // namespace editor_plugin::painting
