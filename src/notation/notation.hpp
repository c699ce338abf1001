#pragma once
// The object-notation text format of the client's own files (client.ron, layout.ron,
// manifest.ron): a typed reader and the compact writer.
//
// A record names its fields once, inside the struct:
//
//   struct Package {
//     std::string file;
//     std::uint64_t size = 0;
//     std::string sha256;
//     NOTATION_RECORD(Package, file, size, sha256)
//   };
//
//   auto manifest = notation::read<Manifest>(text);           // Result<Manifest, Error>
//   auto text = notation::write(saved);                        // Result<std::string, Error>
//
// A type whose header cannot change gets a specialisation of notation::Record<T> with
// `name`, `fields` (the field names separated by commas) and `tie(T&)` / `tie(const T&)`.
//
// Values: bool, integers, float, double, std::string, std::optional (None / Some(v)),
// std::vector (a list), std::map (a map; a key given twice keeps the later entry),
// std::pair / std::tuple / std::array (a tuple) and records. Optional record fields may be left
// out; every other field must be given exactly once. Reading skips unknown fields (their values
// must still be well-formed) unless Options::deny_unknown_fields is set.
//
// client.ron is read with implicit options and unknown fields refused; layout.ron and
// manifest.ron with the default Options. Error::text() is the positioned text shown to people.

#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "codec/result.hpp"
#include "platform/decimal.hpp"

