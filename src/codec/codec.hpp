#pragma once
// The compact binary encoding of the wire and of the map cache files.
//
// A value is its fields in declaration order with no names, tags or lengths of its own:
// unsigned integers wider than a byte are LEB128 varints, signed ones are zigzagged first,
// strings and lists carry a varint count, optionals and bools are one byte, enumerations
// are a varint variant index followed by that variant's fields.
//
// Adding a record takes one line next to its fields:
//
//   struct TilePos {
//     std::uint16_t x = 0;
//     std::uint16_t y = 0;
//     CODEC_FIELDS(x, y)
//     bool operator==(const TilePos&) const = default;
//   };
//
// Enumerations without data are C++ enums with CODEC_ENUM_SIZE(Type, count) beside them.
// Enumerations with data are std::variant over one struct per variant (a variant without
// data is an empty struct with CODEC_FIELDS()). A type with special rules provides
// `void codec_write(codec::Writer&, const T&)` and `bool codec_read(codec::Reader&, T&)`,
// found by argument-dependent lookup. A record may also provide `bool codec_valid() const`:
// a decoded value for which it returns false is refused with the general decode error.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "codec/result.hpp"

namespace codec {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

enum class ErrorKind : std::uint8_t {
  UnexpectedEnd,
  BadVarint,
  BadBool,
  BadUtf8,
  BadOption,
  Invalid,
};

struct Error {
  ErrorKind kind = ErrorKind::Invalid;
  std::string_view text() const;
  bool operator==(const Error&) const = default;
};

// The most room a list reserves before its elements have actually decoded.
inline constexpr std::size_t kMaxReserveBytes = std::size_t{1} << 20;

// True when the bytes are valid UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool valid_utf8(std::string_view text);

// Appends the UTF-8 bytes of one Unicode scalar value.
void append_utf8(std::string& out, char32_t c);

// ---------------------------------------------------------------------------------------------
// An owned pointer with value semantics: copied deeply, compared by value, encoded as its value.

template <class T>
class Box {
 public:
  Box() : ptr_(std::make_unique<T>()) {}
  Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : ptr_(std::make_unique<T>(*other.ptr_)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) *ptr_ = *other.ptr_;
    return *this;
  }
  Box& operator=(Box&& other) noexcept {
    // Swap so that a moved-from Box still holds a value.
    ptr_.swap(other.ptr_);
    return *this;
  }
  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_.get(); }
  const T* operator->() const { return ptr_.get(); }
  bool operator==(const Box& other) const { return *ptr_ == *other.ptr_; }

 private:
  std::unique_ptr<T> ptr_;
};

// ---------------------------------------------------------------------------------------------
// Writing.

class Writer {
 public:
  explicit Writer(Bytes& out) : out_(out) {}

  void byte(std::uint8_t b) { out_.push_back(b); }
  void raw(const std::uint8_t* data, std::size_t size) { out_.insert(out_.end(), data, data + size); }
  void varint(std::uint64_t value) {
    if (value < 0x80) {
      out_.push_back(static_cast<std::uint8_t>(value));
      return;
    }
    std::uint8_t buf[10];
    std::size_t n = 0;
    while (value >= 0x80) {
      buf[n++] = static_cast<std::uint8_t>(value | 0x80);
      value >>= 7;
    }
    buf[n++] = static_cast<std::uint8_t>(value);
    std::size_t old = out_.size();
    out_.resize(old + n);
    std::memcpy(out_.data() + old, buf, n);
  }
  Bytes& buffer() { return out_; }

 private:
  Bytes& out_;
};

// ---------------------------------------------------------------------------------------------
// Reading. A Reader borrows the input; the first fault stops it and is kept in error().

