#include <benchmark/benchmark.h>

#include <vector>

#include "updater_core/updater_core.hpp"

namespace {

// The digest of a download fed in the 64 KiB pieces that the update check reads.
void BM_DownloadPieces(benchmark::State& state) {
  const std::vector<unsigned char> piece(65'536, 0x5a);
  const auto pieces = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    updater_core::Download download;
    for (std::size_t i = 0; i < pieces; ++i) download.add(piece);
    auto done = std::move(download).finish(updater_core::Package{"p", 0, std::string(64, '0')});
    benchmark::DoNotOptimize(done);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pieces * piece.size()));
}
BENCHMARK(BM_DownloadPieces)->Arg(16)->Arg(512);

}  // namespace