namespace notation {

// Line and column, both from 1; columns count characters.
struct Position {
  std::size_t line = 1;
  std::size_t column = 1;
  bool operator==(const Position&) const = default;
};

struct Error {
  std::string message;
  std::optional<Position> start;  // none for writing errors
  std::optional<Position> end;    // set when the error covers a stretch of text
  // "3:14: message", "1:2-1:6: message", or the bare message without a position.
  std::string text() const;
  bool operator==(const Error&) const = default;
};

// Reading extensions, preset by Options or switched on by "#![enable(...)]" at the start.
enum Extension : unsigned {
  kUnwrapNewtypes = 1u << 0,
  kImplicitSome = 1u << 1,  // a present optional value may be written bare
  kUnwrapVariantNewtypes = 1u << 2,
  kExplicitStructNames = 1u << 3,
};

inline constexpr std::size_t kNestingLimit = 128;

struct Options {
  unsigned extensions = 0;
  std::size_t nesting_limit = kNestingLimit;
  bool deny_unknown_fields = false;
};

// ---------------------------------------------------------------------------------------------
// Record descriptions.

template <class T>
struct Record;

template <class T>
  requires requires { T::notation_name; }
struct Record<T> {
  static constexpr std::string_view name = T::notation_name;
  static constexpr std::string_view fields = T::notation_fields;
  static auto tie(T& value) { return value.notation_tie(); }
  static auto tie(const T& value) { return value.notation_tie(); }
};

#define NOTATION_RECORD(Name, ...)                                    \
  static constexpr std::string_view notation_name = #Name;            \
  static constexpr std::string_view notation_fields = #__VA_ARGS__;   \
  auto notation_tie() { return std::tie(__VA_ARGS__); }               \
  auto notation_tie() const { return std::tie(__VA_ARGS__); }

template <class T>
concept IsRecord = requires(T& v) {
  { Record<T>::name } -> std::convertible_to<std::string_view>;
  Record<T>::tie(v);
};

namespace detail {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T>
struct is_map : std::false_type {};
template <class K, class V, class C, class A>
struct is_map<std::map<K, V, C, A>> : std::true_type {};
template <class T>
struct is_tuple : std::false_type {};
template <class... T>
struct is_tuple<std::tuple<T...>> : std::true_type {};
template <class A, class B>
struct is_tuple<std::pair<A, B>> : std::true_type {};
template <class T, std::size_t N>
struct is_tuple<std::array<T, N>> : std::true_type {};

template <class T>
inline constexpr bool is_integer =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> &&
    !std::is_same_v<T, wchar_t>;

template <class>
inline constexpr bool dependent_false = false;

std::vector<std::string_view> split_fields(std::string_view list);

template <class T>
const std::vector<std::string_view>& field_names() {
  static const std::vector<std::string_view> names = split_fields(Record<T>::fields);
  return names;
}

// Calls f on the element of a tuple chosen at run time.
template <class Tuple, class F>
bool visit_at(Tuple& tuple, std::size_t index, F&& f) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    bool result = false;
    (void)((index == I ? (result = f(std::get<I>(tuple)), true) : false) || ...);
    return result;
  }(std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

template <class Tuple>
std::vector<bool> optional_fields() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return std::vector<bool>{
        is_optional<std::remove_cvref_t<std::tuple_element_t<I, Tuple>>>::value...};
  }(std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

std::string describe_integer(bool is_signed, std::size_t bits);
std::string describe_float(std::size_t bits);
std::string describe_tuple(std::size_t size);

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// The reader's cursor. The first error stops it; every step after that returns false.

enum class Token { End, String, Char, Number, Identifier, OpenParen, OpenBracket, OpenBrace, Other };

struct Number {
  std::size_t start = 0;
  std::size_t end = 0;
  bool negative = false;
  bool is_float = false;
  bool infinite = false;
  bool not_a_number = false;
  unsigned base = 10;
  std::string digits;  // without sign, base prefix and separators
};

class Parser {
 public:
  Parser(std::string_view text, Options options);

  bool failed() const { return error_.has_value(); }
  const std::optional<Error>& error() const { return error_; }
  std::size_t offset() const { return pos_; }
  bool implicit_some() const { return (options_.extensions & kImplicitSome) != 0; }
  bool deny_unknown_fields() const { return options_.deny_unknown_fields; }

  // Errors: at the cursor (or "Unexpected end of text" at the end), at an offset, over a stretch.
  bool fail(std::string message);
  bool fail_at(std::string message, std::size_t offset);
  bool fail_span(std::string message, std::size_t start, std::size_t end);
  // "Expected {what} but found {literal} instead" when a literal stands at the cursor, else
  // the fallback message.
  bool fail_expected(const std::string& what, std::string fallback);

  // Skips white space and comments.
  bool skip_blank();
  // The kind of the next token, after white space and comments.
  Token next();
  // Consumes the character c when it is the next token.
  bool eat(char c);
  // True when the character c is the next token.
  bool next_is(char c);
  // True when the next token is exactly this identifier (not a prefix of a longer one).
  bool next_is_word(std::string_view word);
  // Reads an identifier; false (with no error) when the next token is none.
  bool identifier(std::string_view& out, std::size_t& start);
  bool string(std::string& out);
  bool number(Number& out, bool want_float = false);
  // Reads and drops any well-formed value.
  bool skip_value();

  bool enter();
  void leave() { --depth_; }

  bool attributes();
  bool finish();
  void rewind(std::size_t offset) { pos_ = offset; }

  Position position_of(std::size_t offset) const;

 private:
  bool character();
  bool skip_parens();
  bool escape(std::string& out, std::string& pending);
  std::optional<std::string> literal_here();

  std::string_view text_;
  Options options_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
  std::optional<Error> error_;
};

template <class T>
bool read_value(Parser& p, T& out);

namespace detail {

template <class T>
bool read_integer(Parser& p, T& out) {
  const std::string what = describe_integer(std::is_signed_v<T>, sizeof(T) * 8);
  if (p.next() != Token::Number) return p.fail_expected(what, "Expected integer");
  const std::size_t at = p.offset();
  Number n;
  if (!p.number(n)) return false;
  if (n.is_float) {
    p.rewind(at);
    return p.fail_expected(what, "Expected integer");
  }
  std::uint64_t magnitude = 0;
  bool fits = true;
  for (char c : n.digits) {
    unsigned d = c <= '9' ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10);
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / n.base) {
      fits = false;
      break;
    }
    magnitude = magnitude * n.base + d;
  }
  using U = std::make_unsigned_t<T>;
  if (fits) {
    if (n.negative) {
      if constexpr (std::is_signed_v<T>) {
        const std::uint64_t limit = std::uint64_t(std::numeric_limits<T>::max()) + 1;
        if (magnitude <= limit) {
          out = magnitude == limit ? std::numeric_limits<T>::min()
                                   : static_cast<T>(-static_cast<T>(magnitude));
          return true;
        }
      } else if (magnitude == 0) {
        out = 0;
        return true;
      }
    } else if (magnitude <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      out = static_cast<T>(static_cast<U>(magnitude));
      return true;
    }
  }
  return p.fail_span("Integer is out of bounds", n.start, n.end);
}

template <class T>
bool read_float(Parser& p, T& out) {
  const std::string what = describe_float(sizeof(T) * 8);
  if (p.next() != Token::Number) return p.fail_expected(what, "Expected float");
  Number n;
  if (!p.number(n, true)) return false;
  if (n.base != 10) return p.fail_span("Expected float", n.start, n.end);
  T value;
  if (n.not_a_number) {
    value = std::numeric_limits<T>::quiet_NaN();
  } else if (n.infinite) {
    value = std::numeric_limits<T>::infinity();
  } else if (!platform::read_decimal(n.digits, value)) {
    // Rounded correctly; too large for T reads as infinity and too small as 0, as a literal would.
    return p.fail_span("Expected float", n.start, n.end);
  }
  out = n.negative ? -value : value;
  return true;
}

template <class T>
bool read_option(Parser& p, std::optional<T>& out) {
  if (p.next_is_word("None")) {
    std::string_view word;
    std::size_t start;
    p.identifier(word, start);
    out.reset();
    return true;
  }
  const std::size_t before = p.offset();
  if (p.next_is_word("Some")) {
    std::string_view word;
    std::size_t start;
    p.identifier(word, start);
    if (p.next_is('(')) {
      if (!p.enter()) return false;
      p.eat('(');
      T value{};
      if (!read_value(p, value)) return false;
      p.eat(',');
      if (!p.eat(')')) return p.fail("Expected closing `)`");
      p.leave();
      out = std::move(value);
      return true;
    }
    if (p.failed()) return false;
    if (!p.implicit_some()) return p.fail("Expected option");
    p.rewind(before);
  }
  if (p.failed()) return false;
  if (!p.implicit_some()) return p.fail_expected("an option", "Expected option");
  T value{};
  if (!read_value(p, value)) return false;
  out = std::move(value);
  return true;
}

template <class T>
bool read_list(Parser& p, T& out) {
  if (!p.next_is('[')) return p.failed() ? false : p.fail_expected("a list", "Expected opening `[`");
  if (!p.enter()) return false;
  p.eat('[');
  T list;
  for (;;) {
    if (p.eat(']')) break;
    typename T::value_type element{};
    if (!read_value(p, element)) return false;
    list.push_back(std::move(element));
    if (p.eat(',')) continue;
    if (p.eat(']')) break;
    return p.fail("Expected closing `]`");
  }
  p.leave();
  out = std::move(list);
  return true;
}

template <class T>
bool read_map(Parser& p, T& out) {
  if (!p.next_is('{')) return p.failed() ? false : p.fail_expected("a map", "Expected opening `{`");
  if (!p.enter()) return false;
  p.eat('{');
  T map;
  for (;;) {
    if (p.eat('}')) break;
    typename T::key_type key{};
    if (!read_value(p, key)) return false;
    if (!p.eat(':')) return p.fail("Expected colon");
    typename T::mapped_type value{};
    if (!read_value(p, value)) return false;
    map.insert_or_assign(std::move(key), std::move(value));
    if (p.eat(',')) continue;
    if (p.eat('}')) break;
    return p.fail("Expected closing `}`");
  }
  p.leave();
  out = std::move(map);
  return true;
}

std::string element_count(std::size_t count);

template <class T>
bool read_tuple(Parser& p, T& out) {
  constexpr std::size_t size = std::tuple_size_v<T>;
  const std::string what = describe_tuple(size);
  if (p.next() != Token::OpenParen) {
    return p.failed() ? false : p.fail_expected(what, "Expected opening `(`");
  }
  const std::size_t open = p.offset();
  if (!p.enter()) return false;
  p.eat('(');
  T tuple{};
  std::size_t count = 0;
  auto wrong_length = [&](std::size_t found) {
    return p.fail_span("Expected " + what + " but found " + element_count(found) + " instead",
                       open, p.offset());
  };
  bool ok = true;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto one = [&](auto& element) {
      if (p.eat(')')) return ok = wrong_length(count);
      if (!read_value(p, element)) return ok = false;
      ++count;
      if (count < size && !p.eat(',')) {
        if (p.eat(')')) return ok = wrong_length(count);
        return ok = p.fail("Expected comma");
      }
      return true;
    };
    ((void)(ok && one(std::get<I>(tuple))), ...);
  }(std::make_index_sequence<size>{});
  if (!ok) return false;
  bool comma = p.eat(',');
  if (p.eat(')')) {
    p.leave();
    out = std::move(tuple);
    return true;
  }
  if (p.failed()) return false;
  if (!comma) return p.fail("Expected closing `)`");
  // Too many elements: count them for the message.
  for (;;) {
    if (!p.skip_value()) return false;
    ++count;
    comma = p.eat(',');
    if (p.eat(')')) break;
    if (p.failed()) return false;
    if (!comma) return p.fail("Expected closing `)`");
  }
  return wrong_length(count);
}

