/*
 * Implements lookups, edits and resizing of a map. Tile pictures and walls sit in row-major lists,
 * so a lookup turns (x, y) into an index and then also checks the real length of the list, which
 * can differ from width x height because the fields are public. Special tiles and second pictures
 * are short lists searched by position. Resizing builds the new per-tile lists first, swaps them
 * in, and then drops or detaches what lies outside the new size.
 */
#include "game_core/map.hpp"

#include <algorithm>
#include <new>
#include <tuple>

#include <unistd.h>

namespace game_core::map {

namespace {

// Row comes before column, which gives reading order within a layer. The unchanged test for second
// frames in map_edit.cpp builds the same key, so the two have to change together.
auto frame_key(const SecondFrame& f) { return std::tuple(f.layer, f.pos.y, f.pos.x); }

bool frame_less(const SecondFrame& a, const SecondFrame& b) { return frame_key(a) < frame_key(b); }

// The machine's physical memory in bytes, or 0 when it cannot be told.
std::size_t physical_memory_bytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  // sysconf returns -1 on failure, which would turn into a huge size if it were cast.
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_size);
}

// Copies the top-left min(old, new) corner of a per-tile list into a list of the new size.
template <class List>
List resized_cells(const List& old, std::size_t old_width, std::size_t old_height,
                   std::size_t new_width, std::size_t new_height) {
  // New elements start empty, or false for walls, so cells added by growing need no further
  // filling.
  List out(new_width * new_height);
  const std::size_t w = std::min(old_width, new_width);
  const std::size_t h = std::min(old_height, new_height);
  for (std::size_t y = 0; y < h; ++y) {
    // Rows are moved one by one because their start depends on the width: going from 3 to 2
    // columns, row 1 is read from index 3 and written to index 2.
    const std::size_t from = y * old_width;
    if (from >= old.size()) break;
    // A list shorter than width x height may end inside a row, so the count is cut to what is
    // there.
    const std::size_t n = std::min(w, old.size() - from);
    std::copy_n(old.begin() + static_cast<std::ptrdiff_t>(from), n,
                out.begin() + static_cast<std::ptrdiff_t>(y * new_width));
  }
  return out;
}

}  // namespace

const std::optional<ids::MapId>& Edges::beyond(movement::Direction side) const {
  switch (side) {
    case movement::Direction::Up: return up;
    case movement::Direction::Down: return down;
    case movement::Direction::Left: return left;
    case movement::Direction::Right: break;
  }
  return right;
}

Map Map::blank(std::uint16_t width, std::uint16_t height) {
  Map map;
  map.width = width;
  map.height = height;
  const std::size_t cells = map.cell_count();
  map.ground.resize(cells);
  map.object.resize(cells);
  map.fringe.resize(cells);
  map.walls.resize(cells, false);
  return map;
}

bool Map::codec_valid() const {
  const std::size_t cells = cell_count();
  return ground.size() == cells && object.size() == cells && fringe.size() == cells &&
         walls.size() == cells;
}

std::optional<std::size_t> Map::index_of(std::uint16_t x, std::uint16_t y) const {
  if (!contains(x, y)) return std::nullopt;
  // Widening first matters: 16-bit operands would multiply as int, and 65535 * 65535 overflows 32
  // bits. With width 10, tile (3, 2) has index 23.
  return std::size_t{y} * width + x;
}

Cells& Map::cells(Layer layer) {
  switch (layer) {
    case Layer::Ground: return ground;
    case Layer::Object: return object;
    case Layer::Fringe: break;
  }
  return fringe;
}

// Casting const away is harmless here because the other overload just picks a reference and writes
// nothing.
const Cells& Map::cells(Layer layer) const { return const_cast<Map&>(*this).cells(layer); }

std::optional<std::uint16_t> Map::tile(Layer layer, std::uint16_t x, std::uint16_t y) const {
  const auto i = index_of(x, y);
  const Cells& list = cells(layer);
  if (!i || *i >= list.size()) return std::nullopt;
  return list[*i];
}

bool Map::wall(std::uint16_t x, std::uint16_t y) const {
  const auto i = index_of(x, y);
  return i && *i < walls.size() && walls[*i];
}

// The pointer refers into the attributes list, so adding or removing entries can leave it
// dangling. It is null when the tile has no entry.
const attribute::Attribute* Map::attribute_at(std::uint16_t x, std::uint16_t y) const {
  const TilePos pos{x, y};
  for (const auto& a : attributes) {
    if (a.pos == pos) return &a;
  }
  return nullptr;
}