class Reader {
 public:
  explicit Reader(ByteView input) : input_(input) {}

  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return input_.size() - pos_; }
  bool failed() const { return error_.has_value(); }
  const std::optional<Error>& error() const { return error_; }

  // Records the first fault and returns false, so readers can `return r.fail(...)`.
  bool fail(ErrorKind kind) {
    if (!error_) error_ = Error{kind};
    return false;
  }

  bool byte(std::uint8_t& out) {
    if (pos_ >= input_.size()) return fail(ErrorKind::UnexpectedEnd);
    out = input_[pos_++];
    return true;
  }

  // Borrows the next `size` bytes.
  bool take(std::size_t size, ByteView& out) {
    if (size > remaining()) return fail(ErrorKind::UnexpectedEnd);
    out = input_.subspan(pos_, size);
    pos_ += size;
    return true;
  }

  // An unsigned LEB128 integer of at most max_bytes bytes whose last allowed byte is at most
  // last_limit.
  bool varint(std::uint64_t& out, unsigned max_bytes, std::uint8_t last_limit) {
    if (pos_ < input_.size() && input_[pos_] < 0x80) {  // one-byte form, the common case
      out = input_[pos_++];
      return true;
    }
    std::uint64_t value = 0;
    for (unsigned i = 0; i < max_bytes; ++i) {
      std::uint8_t b;
      if (!byte(b)) return false;
      if (i + 1 == max_bytes && b > last_limit) return fail(ErrorKind::BadVarint);
      value |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
      if ((b & 0x80) == 0) {
        out = value;
        return true;
      }
    }
    return fail(ErrorKind::BadVarint);  // not reached: the last byte's limit has no high bit
  }
  bool u16(std::uint16_t& out) {
    std::uint64_t v;
    if (!varint(v, 3, 0x03)) return false;
    out = static_cast<std::uint16_t>(v);
    return true;
  }
  bool u32(std::uint32_t& out) {
    std::uint64_t v;
    if (!varint(v, 5, 0x0F)) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
  }
  bool u64(std::uint64_t& out) { return varint(out, 10, 0x01); }

  // A count of list elements or bytes.
  bool count(std::size_t& out) {
    std::uint64_t v;
    if (!u64(v)) return false;
    static_assert(sizeof(std::size_t) == sizeof(std::uint64_t));
    out = static_cast<std::size_t>(v);
    return true;
  }

 private:
  ByteView input_;
  std::size_t pos_ = 0;
  std::optional<Error> error_;
};

// ---------------------------------------------------------------------------------------------
// Type classification.

template <class T>
concept HasFields = requires(T& t, const T& c) {
  t.codec_fields();
  c.codec_fields();
};

template <class T>
concept HasCustomCodec = requires(Writer& w, Reader& r, T& t, const T& c) {
  codec_write(w, c);
  { codec_read(r, t) } -> std::same_as<bool>;
};

// A type with its own encoding may also tell its encoded length without encoding:
// `std::size_t codec_size(const T&)`, found by argument-dependent lookup.
template <class T>
concept HasCustomSize = requires(const T& c) {
  { codec_size(c) } -> std::same_as<std::size_t>;
};

template <class T>
concept HasCodecValid = requires(const T& c) {
  { c.codec_valid() } -> std::same_as<bool>;
};

template <class T>
concept CodecEnum = std::is_enum_v<T> && requires(T e) {
  { codec_enum_size(e) } -> std::convertible_to<std::size_t>;
};

template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_variant : std::false_type {};
template <class... T>
struct is_variant<std::variant<T...>> : std::true_type {};
template <class T>
struct is_tuple : std::false_type {};
template <class... T>
struct is_tuple<std::tuple<T...>> : std::true_type {};
template <class A, class B>
struct is_tuple<std::pair<A, B>> : std::true_type {};
template <class T>
struct is_array : std::false_type {};
template <class T, std::size_t N>
struct is_array<std::array<T, N>> : std::true_type {};
template <class T>
struct is_box : std::false_type {};
template <class T>
struct is_box<Box<T>> : std::true_type {};

template <class>
inline constexpr bool dependent_false = false;

// ---------------------------------------------------------------------------------------------
// The generic writer.

template <class T>
void write(Writer& w, const T& value);

namespace detail {
template <class Tuple, std::size_t... I>
void write_tuple(Writer& w, const Tuple& t, std::index_sequence<I...>) {
  (write(w, std::get<I>(t)), ...);
}
}  // namespace detail

