/*
 * Reads and writes a text notation of nested values: numbers, strings, characters, names and
 * groups in round, square or curly brackets. Parser moves one cursor over the text: next() skips
 * blanks and comments and tells what kind of token is ahead without consuming it, then string(),
 * number(), identifier() or eat() consumes it. A parser keeps one error, the first; once it is
 * set, skip_blank() refuses to go on, so a false result travels up through the callers.
 * attributes() handles the leading lines that switch extensions on, and finish() checks that
 * nothing follows the value. Writer appends to one output string, using escapes and number forms
 * that Parser reads back.
 */
#include "notation/notation.hpp"

#include <charconv>

#include "codec/codec.hpp"

namespace notation {

namespace {

bool ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool ident_char(char c) { return ident_start(c) || (c >= '0' && c <= '9'); }
bool digit(char c) { return c >= '0' && c <= '9'; }
// Gives -1 for a character that is no hexadecimal digit, which callers test for before they use
// the value.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length in bytes of the white-space character at i, or 0.
std::size_t blank_length(std::string_view s, std::size_t i) {
  // Reading past the end gives 0, so a sequence cut off by the end of the text matches nothing and
  // the tests below need no bounds checks.
  const auto byte = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  const unsigned c = byte(i);
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return 1;
  if (c == 0xC2 && byte(i + 1) == 0x85) return 2;  // U+0085
  if (c == 0xE2 && byte(i + 1) == 0x80) {
    const unsigned d = byte(i + 2);
    if (d == 0x8E || d == 0x8F || d == 0xA8 || d == 0xA9) return 3;  // U+200E/F, U+2028/9
  }
  return 0;
}

std::string position_text(const Position& p) {
  return std::to_string(p.line) + ":" + std::to_string(p.column);
}

struct ExtensionName {
  std::string_view name;
  Extension flag;
};
// The names accepted inside `#![enable(...)]`, each with the flag that attributes() adds to the
// options.
constexpr ExtensionName kExtensions[] = {
    {"unwrap_newtypes", kUnwrapNewtypes},
    {"implicit_some", kImplicitSome},
    {"unwrap_variant_newtypes", kUnwrapVariantNewtypes},
    {"explicit_struct_names", kExplicitStructNames},
};

}  // namespace

// An error without a start, such as the nesting error of Writer, gives its bare message. With both
// ends the text looks like "2:5-2:9: message".
std::string Error::text() const {
  if (!start) return message;
  std::string where = position_text(*start);
  if (end) where += "-" + position_text(*end);
  return where + ": " + message;
}

namespace detail {

// Splits at commas and trims spaces only; empty pieces are dropped, so "a, b," gives "a" and "b".
// The results are views into `list` and are valid only as long as its characters are.
std::vector<std::string_view> split_fields(std::string_view list) {
  std::vector<std::string_view> names;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view name = list.substr(0, comma);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!name.empty()) names.push_back(name);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return names;
}

std::string describe_integer(bool is_signed, std::size_t bits) {
  return std::string(is_signed ? "a signed " : "an unsigned ") + std::to_string(bits) +
         "-bit integer";
}
std::string describe_float(std::size_t bits) {
  return "a " + std::to_string(bits) + "-bit floating point number";
}
std::string describe_tuple(std::size_t size) {
  return "a tuple of " + element_count(size);
}
std::string element_count(std::size_t count) {
  if (count == 0) return "zero elements";
  if (count == 1) return "one element";
  return std::to_string(count) + " elements";
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------

Parser::Parser(std::string_view text, Options options) : text_(text), options_(options) {
  // The scanning code relies on valid UTF-8, for instance when it steps over continuation bytes.
  // Bad text sets the error here, so the first skip_blank() already fails and nothing is read.
  if (!codec::valid_utf8(text)) fail_at("The text is not valid UTF-8", 0);
}

// Counts from the start of the text on each call; fail_at() and fail_span() call it only for the
// first error. Columns count characters, not bytes: in a line starting "é," the comma is two bytes
// in but at column 2, because the continuation byte of "é" is not counted.
Position Parser::position_of(std::size_t offset) const {
  Position p;
  for (std::size_t i = 0; i < offset && i < text_.size(); ++i) {
    const auto c = static_cast<unsigned char>(text_[i]);
    if (c == '\n') {
      ++p.line;
      p.column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++p.column;
    }
  }
  return p;
}

// Reports at the cursor. When the cursor has reached the end of the text, the caller's message is
// replaced, so callers need not tell a wrong character from a missing one.
bool Parser::fail(std::string message) {
  if (pos_ >= text_.size()) message = "Unexpected end of text";
  return fail_at(std::move(message), pos_);
}

// Keeps an error that is already there, so callers may report failure again on the way out without
// hiding the first cause. Returns false so that it can be used directly in a return statement.
bool Parser::fail_at(std::string message, std::size_t offset) {
  if (!error_) error_ = Error{std::move(message), position_of(offset), std::nullopt};
  return false;
}

bool Parser::fail_span(std::string message, std::size_t start, std::size_t end) {
  if (!error_) error_ = Error{std::move(message), position_of(start), position_of(end)};
  return false;
}

// Counts one more open group and fails beyond the limit, which bounds the recursion of
// skip_value() and skip_parens(). A successful call is paired with leave() once the group is
// closed; after a failure the count no longer matters, since the error stops all reading.
bool Parser::enter() {
  if (error_) return false;
  if (++depth_ > options_.nesting_limit) {
    return fail("Exceeded the nesting limit of " + std::to_string(options_.nesting_limit));
  }
  return true;
}

// Returns false only for an error. Reaching the end of the text counts as success, so callers
// still have to compare the cursor with the text size before reading a character.
bool Parser::skip_blank() {
  if (error_) return false;
  while (pos_ < text_.size()) {
    if (std::size_t n = blank_length(text_, pos_)) {
      pos_ += n;
    } else if (text_.compare(pos_, 2, "//") == 0) {
      const std::size_t eol = text_.find('\n', pos_);
      pos_ = eol == std::string_view::npos ? text_.size() : eol + 1;
    } else if (text_.compare(pos_, 2, "/*") == 0) {
      // Nested block comments, matched with a counter.
      const std::size_t start = pos_;
      std::size_t depth = 0;
      do {
        // Points at the opening of the outermost comment, since the end of the text would not show
        // which comment was left open.
        if (pos_ >= text_.size()) return fail_at("Unclosed block comment", start);
        if (text_.compare(pos_, 2, "/*") == 0) {
          ++depth;
          pos_ += 2;
        } else if (text_.compare(pos_, 2, "*/") == 0) {
          --depth;
          pos_ += 2;
        } else {
          ++pos_;
        }
      } while (depth > 0);
    } else {
      break;
    }
  }
  return true;
}

// Moves the cursor past blanks but leaves the token itself unread. End also stands for a recorded
// error, which is why callers check failed() before they report a message of their own.
Token Parser::next() {
  if (!skip_blank() || pos_ >= text_.size()) return Token::End;
  const char c = text_[pos_];
  const char d = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
  if (c == '"') return Token::String;
  if (c == 'r' && (d == '"' || d == '#')) return Token::String;
  if (c == '\'') return Token::Char;
  // An underscore before a digit counts as a number, so "_1" gets number()'s message about the
  // leading underscore instead of being read as a name.
  if (digit(c) || c == '+' || c == '-' || c == '.' || (c == '_' && digit(d))) return Token::Number;
  // Has to come before the identifier test, because both words also look like names. Only whole
  // words match: "info" is still an identifier.
  if (next_is_word("inf") || next_is_word("NaN")) return Token::Number;
  if (ident_start(c)) return Token::Identifier;
  if (c == '(') return Token::OpenParen;
  if (c == '[') return Token::OpenBracket;
  if (c == '{') return Token::OpenBrace;
  return Token::Other;
}

bool Parser::eat(char c) {
  if (!next_is(c)) return false;
  ++pos_;
  return true;
}

bool Parser::next_is(char c) {
  return skip_blank() && pos_ < text_.size() && text_[pos_] == c;
}

bool Parser::next_is_word(std::string_view word) {
  if (!skip_blank()) return false;
  if (text_.compare(pos_, word.size(), word) != 0) return false;
  const std::size_t after = pos_ + word.size();
  return after >= text_.size() || !ident_char(text_[after]);
}

// Records no error when there is no name; the caller decides whether that is a failure. The name
// returned is a view into the parsed text, and `start` is its byte offset.
bool Parser::identifier(std::string_view& out, std::size_t& start) {
  if (!skip_blank() || pos_ >= text_.size() || !ident_start(text_[pos_])) return false;
  const char d = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
  if (text_[pos_] == 'r' && (d == '"' || d == '#')) return false;  // a raw string
  start = pos_;
  std::size_t end = pos_ + 1;
  while (end < text_.size() && ident_char(text_[end])) ++end;
  out = text_.substr(start, end - start);
  pos_ = end;
  return true;
}

// Reads one escape with the cursor on the backslash and leaves the cursor after it. Decoded
// characters go to `out`, while \x bytes of 0x80 and above gather in `pending`: "\xC3\xA9" leaves
// two bytes there, which the caller must check and append as "é". Errors point at the backslash.
bool Parser::escape(std::string& out, std::string& pending) {
  const std::size_t at = pos_;  // the backslash
  ++pos_;
  if (pos_ >= text_.size()) return fail_at("Expected end of string", at);
  const char c = text_[pos_++];
  // Any other escape ends a run of \x bytes, so the run must be whole UTF-8 by now and has to
  // reach `out` before the new character to keep the order.
  if (c != 'x' && !pending.empty()) {
    if (!codec::valid_utf8(pending)) return fail_at("Not a valid byte-escaped Unicode character", at);
    out += pending;
    pending.clear();
  }
  switch (c) {
    case '\\': out += '\\'; return true;
    case '"': out += '"'; return true;
    case '\'': out += '\''; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case '0': out += '\0'; return true;
    case 'x': {
      int hi = pos_ < text_.size() ? hex_value(text_[pos_]) : -1;
      int lo = pos_ + 1 < text_.size() ? hex_value(text_[pos_ + 1]) : -1;
      if (hi < 0 || lo < 0) return fail_at("Non-hex digit found", at);
      pos_ += 2;
      // Bytes of 0x80 and above must together spell UTF-8 characters.
      pending += static_cast<char>(hi * 16 + lo);
      // An ASCII byte on its own is complete at once. After waiting bytes it joins them instead,
      // so "\xC3\x41" is later refused as invalid UTF-8.
      if (static_cast<unsigned char>(pending.back()) < 0x80 && pending.size() == 1) {
        out += pending;
        pending.clear();
      }
      return true;
    }
    case 'u': {
      if (pos_ >= text_.size() || text_[pos_] != '{') return fail_at("Missing { in Unicode escape", at);
      ++pos_;
      std::uint32_t value = 0;
      std::size_t count = 0;
      while (pos_ < text_.size() && text_[pos_] != '}') {
        const int h = hex_value(text_[pos_]);
        if (h < 0) {
          if (text_[pos_] == '"') return fail_at("No } at the end of Unicode escape", at);
          return fail_at("Non-hex digit found", at);
        }
        // Eight hexadecimal digits just fill 32 bits. Further digits are only counted, for the
        // message below, so the value cannot overflow.
        if (count < 8) value = value * 16 + static_cast<std::uint32_t>(h);
        ++count;
        ++pos_;
      }
      if (pos_ >= text_.size()) return fail_at("No } at the end of Unicode escape", at);
      ++pos_;
      if (count == 0 || count > 6) {
        return fail_at("Expected 1-6 digits, got " + std::to_string(count) +
                           " digits in Unicode escape",
                       at);
      }
      // Surrogates and values above U+10FFFF are not characters and have no valid UTF-8 form.
      if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return fail_at("Not a valid Unicode-escaped character", at);
      }
      codec::append_utf8(out, static_cast<char32_t>(value));
      return true;
    }
    default:
      return fail_at("Unknown escape character", at);
  }
}

// Reads a quoted or raw string and changes `out` only on success. Line breaks inside the quotes
// are kept as they are.
bool Parser::string(std::string& out) {
  if (next() != Token::String) return failed() ? false : fail("Expected string");
  const std::size_t start = pos_;
  std::string value;
  if (text_[pos_] == 'r') {
    ++pos_;
    std::size_t hashes = 0;
    while (pos_ < text_.size() && text_[pos_] == '#') {
      ++hashes;
      ++pos_;
    }
    if (pos_ >= text_.size() || text_[pos_] != '"') return fail("Expected string");
    ++pos_;
    // A raw string ends at a quote followed by as many hashes as it began with, and backslashes in
    // it are plain text. In r#"a"b"# the closing mark is "#, so the quote before b does not match
    // and the value is a"b.
    const std::string closing = "\"" + std::string(hashes, '#');
    const std::size_t end = text_.find(closing, pos_);
    if (end == std::string_view::npos) return fail_at("Expected end of string", start);
    value = text_.substr(pos_, end - pos_);
    pos_ = end + closing.size();
  } else {
    ++pos_;
    std::string pending;  // byte escapes not yet known to form whole characters
    for (;;) {
      if (pos_ >= text_.size()) return fail_at("Expected end of string", start);
      const char c = text_[pos_];
      if (c == '\\') {
        if (!escape(value, pending)) return false;
        continue;
      }
      // An ordinary character, the closing quote included, ends a run of byte escapes, so the run
      // is checked and appended before that character is handled.
      if (!pending.empty()) {
        if (!codec::valid_utf8(pending)) {
          return fail_at("Not a valid byte-escaped Unicode character", pos_);
        }
        value += pending;
        pending.clear();
      }
      ++pos_;
      if (c == '"') break;
      value += c;
    }
  }
  out = std::move(value);
  return true;
}

// Only checks the form and moves past it; the character is not handed back. Expects the cursor on
// the opening quote, as next() leaves it. Both '' and 'ab' are refused.
bool Parser::character() {
  const std::size_t start = pos_;
  ++pos_;  // the opening quote
  if (pos_ < text_.size() && text_[pos_] == '\\') {
    std::string scratch, pending;
    if (!escape(scratch, pending)) return false;
    if (!pending.empty() && !codec::valid_utf8(pending)) {
      return fail_at("Not a valid byte-escaped Unicode character", start);
    }
  } else if (pos_ < text_.size() && text_[pos_] != '\'') {
    ++pos_;
    while (pos_ < text_.size() && (static_cast<unsigned char>(text_[pos_]) & 0xC0) == 0x80) ++pos_;
  } else {
    return fail_at("Expected char", start);
  }
  if (pos_ >= text_.size() || text_[pos_] != '\'') return fail_at("Expected end of char", start);
  ++pos_;
  return true;
}

// Splits a number into sign, base and digits without converting it, so no range is checked here.
// `digits` holds neither sign, base prefix nor underscores: "-0xFF_0A" gives negative, base 16 and
// "FF0A". `start` and `end` enclose the text as written, sign included. `want_float` only chooses
// the wording of an error.
bool Parser::number(Number& n, bool want_float) {
  if (next() != Token::Number) return failed() ? false : fail("Expected integer");
  n = Number{};
  n.start = pos_;
  if (text_[pos_] == '+' || text_[pos_] == '-') {
    n.negative = text_[pos_] == '-';
    ++pos_;
  }
  // Unlike next_is_word(), this skips no blanks, so "- inf" is not taken for a number.
  const auto word_here = [&](std::string_view word) {
    const std::size_t after = pos_ + word.size();
    return text_.compare(pos_, word.size(), word) == 0 &&
           (after >= text_.size() || !ident_char(text_[after]));
  };
  if (word_here("inf") || word_here("NaN")) {
    n.is_float = true;
    n.infinite = text_[pos_] == 'i';
    n.not_a_number = !n.infinite;
    pos_ += 3;
    n.end = pos_;
    return true;
  }
  if (pos_ < text_.size() && text_[pos_] == '_') {
    return fail("Unexpected leading underscore in a number");
  }
  if (text_.compare(pos_, 2, "0x") == 0 || text_.compare(pos_, 2, "0o") == 0 ||
      text_.compare(pos_, 2, "0b") == 0) {
    n.base = text_[pos_ + 1] == 'x' ? 16 : text_[pos_ + 1] == 'o' ? 8 : 2;
    pos_ += 2;
    if (pos_ < text_.size() && text_[pos_] == '_') {
      return fail("Unexpected leading underscore in a number");
    }
    // Takes in every letter and digit that follows, so that a wrong one is named instead of ending
    // the number early: "0b12" fails with digit 2 for base 2.
    while (pos_ < text_.size() && ident_char(text_[pos_])) {
      const char c = text_[pos_];
      if (c != '_') {
        const int v = hex_value(c);
        if (v < 0 || static_cast<unsigned>(v) >= n.base) {
          return fail("Invalid digit " + std::string(1, c) + " for base " +
                      std::to_string(n.base) + " integers");
        }
        n.digits += c;
      }
      ++pos_;
    }
    if (n.digits.empty()) return fail("Expected integer");
    n.end = pos_;
    return true;
  }
  // Underscores are allowed in integers but not in floats, and which of the two this is shows only
  // later. The first one's offset is kept until then: "1_000" gives "1000", while "1_000.5" fails
  // at the underscore.
  std::size_t underscore = std::string_view::npos;
  auto run = [&] {
    std::size_t count = 0;
    while (pos_ < text_.size() && (digit(text_[pos_]) || text_[pos_] == '_')) {
      if (text_[pos_] == '_') {
        if (underscore == std::string_view::npos) underscore = pos_;
      } else {
        n.digits += text_[pos_];
        ++count;
      }
      ++pos_;
    }
    return count;
  };
  std::size_t digits = run();
  // A dot followed by a name is left unread, so "1.foo" gives the integer 1. The letter e is
  // excepted because it may begin an exponent, as in "1.e5". The digits on both sides are added
  // up, so "1." and ".5" pass and a lone "." does not.
  if (pos_ < text_.size() && text_[pos_] == '.' &&
      !(pos_ + 1 < text_.size() && ident_start(text_[pos_ + 1]) && text_[pos_ + 1] != 'e' &&
        text_[pos_ + 1] != 'E')) {
    n.is_float = true;
    n.digits += '.';
    ++pos_;
    digits += run();
  }
  if (digits > 0 && pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    n.is_float = true;
    n.digits += 'e';
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) n.digits += text_[pos_++];
    if (run() == 0) return fail("Expected float");
  }
  if (digits == 0) return fail(n.is_float || want_float ? "Expected float" : "Expected integer");
  if (n.is_float && underscore != std::string_view::npos) {
    return fail_at("Unexpected underscore in float", underscore);
  }
  // Letters stuck to an integer are an error here and not the start of a next token: "12ab"
  // reports digit a.
  if (!n.is_float && pos_ < text_.size() && ident_char(text_[pos_])) {
    return fail("Invalid digit " + std::string(1, text_[pos_]) + " for base 10 integers");
  }
  n.end = pos_;
  return true;
}

