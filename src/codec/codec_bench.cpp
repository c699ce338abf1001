// Encoding and decoding speed beside a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "codec/codec.hpp"

namespace {

struct Figure {
  std::uint32_t id = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  bool moving = false;
  std::string name;
  CODEC_FIELDS(id, x, y, moving, name)
};

// Ids are multiples of 7919, up to 9999 * 7919 = 79182081, so their varints run from one to four
// bytes. x stays below 255 and y below 200, which mixes one-byte and two-byte forms.
std::vector<Figure> figures() {
  std::vector<Figure> out(10000);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = {static_cast<std::uint32_t>(i * 7919), static_cast<std::uint16_t>(i % 255),
              static_cast<std::uint16_t>(i % 200), i % 3 == 0, "figure"};
  }
  return out;
}

std::vector<std::uint64_t> varints() {
  std::vector<std::uint64_t> out(100000);
  std::uint64_t v = 1;
  // The multiplication wraps modulo 2^64, and the fixed start value gives the same list on each
  // run. Shifting by 0 to 56 bits leaves numbers of very different widths, so both short and long
  // varints are measured.
  for (auto& x : out) x = (v = v * 6364136223846793005ULL + 1442695040888963407ULL) >> (v % 57);
  return out;
}

// A plain copy of the encoded bytes of the same data, the yardstick for both.
template <auto Data>
void CopyBytes(benchmark::State& state) {
  // Data is a function given as a template argument. It is called here, before the timed loop, so
  // building and encoding the data costs no measured time.
  auto bytes = codec::encode(Data());
  codec::Bytes copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    // Makes the compiler assume the copied bytes are read; otherwise it could drop the memcpy as a
    // dead store.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void EncodeRecords(benchmark::State& state) {
  auto data = figures();
  codec::Bytes out;
  for (auto _ : state) {
    // Each round starts from an empty buffer, because the rate below takes out.size() as the bytes
    // of one iteration.
    out.clear();
    codec::encode_into(out, data);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(EncodeRecords);

void DecodeRecords(benchmark::State& state) {
  auto bytes = codec::encode(figures());
  for (auto _ : state) {
    // The result dies at the end of each round, so freeing the decoded records is part of the
    // measured time.
    auto r = codec::decode<std::vector<Figure>>(bytes);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(DecodeRecords);

BENCHMARK(CopyBytes<figures>)->Name("CopyRecordBytes");

void EncodeVarints(benchmark::State& state) {
  auto data = varints();
  codec::Bytes out;
  for (auto _ : state) {
    out.clear();
    codec::encode_into(out, data);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(EncodeVarints);

void DecodeVarints(benchmark::State& state) {
  auto bytes = codec::encode(varints());
  for (auto _ : state) {
    auto r = codec::decode<std::vector<std::uint64_t>>(bytes);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(DecodeVarints);

BENCHMARK(CopyBytes<varints>)->Name("CopyVarintBytes");

}  // namespace
