/*
 * Turns a brush stroke into a list of MapEdit values by comparing the map with the wanted value.
 * shown_value reads whichever picture the mode works on, tile_change makes an edit for one tile
 * that differs, and fill and rectangle pass the tiles they reach through tile_change. The map
 * stays const for the whole run, so the comparisons see the state before the edits.
 */
#include "editor_plugin/painting.hpp"

#include <algorithm>
#include <utility>

namespace editor_plugin::painting {

using game_core::map_edit::MapEdit;

Value shown_value(const game_core::map::Map& map, Layer layer, bool second, std::uint16_t x,
                  std::uint16_t y) {
  if (second) return map.second_frame(layer, x, y);
  return map.tile(layer, x, y);
}

std::optional<MapEdit> tile_change(const game_core::map::Map& map, Layer layer, bool second,
                                   std::uint16_t x, std::uint16_t y, Value value) {
  if (!map.contains(x, y)) return std::nullopt;
  if (shown_value(map, layer, second, x, y) == value) return std::nullopt;
  if (second) return MapEdit::SetSecondFrame{layer, {x, y}, value};
  // SetTile carries a wall flag besides the picture, so the current flag is read and handed back.
  return MapEdit::SetTile{layer, {x, y}, value, map.wall(x, y)};
}

std::vector<MapEdit> fill(const game_core::map::Map& map, Layer layer, bool second, std::uint16_t x,
                          std::uint16_t y, Value value) {
  std::vector<MapEdit> out;
  if (!map.contains(x, y)) return out;
  const Value target = shown_value(map, layer, second, x, y);
  // tile_change would drop these tiles one by one anyway; leaving here spares the walk.
  if (target == value) return out;

  const std::size_t width = map.width;
  std::vector<bool> visited(map.cell_count());
  std::vector<std::pair<std::uint16_t, std::uint16_t>> stack;
  // Tiles are marked when pushed, not when popped, so none is on the stack twice or edited twice.
  visited[std::size_t(y) * width + x] = true;
  stack.emplace_back(x, y);
  // The 32-bit coordinates let 65535 + 1 fail the bounds check instead of wrapping to column 0.
  auto visit = [&](std::uint32_t nx, std::uint32_t ny) {
    if (nx >= map.width || ny >= map.height) return;
    const std::size_t i = std::size_t(ny) * width + nx;
    if (visited[i]) return;
    const auto px = std::uint16_t(nx);
    const auto py = std::uint16_t(ny);
    if (shown_value(map, layer, second, px, py) != target) return;
    visited[i] = true;
    stack.emplace_back(px, py);
  };
  while (!stack.empty()) {
    const auto [cx, cy] = stack.back();
    stack.pop_back();
    if (auto edit = tile_change(map, layer, second, cx, cy, value)) out.push_back(std::move(*edit));
    // The stack follows the last push first, so the walk tries up, then left, down and right.
    visit(std::uint32_t(cx) + 1, cy);
    visit(cx, std::uint32_t(cy) + 1);
    if (cx > 0) visit(cx - 1u, cy);
    if (cy > 0) visit(cx, cy - 1u);
  }
  return out;
}

std::vector<MapEdit> rectangle(const game_core::map::Map& map, Layer layer, bool second,
                               std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                               Value value) {
  std::vector<MapEdit> out;
  const std::uint32_t left = std::min(x1, x2);
  // Only the far edge is clipped. A rectangle wholly to the right, such as x 5 to 9 on a width of
  // 4, gets left 5 and right 3, and the loop does not run.
  const std::uint32_t right = std::min<std::uint32_t>(std::max(x1, x2), map.width == 0 ? 0 : map.width - 1u);
  const std::uint32_t top = std::min(y1, y2);
  const std::uint32_t bottom = std::min<std::uint32_t>(std::max(y1, y2), map.height == 0 ? 0 : map.height - 1u);
  if (map.width == 0 || map.height == 0) return out;
  for (std::uint32_t y = top; y <= bottom; ++y)
    for (std::uint32_t x = left; x <= right; ++x)
      if (auto edit = tile_change(map, layer, second, std::uint16_t(x), std::uint16_t(y), value))
        out.push_back(std::move(*edit));
  return out;
}

}  // namespace editor_plugin::painting