// Returns nothing for anything but a string, a number or a boolean. Numbers are quoted as written,
// so "-5" becomes "the signed integer `-5`".
std::optional<std::string> Parser::literal_here() {
  // Reads the literal at the cursor on a scratch copy of the cursor and describes it.
  const std::size_t start = pos_;
  std::optional<std::string> found;
  switch (next()) {
    case Token::String: {
      std::string value;
      if (string(value)) {
        Writer w;
        w.put_string(value);
        found = "the string " + w.out();
      }
      break;
    }
    case Token::Number: {
      Number n;
      if (number(n)) {
        const std::string written(text_.substr(n.start, n.end - n.start));
        found = (n.is_float ? "the floating point number `"
                 : n.negative ? "the signed integer `"
                              : "the unsigned integer `") +
                written + "`";
      }
      break;
    }
    case Token::Identifier:
      if (next_is_word("true") || next_is_word("false")) {
        found = std::string("the boolean `") + (text_[pos_] == 't' ? "true" : "false") + "`";
      }
      break;
    default:
      break;
  }
  // Only the cursor is restored. An error from a malformed literal stays recorded, and
  // fail_expected() relies on that.
  pos_ = start;
  return found;
}

// Reports a value of the wrong kind. If a literal stands at the cursor, the error names it and
// covers its whole stretch, as in "Expected an unsigned 8-bit integer but found the boolean `true`
// instead"; otherwise `fallback` is reported at the cursor.
bool Parser::fail_expected(const std::string& what, std::string fallback) {
  if (error_) return false;
  skip_blank();
  if (error_) return false;
  const std::size_t start = pos_;
  if (auto found = literal_here(); found && !error_) {
    // Find the literal's end for the stretch.
    Parser scratch(text_, options_);
    scratch.pos_ = start;
    std::string s;
    Number n;
    if (scratch.next() == Token::String) {
      scratch.string(s);
    } else if (scratch.next() == Token::Number) {
      scratch.number(n);
    } else {
      std::string_view word;
      std::size_t at;
      scratch.identifier(word, at);
    }
    return fail_span("Expected " + what + " but found " + *found + " instead", start, scratch.pos_);
  }
  if (error_) {
    // The literal itself is malformed: report that instead.
    return false;
  }
  return fail(std::move(fallback));
}

