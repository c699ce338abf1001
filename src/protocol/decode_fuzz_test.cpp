// Random and mutated server frame bodies: decoding must fail cleanly or succeed, never crash
// or trip the sanitizers, and must never hold memory out of proportion to the input.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "protocol/decode_bound.hpp"
#include "protocol/frame.hpp"
#include "protocol/sample_values.hpp"
#include "protocol/server_msg.hpp"

// Live bytes allocated through operator new while tracking is on. Each block carries its size
// and whether it was counted, so blocks from before tracking are never subtracted.
namespace {

std::atomic<bool> g_tracking{false};
std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};

constexpr std::size_t kHeader = 16;

void* allocate(std::size_t n) {
  auto* block = static_cast<unsigned char*>(std::malloc(n + kHeader));
  if (block == nullptr) throw std::bad_alloc();
  const bool counted = g_tracking.load(std::memory_order_relaxed);
  reinterpret_cast<std::size_t*>(block)[0] = n;
  reinterpret_cast<std::size_t*>(block)[1] = counted ? 1 : 0;
  if (counted) {
    const std::int64_t live = g_live += static_cast<std::int64_t>(n);
    std::int64_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
  }
  return block + kHeader;
}

void release(void* p) noexcept {
  if (p == nullptr) return;
  auto* block = static_cast<unsigned char*>(p) - kHeader;
  if (reinterpret_cast<std::size_t*>(block)[1] != 0) {
    g_live -= static_cast<std::int64_t>(reinterpret_cast<std::size_t*>(block)[0]);
  }
  std::free(block);
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace protocol {
namespace {

using codec::Bytes;

struct Peak {
  bool decoded = false;
  std::int64_t bytes = 0;
};

Peak decode_measured(const Bytes& body) {
  g_live = 0;
  g_peak = 0;
  g_tracking = true;
  bool decoded;
  {
    auto frame = decode_server_frame(body);
    decoded = frame.has_value();
  }
  g_tracking = false;
  return {decoded, g_peak.load()};
}

void add_samples(std::vector<Bytes>& corpus) {
  std::uint32_t seed = 5;
  for (std::size_t index = 0; index < std::variant_size_v<ServerMsg::Value>; ++index) {
    ServerMsg msg;
    testing::fill_message(msg, index, seed);
    Bytes body{0x01};
    codec::encode_into(body, msg);
    corpus.push_back(std::move(body));
  }
}

Bytes with_count(std::initializer_list<std::uint8_t> head, std::uint64_t count, std::size_t fill,
                 std::uint8_t fill_byte) {
  Bytes out(head);
  codec::Writer(out).varint(count);
  out.insert(out.end(), fill, fill_byte);
  return out;
}

std::vector<Bytes> corpus() {
  std::vector<Bytes> c;
  add_samples(c);
  // Lists whose counts claim about as many elements as there are bytes left, each element as
  // small on the wire as it can be and as large in memory as it can be.
  c.push_back(with_count({}, 4000, 4000, 0x10));                 // ShopClosed messages
  c.push_back(with_count({0x01, 0x08}, 4000, 4000, 0x00));       // absent spell views
  c.push_back(with_count({0x01, 0x07}, 4000, 4000, 0x00));       // absent bag slots
  c.push_back(with_count({0x01, 0x1E, 0x10}, 0, 16, 0x00));      // enter map, cut short
  c.push_back(with_count({0x01, 0x41}, 3000, 3000, 0x00));       // item records
  c.push_back(with_count({0x01, 0x33, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 3000, 3000, 0x00));
  c.push_back(with_count({0x01, 0x08}, 1000000, 10, 0x00));      // a count the input cannot hold
  return c;
}

TEST(ServerFrameFuzz, MutatedAndRandomBodiesDecodeSafelyWithinBoundedMemory) {
  const auto seeds = corpus();
  std::mt19937 rng(20261221);
  std::int64_t worst = 0;
  std::size_t decoded = 0, runs = 0;
  auto check = [&](const Bytes& body) {
    const Peak peak = decode_measured(body);
    ++runs;
    decoded += peak.decoded ? 1 : 0;
    const auto input = static_cast<std::int64_t>(body.size());
    ASSERT_LE(peak.bytes, kDecodeBytesPerInputByte * input + kDecodeAllowance) << "input of " << body.size();
    if (input > 0) worst = std::max(worst, (peak.bytes - kDecodeAllowance) / input);
  };
  for (const auto& s : seeds) check(s);
  for (int round = 0; round < 6000; ++round) {
    Bytes body = seeds[rng() % seeds.size()];
    switch (rng() % 5) {
      case 0:  // flip bytes
        for (int n = 1 + static_cast<int>(rng() % 4); n > 0 && !body.empty(); --n) {
          body[rng() % body.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        }
        break;
      case 1:  // cut short
        body.resize(rng() % (body.size() + 1));
        break;
      case 2:  // overwrite with large varint bytes
        for (int n = 1 + static_cast<int>(rng() % 3); n > 0 && !body.empty(); --n) {
          body[rng() % body.size()] = static_cast<std::uint8_t>(0x80 | rng());
        }
        break;
      case 3: {  // insert random bytes
        const std::size_t at = rng() % (body.size() + 1);
        Bytes extra(1 + rng() % 8);
        for (auto& b : extra) b = static_cast<std::uint8_t>(rng());
        body.insert(body.begin() + static_cast<std::ptrdiff_t>(at), extra.begin(), extra.end());
        break;
      }
      default: {  // random bytes behind a small count and a valid index
        body.assign(1 + rng() % 256, 0);
        for (auto& b : body) b = static_cast<std::uint8_t>(rng());
        body[0] = static_cast<std::uint8_t>(1 + rng() % 3);
        if (body.size() > 1) body[1] = static_cast<std::uint8_t>(rng() % 72);
        break;
      }
    }
    check(body);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(decoded, seeds.size() / 2);  // the unmutated samples decode
  RecordProperty("runs", static_cast<int>(runs));
  RecordProperty("worst_bytes_per_input_byte", static_cast<int>(worst));
}

TEST(ServerFrameFuzz, CountBeyondTheInputReservesNothingUpFront) {
  // One spell list announcing a million entries, followed by ten absent ones.
  const Peak peak = decode_measured(with_count({0x01, 0x08}, 1000000, 10, 0x00));
  EXPECT_FALSE(peak.decoded);
  EXPECT_LT(peak.bytes, 16 * 1024);
  // The same measure sees the room that a batch which does decode takes.
  const Peak valid = decode_measured(with_count({}, 4000, 4000, 0x10));
  EXPECT_TRUE(valid.decoded);
  EXPECT_GE(valid.bytes, 4000 * static_cast<std::int64_t>(sizeof(ServerMsg)));
}

}  // namespace
}  // namespace protocol