// A signed integer as the unsigned one its varint carries: 0, -1, 1, -2 … become 0, 1, 2, 3 ….
template <class T>
std::make_unsigned_t<T> zigzag(T value) {
  using U = std::make_unsigned_t<T>;
  constexpr int bits = static_cast<int>(sizeof(T) * 8);
  return static_cast<U>((static_cast<U>(value) << 1) ^ static_cast<U>(value >> (bits - 1)));
}

template <class T>
void write(Writer& w, const T& value) {
  if constexpr (HasCustomCodec<T>) {
    codec_write(w, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    w.byte(value ? 1 : 0);
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    w.byte(value);
  } else if constexpr (std::is_unsigned_v<T> && std::is_integral_v<T>) {
    static_assert(sizeof(T) >= 2 && sizeof(T) <= 8);
    w.varint(value);
  } else if constexpr (std::is_signed_v<T> && std::is_integral_v<T>) {
    static_assert(sizeof(T) >= 2 && sizeof(T) <= 8, "i8 does not occur in this encoding");
    w.varint(zigzag(value));
  } else if constexpr (CodecEnum<T>) {
    w.varint(static_cast<std::uint32_t>(value));
  } else if constexpr (std::is_same_v<T, std::string>) {
    w.varint(value.size());
    w.raw(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
  } else if constexpr (is_vector<T>::value) {
    w.varint(value.size());
    if constexpr (std::is_same_v<typename T::value_type, std::uint8_t>) {
      w.raw(value.data(), value.size());
    } else {
      for (const auto& e : value) write(w, e);
    }
  } else if constexpr (is_array<T>::value) {
    if constexpr (std::is_same_v<typename T::value_type, std::uint8_t>) {
      w.raw(value.data(), value.size());
    } else {
      for (const auto& e : value) write(w, e);
    }
  } else if constexpr (is_optional<T>::value) {
    if (value) {
      w.byte(1);
      write(w, *value);
    } else {
      w.byte(0);
    }
  } else if constexpr (is_variant<T>::value) {
    w.varint(static_cast<std::uint32_t>(value.index()));
    std::visit([&w](const auto& alt) { write(w, alt); }, value);
  } else if constexpr (is_tuple<T>::value) {
    detail::write_tuple(w, value, std::make_index_sequence<std::tuple_size_v<T>>{});
  } else if constexpr (is_box<T>::value) {
    write(w, *value);
  } else if constexpr (HasFields<T>) {
    const auto fields = value.codec_fields();
    detail::write_tuple(w, fields, std::make_index_sequence<std::tuple_size_v<decltype(fields)>>{});
  } else {
    static_assert(dependent_false<T>, "type has no encoding: add CODEC_FIELDS or codec_write");
  }
}

// Appends the encoding of a value to a buffer.
template <class T>
void encode_into(Bytes& out, const T& value) {
  Writer w(out);
  write(w, value);
}

template <class T>
Bytes encode(const T& value) {
  Bytes out;
  encode_into(out, value);
  return out;
}

// ---------------------------------------------------------------------------------------------
// The encoded length of a value, counted without writing it where the type allows: a type with
// its own encoding and no codec_size is encoded into a scratch buffer and measured.

inline std::size_t varint_size(std::uint64_t value) {
  std::size_t n = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++n;
  }
  return n;
}

template <class T>
std::size_t encoded_size(const T& value);

namespace detail {
template <class Tuple, std::size_t... I>
std::size_t tuple_size_of(const Tuple& t, std::index_sequence<I...>) {
  return (std::size_t{0} + ... + encoded_size(std::get<I>(t)));
}
}  // namespace detail

template <class T>
std::size_t encoded_size(const T& value) {
  if constexpr (HasCustomCodec<T>) {
    if constexpr (HasCustomSize<T>) {
      return codec_size(value);
    } else {
      return encode(value).size();
    }
  } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::uint8_t>) {
    return 1;
  } else if constexpr (std::is_unsigned_v<T> && std::is_integral_v<T>) {
    return varint_size(value);
  } else if constexpr (std::is_signed_v<T> && std::is_integral_v<T>) {
    return varint_size(zigzag(value));
  } else if constexpr (CodecEnum<T>) {
    return varint_size(static_cast<std::uint32_t>(value));
  } else if constexpr (std::is_same_v<T, std::string>) {
    return varint_size(value.size()) + value.size();
  } else if constexpr (is_vector<T>::value) {
    std::size_t n = varint_size(value.size());
    if constexpr (std::is_same_v<typename T::value_type, std::uint8_t>) {
      n += value.size();
    } else {
      for (const auto& e : value) n += encoded_size(e);
    }
    return n;
  } else if constexpr (is_array<T>::value) {
    if constexpr (std::is_same_v<typename T::value_type, std::uint8_t>) {
      return value.size();
    } else {
      std::size_t n = 0;
      for (const auto& e : value) n += encoded_size(e);
      return n;
    }
  } else if constexpr (is_optional<T>::value) {
    return value ? 1 + encoded_size(*value) : 1;
  } else if constexpr (is_variant<T>::value) {
    return varint_size(value.index()) +
           std::visit([](const auto& alt) { return encoded_size(alt); }, value);
  } else if constexpr (is_tuple<T>::value) {
    return detail::tuple_size_of(value, std::make_index_sequence<std::tuple_size_v<T>>{});
  } else if constexpr (is_box<T>::value) {
    return encoded_size(*value);
  } else if constexpr (HasFields<T>) {
    const auto fields = value.codec_fields();
    return detail::tuple_size_of(fields, std::make_index_sequence<std::tuple_size_v<decltype(fields)>>{});
  } else {
    static_assert(dependent_false<T>, "type has no encoding: add CODEC_FIELDS or codec_write");
  }
}