// Accepts named fields and tuple elements alike, even mixed, as well as "()" and a trailing comma.
// Expects the cursor on the opening parenthesis.
bool Parser::skip_parens() {
  if (!enter()) return false;
  ++pos_;  // "("
  for (;;) {
    if (eat(')')) break;
    // A field name with its colon, or a tuple element.
    const std::size_t before = pos_;
    std::string_view word;
    std::size_t at;
    // A name without a colon is itself the start of a value, as in "(Some(3))", so the cursor goes
    // back and skip_value() reads the name again.
    if (identifier(word, at) && !eat(':')) rewind(before);
    if (!skip_value()) return false;
    if (eat(',')) continue;
    if (eat(')')) break;
    return failed() ? false : fail("Expected closing `)`");
  }
  leave();
  return true;
}

// Moves past one value of any shape, checking its syntax but keeping nothing. Calls itself for the
// contents of groups, with enter() limiting the depth.
bool Parser::skip_value() {
  switch (next()) {
    case Token::End:
      return failed() ? false : fail("Unexpected end of text");
    case Token::String: {
      std::string scratch;
      return string(scratch);
    }
    case Token::Char:
      return character();
    case Token::Number: {
      Number n;
      return number(n);
    }
    case Token::Identifier: {
      std::string_view word;
      std::size_t at;
      identifier(word, at);
      // A name may stand alone, like true, or be followed by a group in parentheses, even after
      // blanks.
      if (next_is('(')) return skip_parens();
      return !failed();
    }
    case Token::OpenParen:
      return skip_parens();
    case Token::OpenBracket:
      if (!enter()) return false;
      ++pos_;
      for (;;) {
        if (eat(']')) break;
        if (!skip_value()) return false;
        if (eat(',')) continue;
        if (eat(']')) break;
        return failed() ? false : fail("Expected closing `]`");
      }
      leave();
      return true;
    case Token::OpenBrace:
      if (!enter()) return false;
      ++pos_;
      for (;;) {
        if (eat('}')) break;
        // A map key may be any value, not just a string or a name.
        if (!skip_value()) return false;
        if (!eat(':')) return failed() ? false : fail("Expected colon");
        if (!skip_value()) return false;
        if (eat(',')) continue;
        if (eat('}')) break;
        return failed() ? false : fail("Expected closing `}`");
      }
      leave();
      return true;
    case Token::Other:
      break;
  }
  // An unexpected character: show it whole, even when it takes several bytes.
  std::size_t end = pos_ + 1;
  while (end < text_.size() && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) ++end;
  return fail("Unexpected char '" + std::string(text_.substr(pos_, end - pos_)) + "'");
}

