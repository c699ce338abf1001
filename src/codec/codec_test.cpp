/*
 * Pins down the codec's wire format byte by byte, the error kind for each sort of bad input, and
 * how much heap a decode may use. Heap use is seen by replacing the global operator new and
 * delete, which keep shared counters for the whole program. A HeapWindow resets the peak and
 * largest counters, so it has to be opened right before the decode under test and read before the
 * next one is opened. The last tests feed damaged and random bytes through the same checks.
 */
#include "codec/codec.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <random>

// Counts heap use so the tests can see how much a decode reserves.
namespace {
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};
// Holds the size as requested, while the live and peak counters add up the usable size malloc
// really gave, which can be larger.
std::atomic<std::size_t> g_largest{0};

void note_alloc(std::size_t size, std::size_t usable) {
  // fetch_add returns the value before the addition, so the block is added again to get the new
  // total.
  std::size_t live = g_live.fetch_add(usable) + usable;
  std::size_t peak = g_peak.load();
  // A failed exchange reloads peak, so the loop ends either when this total is stored or when
  // another thread has already stored one at least as high.
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  std::size_t largest = g_largest.load();
  while (size > largest && !g_largest.compare_exchange_weak(largest, size)) {
  }
}

// Measures heap use from its construction on. Blocks already live go into base and are subtracted
// from the peak, so input built beforehand does not count. Opening a second window overwrites the
// counters the first one reads.
struct HeapWindow {
  std::size_t base;
  HeapWindow() : base(g_live.load()) {
    g_peak = base;
    g_largest = 0;
  }
  std::size_t peak() const { return g_peak.load() - base; }
  std::size_t largest() const { return g_largest.load(); }
};
}  // namespace

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  // malloc(0) may return null, which would look like a failure here, so an empty request takes one
  // byte.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (!p) throw std::bad_alloc();
  note_alloc(size, malloc_usable_size(p));
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  // Subtracts the same usable size that was added on allocation, and must do so before free, while
  // the block can still be queried.
  g_live.fetch_sub(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using codec::Bytes;
using codec::ErrorKind;

struct Small {
  std::uint16_t a = 0;
  bool b = false;
  std::string s;
  CODEC_FIELDS(a, b, s)
  bool operator==(const Small&) const = default;
};

enum class Colour : std::uint8_t { Red, Green, Blue };
// With three enumerators the valid indices are 0 to 2; the tests below expect index 3 to be
// refused as Invalid.
CODEC_ENUM_SIZE(Colour, 3)

struct Unit {
  CODEC_FIELDS()
  bool operator==(const Unit&) const = default;
};
struct Pair {
  std::uint32_t x = 0;
  std::int64_t y = 0;
  CODEC_FIELDS(x, y)
  bool operator==(const Pair&) const = default;
};
using Shape = std::variant<Unit, Small, Pair>;

struct Nested {
  std::vector<Small> items;
  std::optional<Shape> shape;
  std::vector<std::vector<std::uint64_t>> grid;
  std::vector<std::uint8_t> blob;
  std::array<std::uint8_t, 3> rgb{};
  std::tuple<Colour, std::int16_t> tagged{};
  codec::Box<Small> boxed;
  CODEC_FIELDS(items, shape, grid, blob, rgb, tagged, boxed)
  bool operator==(const Nested&) const = default;
};

// Bytes that parse well can still be refused: codec_valid turns a decoded 3 into an Invalid error,
// while 4 is accepted.
struct EvenOnly {
  std::uint32_t n = 0;
  CODEC_FIELDS(n)
  bool codec_valid() const { return n % 2 == 0; }
};

template <class T>
Bytes enc(const T& v) {
  return codec::encode(v);
}

// Gives nothing when the decode succeeds, so a test can tell wrongly accepted input from input
// refused with the wrong kind.
template <class T>
std::optional<ErrorKind> error_of(const Bytes& bytes) {
  auto r = codec::decode<T>(bytes);
  if (r) return std::nullopt;
  return r.error().kind;
}

// Varints carry seven bits per byte, lowest first, with the top bit set on all but the last. For
// 300 the low seven bits are 0x2C, sent as 0xAC, and the remaining 2 follows as 0x02.
TEST(Encoding, IntegersTakeTheShortestForm) {
  struct Case {
    std::uint64_t value;
    Bytes u64;
  };
  const Case cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x80, 0x01}},
      {300, {0xAC, 0x02}},
      {65535, {0xFF, 0xFF, 0x03}},
      {4294967295u, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {UINT64_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(enc(c.value), c.u64) << c.value;
    EXPECT_EQ(*codec::decode<std::uint64_t>(c.u64), c.value);
  }
  EXPECT_EQ(enc(std::uint16_t{65535}), (Bytes{0xFF, 0xFF, 0x03}));
  EXPECT_EQ(enc(std::uint32_t{4294967295u}), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
  // A single-byte integer is written raw; as a varint, 200 would take two bytes.
  EXPECT_EQ(enc(std::uint8_t{200}), (Bytes{200}));
}

// Zigzag maps n to 2n when it is not negative and to -2n - 1 otherwise, so small magnitudes stay
// short. Thus -32768 becomes 65535, or FF FF 03, and 32767 becomes 65534, or FE FF 03.
TEST(Encoding, SignedIntegersAreZigzagged) {
  EXPECT_EQ(enc(std::int64_t{0}), (Bytes{0x00}));
  EXPECT_EQ(enc(std::int64_t{-1}), (Bytes{0x01}));
  EXPECT_EQ(enc(std::int64_t{1}), (Bytes{0x02}));
  EXPECT_EQ(enc(std::int64_t{-2}), (Bytes{0x03}));
  EXPECT_EQ(enc(std::int64_t{INT64_MIN}),
            (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
  EXPECT_EQ(enc(std::int16_t{-32768}), (Bytes{0xFF, 0xFF, 0x03}));
  EXPECT_EQ(enc(std::int16_t{32767}), (Bytes{0xFE, 0xFF, 0x03}));
  for (std::int64_t v : {INT64_MIN, INT64_MIN + 1, std::int64_t{-300}, std::int64_t{0},
                         std::int64_t{299}, INT64_MAX}) {
    EXPECT_EQ(*codec::decode<std::int64_t>(enc(v)), v);
  }
  for (int v = -32768; v <= 32767; v += 97) {
    auto s = static_cast<std::int16_t>(v);
    EXPECT_EQ(*codec::decode<std::int16_t>(enc(s)), s);
  }
}

TEST(Encoding, EmptyValuesAreOneZeroByte) {
  EXPECT_EQ(enc(std::string{}), (Bytes{0x00}));
  EXPECT_EQ(enc(std::vector<Small>{}), (Bytes{0x00}));
  EXPECT_EQ(enc(std::optional<std::uint32_t>{}), (Bytes{0x00}));
  EXPECT_EQ(enc(std::optional<std::uint32_t>{5}), (Bytes{0x01, 0x05}));
  EXPECT_EQ(enc(true), (Bytes{0x01}));
  EXPECT_EQ(enc(false), (Bytes{0x00}));
}

TEST(Encoding, RecordsVariantsAndArraysHaveNoFraming) {
  Small s{300, true, "hé"};
  // 300 takes two bytes, true one, and then the string has its length in bytes, not characters:
  // "hé" counts 3 because é takes two bytes in UTF-8.
  EXPECT_EQ(enc(s), (Bytes{0xAC, 0x02, 0x01, 0x03, 'h', 0xC3, 0xA9}));
  EXPECT_EQ(enc(Shape{Unit{}}), (Bytes{0x00}));
  // The leading 2 is the index of Pair in Shape; x = 1 follows as 01, and y = -1 is 01 after
  // zigzag.
  EXPECT_EQ(enc(Shape{Pair{1, -1}}), (Bytes{0x02, 0x01, 0x01}));
  EXPECT_EQ(enc(Colour::Blue), (Bytes{0x02}));
  EXPECT_EQ(enc(std::array<std::uint8_t, 3>{1, 2, 3}), (Bytes{1, 2, 3}));
  EXPECT_EQ(enc(std::vector<std::uint8_t>{9, 8}), (Bytes{0x02, 9, 8}));
  EXPECT_EQ(enc(std::array<std::uint16_t, 2>{128, 1}), (Bytes{0x80, 0x01, 0x01}));
  EXPECT_EQ(enc(codec::Box<Small>{s}), enc(s));
  EXPECT_EQ(enc(std::tuple<std::uint8_t, bool>{7, true}), (Bytes{7, 1}));
}

// Padding with zero groups does not change the value, so it is accepted as long as the varint
// stays within the most bytes its type can need: three for 16 bits, ten for 64.
TEST(Decoding, AcceptsLongerFormsWithinTheWidth) {
  EXPECT_EQ(*codec::decode<std::uint16_t>(Bytes{0x80, 0x00}), 0);
  EXPECT_EQ(*codec::decode<std::uint16_t>(Bytes{0x80, 0x80, 0x00}), 0);
  EXPECT_EQ(codec::decode<Shape>(Bytes{0x80, 0x00})->index(), 0u);
  EXPECT_EQ(*codec::decode<std::uint64_t>(Bytes{0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                                0x80, 0x80, 0x00}),
            1u);
}

TEST(Decoding, RefusesBadInputWithItsErrorKind) {
  struct Case {
    const char* what;
    std::optional<ErrorKind> got;
    ErrorKind want;
  };
  // The varint limits come from the bits left for the last byte. A third byte of a u16 starts at
  // bit 14 and has room for two bits, so 0x04 would set bit 16; likewise 0x10 in the fifth byte of
  // a u32 sets bit 32, and 2 in the tenth byte of a u64 sets bit 64. A varint that merely stops
  // early is UnexpectedEnd instead.
  const Case cases[] = {
      {"u16 third byte 4", error_of<std::uint16_t>({0xFF, 0xFF, 0x04}), ErrorKind::BadVarint},
      {"u16 continuing third byte", error_of<std::uint16_t>({0x80, 0x80, 0x80}), ErrorKind::BadVarint},
      {"u32 fifth byte 0x10", error_of<std::uint32_t>({0xFF, 0xFF, 0xFF, 0xFF, 0x10}),
       ErrorKind::BadVarint},
      {"u64 tenth byte 2",
       error_of<std::uint64_t>({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}),
       ErrorKind::BadVarint},
      {"varint ends with the input", error_of<std::uint32_t>({0x80}), ErrorKind::UnexpectedEnd},
      {"u16 ends with the input", error_of<std::uint16_t>({0xFF, 0xFF}), ErrorKind::UnexpectedEnd},
      {"nothing at all", error_of<std::uint8_t>({}), ErrorKind::UnexpectedEnd},
      {"bool 2", error_of<bool>({0x02}), ErrorKind::BadBool},
      {"option 2", error_of<std::optional<std::uint8_t>>({0x02, 0x00}), ErrorKind::BadOption},
      {"invalid utf-8", error_of<std::string>({0x02, 0xC3, 0x28}), ErrorKind::BadUtf8},
      {"surrogate", error_of<std::string>({0x03, 0xED, 0xA0, 0x80}), ErrorKind::BadUtf8},
      {"overlong", error_of<std::string>({0x02, 0xC0, 0x80}), ErrorKind::BadUtf8},
      {"short string", error_of<std::string>({0x05, 'a', 'b'}), ErrorKind::UnexpectedEnd},
      {"variant index 3", error_of<Shape>({0x03}), ErrorKind::Invalid},
      {"enum index 3", error_of<Colour>({0x03}), ErrorKind::Invalid},
      {"variant payload cut", error_of<Shape>({0x02, 0x01}), ErrorKind::UnexpectedEnd},
      {"record refused by its rule", error_of<EvenOnly>({0x03}), ErrorKind::Invalid},
      {"short array", error_of<std::array<std::uint8_t, 3>>({1, 2}), ErrorKind::UnexpectedEnd},
  };
  for (const auto& c : cases) {
    // Leaves the test if the input was accepted, since the next line dereferences the optional.
    ASSERT_TRUE(c.got.has_value()) << c.what;
    EXPECT_EQ(*c.got, c.want) << c.what;
  }
  EXPECT_TRUE(codec::decode<EvenOnly>(Bytes{0x04}));
  EXPECT_TRUE(codec::decode<std::string>(Bytes{0x04, 0xF0, 0x9F, 0x98, 0x80}));
}

TEST(Decoding, ErrorTexts) {
  EXPECT_EQ(codec::Error{ErrorKind::UnexpectedEnd}.text(), "Hit the end of buffer, expected more data");
  EXPECT_EQ(codec::Error{ErrorKind::BadBool}.text(), "Found a bool that wasn't 0 or 1");
  EXPECT_EQ(codec::Error{ErrorKind::BadUtf8}.text(), "Tried to parse invalid utf-8");
  EXPECT_EQ(codec::Error{ErrorKind::BadOption}.text(), "Found an Option discriminant that wasn't 0 or 1");
  EXPECT_FALSE(codec::Error{ErrorKind::BadVarint}.text().empty());
  EXPECT_FALSE(codec::Error{ErrorKind::Invalid}.text().empty());
}

TEST(Decoding, TrailingBytesAreTheCallersAffair) {
  // The record uses three bytes: a = 1, b = false and a zero string length. The two 0xEE bytes
  // stay unread, and consumed tells the caller where they begin.
  auto d = codec::decode_prefix<Small>(Bytes{0x01, 0x00, 0x00, 0xEE, 0xEE});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->consumed, 3u);
  EXPECT_EQ(d->value, (Small{1, false, ""}));
}

TEST(Decoding, HugeCountsReserveNothing) {
  Bytes input = {0xC0, 0x84, 0x3D};  // 1 000 000
  // Ten zero bytes are enough for five Pairs of two bytes each, so decoding gets under way and
  // then runs out at the sixth.
  input.resize(input.size() + 10, 0x00);
  HeapWindow heap;
  auto r = codec::decode<std::vector<Pair>>(input);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::UnexpectedEnd);
  // Reserving for the announced million Pairs would need many megabytes in one block; growing to
  // hold the five that arrive stays far below this limit.
  EXPECT_LT(heap.largest(), 1024u);

}

TEST(Decoding, ReservationStaysWithinOneMebibyte) {
  // 2^21 elements announced and 2^21 bytes present, but the first element is broken: only the
  // up-front reservation happens, and it is capped at 1 MiB.
  Bytes input = {0x80, 0x80, 0x80, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x10};
  // The count takes the first four bytes: 1 * 128^3 = 2097152, or 2^21. The resize leaves exactly
  // that many bytes after it, so the count is not larger than the bytes left.
  input.resize(4 + (std::size_t{1} << 21), 0x00);
  HeapWindow heap;
  auto r = codec::decode<std::vector<Pair>>(input);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::BadVarint);
  EXPECT_LE(heap.largest(), codec::kMaxReserveBytes);

  // A count a little larger than the bytes left reserves nothing up front.
  Bytes few = {0x05, 0x01, 0x01, 0x01, 0x01};
  HeapWindow heap2;
  EXPECT_FALSE(codec::decode<std::vector<Pair>>(few));
  // Four bytes hold two Pairs before the input ends, so the vector grows only by what it has
  // decoded, to room for two at most.
  EXPECT_LE(heap2.largest(), 2 * sizeof(Pair));
}