template <class T>
bool read_record(Parser& p, T& out) {
  using R = Record<T>;
  const auto& names = field_names<T>();
  std::string_view word;
  std::size_t word_start = 0;
  if (p.identifier(word, word_start)) {
    if (word != R::name) {
      return p.fail_span("Expected struct `" + std::string(R::name) + "` but found `" +
                             std::string(word) + "`",
                         word_start, word_start + word.size());
    }
  }
  if (!p.next_is('(')) {
    return p.failed() ? false : p.fail("Expected opening `(` for struct `" + std::string(R::name) + "`");
  }
  if (!p.enter()) return false;
  p.eat('(');
  T value{};
  auto fields = R::tie(value);
  std::vector<bool> seen(names.size(), false);
  std::size_t close = 0;
  for (;;) {
    if (p.next_is(')')) {
      close = p.offset();
      p.eat(')');
      break;
    }
    if (!p.identifier(word, word_start)) return p.failed() ? false : p.fail("Expected identifier");
    const std::size_t word_end = word_start + word.size();
    if (!p.eat(':')) return p.failed() ? false : p.fail("Expected colon");
    std::size_t index = 0;
    while (index < names.size() && names[index] != word) ++index;
    if (index == names.size()) {
      if (p.deny_unknown_fields()) {
        std::string message = "Unexpected field named `" + std::string(word) + "` in `" +
                              std::string(R::name) + "`, ";
        auto quoted = [&](std::size_t i) { return "`" + std::string(names[i]) + "`"; };
        if (names.empty()) {
          message += "there are no fields";
        } else if (names.size() == 1) {
          message += "expected " + quoted(0) + " instead";
        } else if (names.size() == 2) {
          message += "expected either " + quoted(0) + " or " + quoted(1) + " instead";
        } else {
          message += "expected one of " + quoted(0);
          for (std::size_t i = 1; i + 1 < names.size(); ++i) message += ", " + quoted(i);
          message += ", or " + quoted(names.size() - 1) + " instead";
        }
        return p.fail_span(std::move(message), word_start, word_end);
      }
      if (!p.skip_value()) return false;
    } else {
      if (seen[index]) {
        return p.fail_span("Unexpected duplicate field named `" + std::string(word) + "` in `" +
                               std::string(R::name) + "`",
                           word_start, word_end);
      }
      seen[index] = true;
      if (!visit_at(fields, index, [&](auto& field) { return read_value(p, field); })) return false;
    }
    if (p.eat(',')) continue;
    if (p.next_is(')')) {
      close = p.offset();
      p.eat(')');
      break;
    }
    return p.failed() ? false : p.fail("Expected closing `)`");
  }
  const std::vector<bool> optional = optional_fields<decltype(fields)>();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!seen[i] && !optional[i]) {
      return p.fail_at("Unexpected missing field named `" + std::string(names[i]) + "` in `" +
                           std::string(R::name) + "`",
                       close);
    }
  }
  p.leave();
  out = std::move(value);
  return true;
}

}  // namespace detail