// Reads any number of `#![enable(...)]` lines and adds their flags to the options, so it has to
// run before the values those flags are meant for. Blanks are allowed around the names but not
// within the opening "#![enable(" or between the closing ")" and "]".
bool Parser::attributes() {
  while (next_is('#')) {
    constexpr std::string_view open = "#![enable(";
    if (text_.compare(pos_, open.size(), open) != 0) {
      return fail("Expected an `#![enable(...)]` attribute");
    }
    pos_ += open.size();
    for (;;) {
      // Tested before each name, which allows an empty list and a comma after the last name.
      if (next_is(')')) break;
      std::string_view word;
      std::size_t at;
      if (!identifier(word, at)) {
        return failed() ? false : fail("Expected closing `)]` after the enable attribute");
      }
      bool known = false;
      for (const auto& e : kExtensions) {
        if (e.name == word) {
          options_.extensions |= e.flag;
          known = true;
        }
      }
      if (!known) {
        return fail_span("Unknown extension `" + std::string(word) + "`", at, at + word.size());
      }
      if (!eat(',')) break;
    }
    if (failed()) return false;
    if (text_.compare(pos_, 2, ")]") != 0) {
      return fail("Expected closing `)]` after the enable attribute");
    }
    pos_ += 2;
  }
  return !failed();
}

