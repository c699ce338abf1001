#include "protocol/map_package.hpp"

#include <algorithm>
#include <iterator>
#include <map>
#include <numeric>

namespace protocol {

namespace {

constexpr std::uint64_t kPictures = 65536;

// The pictures not yet taken or left out, as "next free at or after" links with path halving.
class FreeCells {
 public:
  FreeCells() : next_(kPictures + 1) { std::iota(next_.begin(), next_.end(), std::uint32_t{0}); }

  // The first free picture at or after `at`; kPictures when none is.
  std::uint64_t find(std::uint64_t at) {
    if (at >= kPictures) return kPictures;
    auto x = static_cast<std::uint32_t>(at);
    while (next_[x] != x) {
      next_[x] = next_[next_[x]];
      x = next_[x];
    }
    return x;
  }
  bool is_free(std::uint16_t p) const { return next_[p] == p; }
  void close(std::uint64_t p) {
    next_[p] = static_cast<std::uint32_t>(p + 1);
    --open_;
  }
  std::uint64_t open() const { return open_; }

 private:
  std::vector<std::uint32_t> next_;
  std::uint64_t open_ = kPictures;
};

}  // namespace

std::uint16_t TileSheet::band_width() const {
  return static_cast<std::uint16_t>(std::max(1, columns / std::max(1, static_cast<int>(bands))));
}

std::vector<std::uint16_t> TileSheet::group_tiles(const game_core::tile_group::TileGroup& group) const {
  return palette_pictures(group.ranges, group.tiles, group.except, band_width(), columns, rows);
}

std::uint64_t MapPackage::revision() const { return game_core::map::content_hash(*this); }

std::vector<std::uint16_t> palette_pictures(
    std::span<const std::pair<std::uint32_t, std::uint32_t>> ranges,
    std::span<const std::uint16_t> singles, std::span<const std::uint16_t> except,
    std::uint32_t band_width, std::uint16_t columns, std::uint16_t rows) {
  FreeCells cells;
  for (std::uint16_t p : except) {
    if (cells.is_free(p)) cells.close(p);
  }
  std::vector<std::uint16_t> out;
  auto take_free_in = [&](std::uint64_t from, std::uint64_t end) {
    for (std::uint64_t x = cells.find(from); x < end; x = cells.find(x + 1)) {
      out.push_back(static_cast<std::uint16_t>(x));
      cells.close(x);
    }
  };

  // Cell of row i, column k: (i % r) * c + (i / r) * w + k. Rows are walked strip by strip
  // (s = i / r, j = i % r); a row whose cells are all taken or left out is skipped to the next
  // row that can reach the first free cell, and a strip or range ends once its cells pass
  // 65535. All arithmetic is 64-bit so a range may end at the largest u32.
  const std::uint64_t w = band_width;
  const std::uint64_t c = columns;
  const std::uint64_t r = rows == 0 ? 1 : rows;
  auto walk = [&](std::uint64_t first, std::uint64_t last) {
    for (std::uint64_t i = first; i <= last && cells.open() > 0;) {
      const std::uint64_t s = i / r;
      const std::uint64_t base = s * w;
      if (base >= kPictures) return;  // every later row of the range lies further right
      std::uint64_t j = i % r;
      const std::uint64_t j_end = std::min<std::uint64_t>(r - 1, j + (last - i));
      while (j <= j_end) {
        const std::uint64_t start = base + j * c;
        if (start >= kPictures) break;
        const std::uint64_t end = std::min(start + w, kPictures);
        const std::uint64_t x = cells.find(start);
        if (x < end) {
          take_free_in(start, end);
          if (cells.open() == 0) return;
          ++j;
        } else if (c == 0) {
          break;  // every row of this strip is these same cells
        } else {
          // The next row whose cells reach past x: base + j' * c + w > x.
          const std::uint64_t reach = x + 1 - base;  // > w here, as x >= end = start + w
          const std::uint64_t next = (reach - w + c - 1) / c;
          j = std::max(j + 1, next);
        }
      }
      i = (s + 1) * r;
    }
  };

  // Rows that an earlier range already offered cannot add anything: only the rows of each
  // range that no earlier range covered are walked, in order.
  std::map<std::uint64_t, std::uint64_t> offered;  // first row -> last row, disjoint
  if (w > 0) {
    for (const auto& [first, last] : ranges) {
      if (cells.open() == 0) break;
      if (last < first) continue;
      std::uint64_t from = first;
      auto it = offered.upper_bound(first);
      if (it != offered.begin() && std::prev(it)->second >= first) --it;
      std::uint64_t lo = first;
      std::uint64_t hi = last;
      while (it != offered.end() && it->first <= std::uint64_t{last} + 1) {
        if (it->first > from) walk(from, it->first - 1);
        from = std::max(from, it->second + 1);
        lo = std::min(lo, it->first);
        hi = std::max(hi, it->second);
        it = offered.erase(it);
      }
      if (from <= last) walk(from, last);
      offered.emplace(lo, hi);
    }
  }
  for (std::uint16_t p : singles) {
    if (cells.is_free(p)) {
      out.push_back(p);
      cells.close(p);
    }
  }
  return out;
}

}  // namespace protocol