template <class T>
bool read_value(Parser& p, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    if (p.next_is_word("true") || p.next_is_word("false")) {
      std::string_view word;
      std::size_t start;
      p.identifier(word, start);
      out = word == "true";
      return true;
    }
    return p.failed() ? false : p.fail_expected("a boolean", "Expected boolean");
  } else if constexpr (detail::is_integer<T>) {
    return detail::read_integer(p, out);
  } else if constexpr (std::is_floating_point_v<T>) {
    return detail::read_float(p, out);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (p.next() != Token::String) {
      return p.failed() ? false : p.fail_expected("a string", "Expected string");
    }
    return p.string(out);
  } else if constexpr (detail::is_optional<T>::value) {
    return detail::read_option(p, out);
  } else if constexpr (detail::is_vector<T>::value) {
    return detail::read_list(p, out);
  } else if constexpr (detail::is_map<T>::value) {
    return detail::read_map(p, out);
  } else if constexpr (detail::is_tuple<T>::value) {
    return detail::read_tuple(p, out);
  } else if constexpr (IsRecord<T>) {
    return detail::read_record(p, out);
  } else {
    static_assert(detail::dependent_false<T>, "type has no notation form: add NOTATION_RECORD");
  }
}

// Reads the whole text as one T; only white space and comments may follow it.
template <class T>
codec::Result<T, Error> read(std::string_view text, const Options& options = {}) {
  Parser p(text, options);
  T value{};
  if (p.attributes() && read_value(p, value) && p.finish()) return value;
  return codec::fail(*p.error());
}

