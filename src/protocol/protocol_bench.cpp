// Encoding and decoding the two heaviest payloads, each beside a plain copy of its bytes.

#include <benchmark/benchmark.h>

#include <cstring>

#include "protocol/frame.hpp"
#include "protocol/map_package.hpp"
#include "protocol/server_msg.hpp"

namespace protocol {
namespace {

// Builds a map of 255 * 255 = 65025 cells. Its layers follow the cell index, so the payload holds
// varied numbers instead of the uniform cells of a blank map.
MapPackage full_map() {
  MapPackage package;
  package.map = game_core::map::Map::blank(255, 255);
  package.map.label = "bench";
  package.map.name = "Bench fields";
  // ground runs through 0 to 4095, object through 300 to 363 and fringe through 0 to 6, and every
  // fifth cell is a wall.
  for (std::size_t i = 0; i < package.map.cell_count(); ++i) {
    package.map.ground[i] = static_cast<std::uint16_t>(i % 4096);
    package.map.object[i] = static_cast<std::uint16_t>(300 + i % 64);
    package.map.fringe[i] = static_cast<std::uint16_t>(i % 7);
    package.map.walls[i] = i % 5 == 0;
  }
  package.sheet = TileSheet{"tiles/bench.png", 32, 16, 256, 2};
  return package;
}

// Alternates 100 monster moves with 100 player moves, whose player numbers run over the odd values
// from 1001 to 1199, so the codec keeps switching between two message types.
ServerFrame figure_updates() {
  ServerFrame frame;
  for (std::uint16_t i = 0; i < 200; ++i) {
    if (i % 2 == 0) {
      frame.messages.push_back(ServerMsg::MonsterMoved{i, {static_cast<std::uint16_t>(i), 40},
                                                        game_core::movement::Direction::Left});
    } else {
      frame.messages.push_back(ServerMsg::PlayerMoved{1000u + i, {7, static_cast<std::uint16_t>(i)},
                                                       game_core::movement::Direction::Down, true});
    }
  }
  return frame;
}

// The package is built before the loop, so only encoding is timed. DoNotOptimize keeps the
// compiler from dropping work whose result is not otherwise used.
void BM_MapPackageEncode(benchmark::State& state) {
  const MapPackage package = full_map();
  std::size_t size = 0;
  for (auto _ : state) {
    codec::Bytes bytes = codec::encode(package);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["bytes"] = static_cast<double>(size);
}

void BM_MapPackageDecode(benchmark::State& state) {
  const codec::Bytes bytes = codec::encode(full_map());
  for (auto _ : state) {
    auto package = codec::decode<MapPackage>(bytes);
    benchmark::DoNotOptimize(package.has_value());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The yardstick for the two benchmarks above: it allocates a buffer and copies the same encoded
// bytes, without any field handling.
void BM_MapPackageMemcpy(benchmark::State& state) {
  const codec::Bytes bytes = codec::encode(full_map());
  for (auto _ : state) {
    codec::Bytes copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_FigureFrameEncode(benchmark::State& state) {
  const ServerFrame frame = figure_updates();
  std::size_t size = 0;
  for (auto _ : state) {
    // The result is read without a test, so the batch from figure_updates must stay under
    // kFrameLimit. The size taken from it includes the four prefix bytes.
    auto bytes = encode(frame);
    size = bytes->size();
    benchmark::DoNotOptimize(bytes->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["bytes"] = static_cast<double>(size);
}

void BM_FigureFrameDecode(benchmark::State& state) {
  // codec::encode writes the body without a prefix, which is the form decode_server_frame takes.
  const codec::Bytes bytes = codec::encode(figure_updates());
  for (auto _ : state) {
    auto frame = decode_server_frame(bytes);
    benchmark::DoNotOptimize(frame.has_value());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_FigureFrameMemcpy(benchmark::State& state) {
  // This copies the whole frame, so it is four bytes longer than the body decoded above.
  const codec::Bytes bytes = *encode(figure_updates());
  for (auto _ : state) {
    codec::Bytes copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// One palette group over every palette row a range can name, on a sheet of the given columns,
// rows and bands.
void BM_PaletteWholeRange(benchmark::State& state) {
  const TileSheet sheet{"", 32, static_cast<std::uint16_t>(state.range(0)),
                        static_cast<std::uint16_t>(state.range(1)),
                        static_cast<std::uint16_t>(state.range(2))};
  game_core::tile_group::TileGroup group;
  group.ranges = {{0, 4294967295u}};
  // These three are closed before any row is walked, so the pictures counter can reach at most
  // 65536 - 3 = 65533.
  group.except = {5, 6, 7};
  std::size_t count = 0;
  for (auto _ : state) {
    auto pictures = sheet.group_tiles(group);
    count = pictures.size();
    benchmark::DoNotOptimize(pictures.data());
  }
  state.counters["pictures"] = static_cast<double>(count);
}

// Each Args gives columns, rows and bands. With 256 columns and 300 bands the width 0 is raised to
// 1; with 0 columns every row of a strip is the same single cell, so each strip offers one
// picture.
BENCHMARK(BM_PaletteWholeRange)
    ->Args({16, 4, 2})
    ->Args({1, 32768, 1})
    ->Args({2, 65535, 2})
    ->Args({256, 65535, 300})
    ->Args({65535, 65535, 1})
    ->Args({0, 65535, 1})
    ->Unit(benchmark::kMillisecond);
// Twenty thousand copies of one range over a sheet whose rows leave gaps between them.
void BM_PaletteRepeatedRanges(benchmark::State& state) {
  // The band width is 4 / 4 = 1, so the range fills only pictures 0 and 1 modulo 4. Half of the
  // pictures stay free, and the early stop on a full sheet never applies; the later copies are
  // cheap only because their rows are recorded as already offered.
  const TileSheet sheet{"", 32, 4, 16384, 4};
  game_core::tile_group::TileGroup group;
  group.ranges.assign(20000, {0, 32767});
  for (auto _ : state) {
    auto pictures = sheet.group_tiles(group);
    benchmark::DoNotOptimize(pictures.data());
  }
}
BENCHMARK(BM_PaletteRepeatedRanges)->Unit(benchmark::kMillisecond);

// Benchmarks run in the order they are registered, which puts each plain copy right after the
// encode and decode it is compared with.
BENCHMARK(BM_MapPackageEncode);
BENCHMARK(BM_MapPackageDecode);
BENCHMARK(BM_MapPackageMemcpy);
BENCHMARK(BM_FigureFrameEncode);
BENCHMARK(BM_FigureFrameDecode);
BENCHMARK(BM_FigureFrameMemcpy);

}  // namespace
}  // namespace protocol