TEST(Decoding, RoundTripsNestedValues) {
  Nested n;
  n.items = {{1, true, "one"}, {65535, false, "…·×–"}};
  n.shape = Shape{Pair{4294967295u, INT64_MIN}};
  n.grid = {{}, {0, UINT64_MAX}};
  n.blob = {0, 255, 7};
  n.rgb = {10, 20, 30};
  n.tagged = {Colour::Green, std::int16_t{-5}};
  n.boxed = Small{9, true, "boxed"};
  auto bytes = enc(n);
  auto back = codec::decode<Nested>(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, n);
  // Encoding the decoded value must give the same bytes again, which also checks that no field was
  // lost in a way the comparison might miss.
  EXPECT_EQ(enc(*back), bytes);
}

// Each round damages a copy of a valid encoding by overwriting one to eight randomly chosen bytes.
// Starting from a valid seed lets many inputs get deep into the nested types before they fail.
template <class T>
void fuzz_shape(std::mt19937_64& rng, const Bytes& seed) {
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 3000; ++round) {
    Bytes input = seed;
    int mutations = 1 + round % 8;
    for (int m = 0; m < mutations && !input.empty(); ++m) {
      input[rng() % input.size()] = static_cast<std::uint8_t>(byte(rng));
    }
    // The + 1 allows the full length to be drawn and keeps the divisor above zero; a result of 0
    // tests empty input.
    if (round % 5 == 0) input.resize(rng() % (input.size() + 1));
    if (round % 7 == 0) {
      for (int i = 0; i < 40; ++i) input.push_back(static_cast<std::uint8_t>(byte(rng)));
    }
    HeapWindow heap;
    auto r = codec::decode<T>(input);
    // Every reservation is bounded by the input (each decoded element needs at least one byte),
    // and the peak stays within a fixed multiple of the input size.
    EXPECT_LE(heap.peak(), 256 + 200 * input.size()) << "round " << round;
    if (r) {
      // Accepted input must encode to something that decodes again. The bytes are not compared
      // with the input, because a padded varint is accepted but written back in its short form.
      auto again = codec::decode<T>(enc(*r));
      ASSERT_TRUE(again);
    }
  }
}

TEST(Decoding, RandomBytesNeverCrashOrOverAllocate) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937_64 rng(12345);
  Nested n;
  n.items = {{1, true, "abc"}, {2, false, "d"}};
  n.shape = Shape{Small{3, true, "x"}};
  n.grid = {{1, 2, 3}, {}};
  n.blob = {1, 2, 3, 4};
  fuzz_shape<Nested>(rng, enc(n));
  fuzz_shape<std::vector<Shape>>(rng, enc(std::vector<Shape>{Pair{1, 2}, Unit{}, Small{}}));
  fuzz_shape<std::vector<std::vector<std::string>>>(
      rng, enc(std::vector<std::vector<std::string>>{{"a", "bc"}, {}}));
  // Wholly random inputs of 0 to 63 bytes, without a valid start, must keep to the same heap
  // bound.
  for (int i = 0; i < 20000; ++i) {
    Bytes input(rng() % 64);
    for (auto& b : input) b = static_cast<std::uint8_t>(rng());
    HeapWindow heap;
    (void)codec::decode<Nested>(input);
    EXPECT_LE(heap.peak(), 256 + 200 * input.size());
  }
}

}  // namespace
