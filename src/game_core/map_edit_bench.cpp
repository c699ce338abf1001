// Clearing a whole layer of a 255 x 255 map and applying the edits, and the movement test.
#include <benchmark/benchmark.h>

#include "game_core/map.hpp"
#include "game_core/map_edit.hpp"

namespace {

using game_core::map::Layer;
using game_core::map::Map;
using game_core::map_edit::MapEdit;

// The i % 512 pictures leave no Ground cell empty, since picture 0 is still a picture, so clearing
// the layer gives one edit per cell: 255 * 255 = 65025 at the largest size.
Map full_map(std::uint16_t size) {
  Map map = Map::blank(size, size);
  for (std::size_t i = 0; i < map.cell_count(); ++i) {
    map.ground[i] = static_cast<std::uint16_t>(i % 512);
    map.walls[i] = i % 7 == 0;
  }
  // Second pictures go on even rows and columns only, which makes 128 * 128 = 16384 entries at
  // size 255 and 32 * 32 = 1024 at size 64.
  for (std::uint16_t y = 0; y < size; y += 2)
    for (std::uint16_t x = 0; x < size; x += 2)
      map.set_second_frame(Layer::Ground, {x, y}, 1);
  return map;
}

void BM_ClearLayerAndApply(benchmark::State& state) {
  const auto size = static_cast<std::uint16_t>(state.range(0));
  const Map original = full_map(size);
  std::size_t edits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Applying the edits empties the map, so each iteration needs a fresh full copy. It is made
    // while the timer is paused.
    Map map = original;
    state.ResumeTiming();
    // Both building the list and applying it count towards the time.
    const auto list = MapEdit::clear_layer(map, Layer::Ground, false);
    for (const auto& e : list) benchmark::DoNotOptimize(e.apply(map));
    edits = list.size();
    benchmark::ClobberMemory();
  }
  state.counters["edits"] = static_cast<double>(edits);
  // An item is one edit, so the rate can be compared between map sizes.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * edits));
}
BENCHMARK(BM_ClearLayerAndApply)->Arg(64)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond);

void BM_ClearSecondFramesAndApply(benchmark::State& state) {
  const auto size = static_cast<std::uint16_t>(state.range(0));
  const Map original = full_map(size);
  std::size_t edits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Map map = original;
    state.ResumeTiming();
    const auto list = MapEdit::clear_layer(map, Layer::Ground, true);
    for (const auto& e : list) benchmark::DoNotOptimize(e.apply(map));
    edits = list.size();
  }
  state.counters["edits"] = static_cast<double>(edits);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * edits));
}
BENCHMARK(BM_ClearSecondFramesAndApply)->Arg(64)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond);

void BM_TryMove(benchmark::State& state) {
  const Map map = full_map(255);
  std::uint16_t x = 0, y = 100;
  // A tile counts as occupied when the low four bits of x and y agree. On row 100, whose low bits
  // are 4, those are x = 4, 20, 36 and so on.
  auto occupied = [](std::uint16_t tx, std::uint16_t ty) { return ((tx ^ ty) & 15) == 0; };
  for (auto _ : state) {
    auto outcome = map.try_move(x, y, game_core::movement::Direction::Right, occupied);
    benchmark::DoNotOptimize(outcome);
    // Wrapping at 255 keeps x between 0 and 254, inside the map.
    x = static_cast<std::uint16_t>((x + 1) % 255);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_TryMove);

}  // namespace
