// Encoding and decoding the two heaviest payloads, each beside a plain copy of its bytes.

#include <benchmark/benchmark.h>

#include <cstring>

#include "protocol/frame.hpp"
#include "protocol/map_package.hpp"
#include "protocol/server_msg.hpp"

namespace protocol {
namespace {

MapPackage full_map() {
  MapPackage package;
  package.map = game_core::map::Map::blank(255, 255);
  package.map.label = "bench";
  package.map.name = "Bench fields";
  for (std::size_t i = 0; i < package.map.cell_count(); ++i) {
    package.map.ground[i] = static_cast<std::uint16_t>(i % 4096);
    package.map.object[i] = static_cast<std::uint16_t>(300 + i % 64);
    package.map.fringe[i] = static_cast<std::uint16_t>(i % 7);
    package.map.walls[i] = i % 5 == 0;
  }
  package.sheet = TileSheet{"tiles/bench.png", 32, 16, 256, 2};
  return package;
}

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
    auto bytes = encode(frame);
    size = bytes->size();
    benchmark::DoNotOptimize(bytes->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["bytes"] = static_cast<double>(size);
}

void BM_FigureFrameDecode(benchmark::State& state) {
  const codec::Bytes bytes = codec::encode(figure_updates());
  for (auto _ : state) {
    auto frame = decode_server_frame(bytes);
    benchmark::DoNotOptimize(frame.has_value());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_FigureFrameMemcpy(benchmark::State& state) {
  const codec::Bytes bytes = *encode(figure_updates());
  for (auto _ : state) {
    codec::Bytes copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_MapPackageEncode);
BENCHMARK(BM_MapPackageDecode);
BENCHMARK(BM_MapPackageMemcpy);
BENCHMARK(BM_FigureFrameEncode);
BENCHMARK(BM_FigureFrameDecode);
BENCHMARK(BM_FigureFrameMemcpy);

}  // namespace
}  // namespace protocol
