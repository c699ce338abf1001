#pragma once
// The tile position, map layer and step direction that maps, special tiles and messages share.

#include <cstdint>
#include <string_view>

#include "codec/codec.hpp"

namespace game_core::map {

struct TilePos {
  std::uint16_t x = 0;  // column
  std::uint16_t y = 0;  // row
  CODEC_FIELDS(x, y)
  bool operator==(const TilePos&) const = default;
};

// Bottom to top; Fringe is drawn above the characters.
enum class Layer : std::uint8_t { Ground, Object, Fringe };
CODEC_ENUM_SIZE(Layer, 3)

inline constexpr Layer kLayers[] = {Layer::Ground, Layer::Object, Layer::Fringe};

// "Ground", "Object", "Fringe".
std::string_view name(Layer layer);

}  // namespace game_core::map

namespace game_core::movement {

// Up is row - 1, Down row + 1, Left column - 1, Right column + 1.
enum class Direction : std::uint8_t { Up, Down, Left, Right };
CODEC_ENUM_SIZE(Direction, 4)

// "Up", "Down", "Left", "Right".
std::string_view name(Direction direction);

}  // namespace game_core::movement