std::optional<std::uint16_t> Map::second_frame(Layer layer, std::uint16_t x,
                                               std::uint16_t y) const {
  const TilePos pos{x, y};
  for (const auto& f : second_frames) {
    if (f.layer == layer && f.pos == pos) return f.tile;
  }
  return std::nullopt;
}

bool Map::set_second_frame(Layer layer, TilePos pos, std::optional<std::uint16_t> tile) {
  if (!contains(pos)) return false;
  // Removing every match first leaves at most one entry per cell, even if the list came in with
  // duplicates. Clearing a cell that has no entry still returns true.
  std::erase_if(second_frames, [&](const SecondFrame& f) { return f.layer == layer && f.pos == pos; });
  if (tile) {
    const SecondFrame added{layer, pos, *tile};
    // Appending and stable-sorting puts the new entry after every smaller or equal key; in a
    // list that is already sorted that is its upper bound.
    if (std::is_sorted(second_frames.begin(), second_frames.end(), frame_less)) {
      second_frames.insert(
          std::upper_bound(second_frames.begin(), second_frames.end(), added, frame_less), added);
    } else {
      // Decoding checks the list sizes but not this order, so an unsorted list can get here and is
      // sorted as a whole.
      second_frames.push_back(added);
      std::stable_sort(second_frames.begin(), second_frames.end(), frame_less);
    }
  }
  return true;
}

std::optional<std::uint16_t> Map::tile_on_second_frame(Layer layer, std::uint16_t x,
                                                       std::uint16_t y) const {
  if (auto second = second_frame(layer, x, y)) return second;
  return tile(layer, x, y);
}

bool cells_fit_in_memory(std::size_t cells) {
  // Linux may overcommit and kill the process later rather than fail an allocation, so the
  // size is checked first: at most half the machine's memory for one map.
  const std::size_t budget = physical_memory_bytes() / 2;
  // Dividing the budget avoids the overflow that multiplying the cell count could cause. If the
  // memory size is unknown the budget is 0 and no cell count above 0 fits.
  return cells <= budget / kBytesPerCell;
}

bool Map::resize(std::uint16_t new_width, std::uint16_t new_height) {
  // At an unchanged size the lists stay as they are, but the clean-up below still runs.
  // MapEdit::Resize counts entries before and after to detect that.
  if (new_width != width || new_height != height) {
    const std::size_t new_cells = std::size_t{new_width} * new_height;
    // Shrinking skips the memory test, so a map can be made smaller even on a machine where its
    // present size would be refused.
    if (new_cells > cell_count() && !cells_fit_in_memory(new_cells)) return false;
    try {
      // The four new lists are complete before the first one is moved into place, so a failed
      // allocation leaves the old map whole.
      Cells g = resized_cells(ground, width, height, new_width, new_height);
      Cells o = resized_cells(object, width, height, new_width, new_height);
      Cells f = resized_cells(fringe, width, height, new_width, new_height);
      std::vector<bool> w = resized_cells(walls, width, height, new_width, new_height);
      ground = std::move(g);
      object = std::move(o);
      fringe = std::move(f);
      walls = std::move(w);
    } catch (const std::bad_alloc&) {
      return false;
    }
    width = new_width;
    height = new_height;
  }
  // Has to follow the assignment of width and height, because contains() tests against them.
  std::erase_if(attributes, [&](const attribute::Attribute& a) { return !contains(a.pos); });
  std::erase_if(second_frames, [&](const SecondFrame& f) { return !contains(f.pos); });
  for (auto& slot : monster_slots) {
    // The slot stays in the list without its fixed tile, so the indexes of the other slots do not
    // shift.
    if (slot.tile && !contains(*slot.tile)) slot.tile.reset();
  }
  return true;
}

std::string Map::describe() const {
  const std::string id_text = ids::short_form(id);
  if (label.empty()) return "(" + id_text + ")";
  return label + " (" + id_text + ")";
}

bool is_music_name(std::string_view name) {
  // The last dot splits off the extension. An earlier dot ends up in the stem and is refused
  // there, so "a.b.ogg" fails, as does ".ogg" with its empty stem.
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  for (char c : name.substr(0, dot)) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  const auto extension = name.substr(dot + 1);
  // The comparison is case-sensitive: "theme.ogg" passes and "theme.OGG" does not.
  return extension == "ogg" || extension == "wav";
}

std::uint64_t content_hash(codec::ByteView bytes) {
  // Empty input returns this starting value unchanged.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::uint8_t b : bytes) {
    // FNV-1a mixes the byte in before multiplying; swapping the two steps gives plain FNV-1 and
    // different hashes. The product wraps modulo 2^64, which is well defined for unsigned numbers.
    hash ^= b;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace game_core::map