// Blanks and comments may follow the value; any other text is an error.
bool Parser::finish() {
  if (!skip_blank()) return false;
  if (pos_ < text_.size()) return fail_at("Non-whitespace trailing characters", pos_);
  return true;
}

// ---------------------------------------------------------------------------------------------

bool Writer::enter() {
  if (error_) return false;
  if (++depth_ > limit_) {
    // There is no source text to point into, so the error has no position.
    error_ = Error{"Exceeded the nesting limit of " + std::to_string(limit_), std::nullopt,
                   std::nullopt};
    return false;
  }
  return true;
}

void Writer::put_string(std::string_view value) {
  out_ += '"';
  for (char c : value) {
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\n': out_ += "\\n"; break;
      case '\r': out_ += "\\r"; break;
      case '\t': out_ += "\\t"; break;
      case '\0': out_ += "\\0"; break;
      default:
        // The cast is needed where char is signed: bytes of 0x80 and above would be negative there
        // and be taken for control characters. With it they pass through unchanged, which keeps
        // UTF-8 text intact.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          static constexpr char kHex[] = "0123456789abcdef";
          out_ += "\\u{";
          if (static_cast<unsigned char>(c) >= 0x10) out_ += kHex[static_cast<unsigned char>(c) >> 4];
          out_ += kHex[static_cast<unsigned char>(c) & 0xF];
          out_ += '}';
        } else {
          out_ += c;
        }
    }
  }
  out_ += '"';
}