// ---------------------------------------------------------------------------------------------
// The generic reader. Each overload returns false with the reader's error set on a fault.

template <class T>
bool read(Reader& r, T& out);

namespace detail {
template <class Tuple, std::size_t... I>
bool read_tuple(Reader& r, Tuple&& t, std::index_sequence<I...>) {
  return (read(r, std::get<I>(t)) && ...);
}

template <class V, std::size_t I>
bool read_alternative(Reader& r, V& out) {
  std::variant_alternative_t<I, V> alt{};
  if (!read(r, alt)) return false;
  out.template emplace<I>(std::move(alt));
  return true;
}

template <class V, std::size_t... I>
bool read_variant(Reader& r, V& out, std::size_t index, std::index_sequence<I...>) {
  using Fn = bool (*)(Reader&, V&);
  static constexpr Fn table[] = {&read_alternative<V, I>...};
  return table[index](r, out);
}

template <class T>
bool read_list(Reader& r, std::vector<T>& out) {
  std::size_t n;
  if (!r.count(n)) return false;
  std::vector<T> items;
  if constexpr (std::is_same_v<T, std::uint8_t>) {
    ByteView bytes;
    if (!r.take(n, bytes)) return false;
    items.assign(bytes.begin(), bytes.end());
  } else {
    // Reserve only what the input could hold, and at most 1 MiB; grow past that as
    // elements actually decode.
    if (n <= r.remaining()) {
      items.reserve(std::min(n, std::max<std::size_t>(1, kMaxReserveBytes / sizeof(T))));
    }
    for (std::size_t i = 0; i < n; ++i) {
      T item{};
      if (!read(r, item)) return false;
      items.push_back(std::move(item));
    }
  }
  out = std::move(items);
  return true;
}
}  // namespace detail