// ---------------------------------------------------------------------------------------------
// The compact writer: no white space, no record names, "Some(v)", floats in their shortest form.

class Writer {
 public:
  explicit Writer(std::size_t nesting_limit = kNestingLimit) : limit_(nesting_limit) {}

  std::string& out() { return out_; }
  bool enter();
  void leave() { --depth_; }
  const std::optional<Error>& error() const { return error_; }

  void put(std::string_view text) { out_ += text; }
  void put_string(std::string_view value);
  void put_float(double value);
  void put_float(float value);

 private:
  std::string out_;
  std::size_t depth_ = 0;
  std::size_t limit_;
  std::optional<Error> error_;
};

template <class T>
bool write_value(Writer& w, const T& value);

namespace detail {
template <class Tuple>
bool write_elements(Writer& w, const Tuple& tuple) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    bool ok = true;
    ((ok = ok && ((I == 0 ? void() : w.put(",")), write_value(w, std::get<I>(tuple)))), ...);
    return ok;
  }(std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}
}  // namespace detail

template <class T>
bool write_value(Writer& w, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    w.put(value ? "true" : "false");
    return true;
  } else if constexpr (detail::is_integer<T>) {
    w.put(std::to_string(value));
    return true;
  } else if constexpr (std::is_floating_point_v<T>) {
    w.put_float(value);
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    w.put_string(value);
    return true;
  } else if constexpr (detail::is_optional<T>::value) {
    if (!value) {
      w.put("None");
      return true;
    }
    if (!w.enter()) return false;
    w.put("Some(");
    if (!write_value(w, *value)) return false;
    w.put(")");
    w.leave();
    return true;
  } else if constexpr (detail::is_vector<T>::value || detail::is_map<T>::value) {
    constexpr bool map = detail::is_map<T>::value;
    if (!w.enter()) return false;
    w.put(map ? "{" : "[");
    bool first = true;
    for (const auto& element : value) {
      if (!first) w.put(",");
      first = false;
      if constexpr (map) {
        if (!write_value(w, element.first)) return false;
        w.put(":");
        if (!write_value(w, element.second)) return false;
      } else {
        if (!write_value(w, element)) return false;
      }
    }
    w.put(map ? "}" : "]");
    w.leave();
    return true;
  } else if constexpr (detail::is_tuple<T>::value) {
    if (!w.enter()) return false;
    w.put("(");
    if (!detail::write_elements(w, value)) return false;
    w.put(")");
    w.leave();
    return true;
  } else if constexpr (IsRecord<T>) {
    const auto& names = detail::field_names<T>();
    const auto fields = Record<T>::tie(value);
    if (!w.enter()) return false;
    w.put("(");
    bool ok = [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool good = true;
      ((good = good && ((I == 0 ? void() : w.put(",")), w.put(names[I]), w.put(":"),
                        write_value(w, std::get<I>(fields)))),
       ...);
      return good;
    }(std::make_index_sequence<std::tuple_size_v<decltype(fields)>>{});
    if (!ok) return false;
    w.put(")");
    w.leave();
    return true;
  } else {
    static_assert(detail::dependent_false<T>, "type has no notation form: add NOTATION_RECORD");
  }
}

// The compact text of a value, or the error of a value nested deeper than the limit.
template <class T>
codec::Result<std::string, Error> write(const T& value, std::size_t nesting_limit = kNestingLimit) {
  Writer w(nesting_limit);
  if (!write_value(w, value)) return codec::fail(*w.error());
  return std::move(w.out());
}

}  // namespace notation