namespace {

// Shortest round-trip digits, laid out in fixed form between 1e-4 and 1e16 and in exponent
// form outside, with ".0" after a whole number in fixed form.
template <class F>
void format_float(std::string& out, F value) {
  if (std::isnan(value)) {
    out += std::signbit(value) ? "-NaN" : "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  // Zero is below the 1e-4 limit and would otherwise come out in exponent form; the sign of a
  // negative zero is kept.
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  char buf[64];
  // Without a precision, to_chars gives the fewest digits that read back as the same value. The
  // scientific form yields digits and exponent separately, to be laid out below.
  const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(result.ptr - buf));
  // sci is "[-]d[.ddd]e(+|-)xx".
  const std::size_t e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  const int exponent = std::stoi(std::string(sci.substr(e + 1)));
  const bool negative = mantissa.front() == '-';
  if (negative) mantissa.remove_prefix(1);
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  if (negative) out += '-';
  const F magnitude = std::fabs(value);
  if (magnitude >= static_cast<F>(1e16) || magnitude < static_cast<F>(1e-4)) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(exponent);
    return;
  }
  if (exponent >= 0) {
    // Digits before the point. 1500 is "1.5e+03", so the digits "15" are filled up to four and
    // give "1500.0"; 12.5 has digits "125" and two before the point.
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      out += digits;
      out.append(whole - digits.size(), '0');
      out += ".0";
    } else {
      out += digits.substr(0, whole);
      out += '.';
      out += digits.substr(whole);
    }
  } else {
    out += "0.";
    // The exponent counts the first nonzero digit's place, so one zero fewer follows the point:
    // 0.00123 has exponent -3 and gets two zeros before "123".
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
}

}  // namespace

void Writer::put_float(double value) { format_float(out_, value); }
// Formatted as a float and not widened to double, because the shortest digits depend on the type:
// 0.1f gives "0.1", but as a double it would need many more digits.
void Writer::put_float(float value) { format_float(out_, value); }

}  // namespace notation