template <class T>
bool read(Reader& r, T& out) {
  if constexpr (HasCustomCodec<T>) {
    if (!codec_read(r, out)) return false;
  } else if constexpr (std::is_same_v<T, bool>) {
    std::uint8_t b;
    if (!r.byte(b)) return false;
    if (b > 1) return r.fail(ErrorKind::BadBool);
    out = b == 1;
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    if (!r.byte(out)) return false;
  } else if constexpr (std::is_same_v<T, std::uint16_t>) {
    if (!r.u16(out)) return false;
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    if (!r.u32(out)) return false;
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    if (!r.u64(out)) return false;
  } else if constexpr (std::is_signed_v<T> && std::is_integral_v<T>) {
    static_assert(sizeof(T) >= 2 && sizeof(T) <= 8, "i8 does not occur in this encoding");
    using U = std::make_unsigned_t<T>;
    U u;
    if (!read(r, u)) return false;
    out = static_cast<T>(static_cast<U>((u >> 1) ^ static_cast<U>(-static_cast<U>(u & 1))));
  } else if constexpr (CodecEnum<T>) {
    std::uint32_t index;
    if (!r.u32(index)) return false;
    if (index >= codec_enum_size(T{})) return r.fail(ErrorKind::Invalid);
    out = static_cast<T>(index);
  } else if constexpr (std::is_same_v<T, std::string>) {
    std::size_t n;
    ByteView bytes;
    if (!r.count(n) || !r.take(n, bytes)) return false;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!valid_utf8(text)) return r.fail(ErrorKind::BadUtf8);
    out.assign(text);
  } else if constexpr (is_vector<T>::value) {
    if (!detail::read_list(r, out)) return false;
  } else if constexpr (is_array<T>::value) {
    for (auto& e : out) {
      if (!read(r, e)) return false;
    }
  } else if constexpr (is_optional<T>::value) {
    std::uint8_t tag;
    if (!r.byte(tag)) return false;
    if (tag == 0) {
      out.reset();
    } else if (tag == 1) {
      typename T::value_type inner{};
      if (!read(r, inner)) return false;
      out = std::move(inner);
    } else {
      return r.fail(ErrorKind::BadOption);
    }
  } else if constexpr (is_variant<T>::value) {
    std::uint32_t index;
    if (!r.u32(index)) return false;
    if (index >= std::variant_size_v<T>) return r.fail(ErrorKind::Invalid);
    if (!detail::read_variant(r, out, index, std::make_index_sequence<std::variant_size_v<T>>{}))
      return false;
  } else if constexpr (is_tuple<T>::value) {
    if (!detail::read_tuple(r, out, std::make_index_sequence<std::tuple_size_v<T>>{})) return false;
  } else if constexpr (is_box<T>::value) {
    if (!read(r, *out)) return false;
  } else if constexpr (HasFields<T>) {
    auto fields = out.codec_fields();
    if (!detail::read_tuple(r, fields, std::make_index_sequence<std::tuple_size_v<decltype(fields)>>{}))
      return false;
  } else {
    static_assert(dependent_false<T>, "type has no encoding: add CODEC_FIELDS or codec_read");
  }
  if constexpr (HasCodecValid<T>) {
    if (!out.codec_valid()) return r.fail(ErrorKind::Invalid);
  }
  return true;
}

// A decoded value and how many bytes of the input it took.
template <class T>
struct Decoded {
  T value;
  std::size_t consumed = 0;
};

// Decodes a value from the front of the input; bytes after it are left to the caller.
template <class T>
Result<Decoded<T>, Error> decode_prefix(ByteView input) {
  Reader r(input);
  T value{};
  if (!read(r, value)) return fail(*r.error());
  return Decoded<T>{std::move(value), r.position()};
}

// Decodes a value from the front of the input, ignoring any bytes after it.
template <class T>
Result<T, Error> decode(ByteView input) {
  auto d = decode_prefix<T>(input);
  if (!d) return fail(d.error());
  return std::move(d->value);
}

}  // namespace codec

namespace codec::detail {
// std::tie behind a template argument of the caller's, so that the tuple is only built where a
// record is actually encoded, decoded or filled, and not in every unit that sees the record.
template <class Lazy, class... T>
constexpr std::tuple<T&...> tie_fields(T&... fields) noexcept {
  return std::tuple<T&...>(fields...);
}
}  // namespace codec::detail

// Declares a record's fields, in encoding order.
#define CODEC_FIELDS(...)                                                                \
  template <class CodecLazy = void>                                                      \
  auto codec_fields() {                                                                  \
    return ::codec::detail::tie_fields<CodecLazy>(__VA_ARGS__);                          \
  }                                                                                      \
  template <class CodecLazy = void>                                                      \
  auto codec_fields() const {                                                            \
    return ::codec::detail::tie_fields<CodecLazy>(__VA_ARGS__);                          \
  }

// Declares how many variants an enumeration without data has (its values are 0 .. count-1).
#define CODEC_ENUM_SIZE(Type, count) \
  [[maybe_unused]] constexpr std::size_t codec_enum_size(Type) { return count; }
