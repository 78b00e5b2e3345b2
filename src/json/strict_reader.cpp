/*
 * Reads one JSON text from front to back without building a tree. A typed read skips white space,
 * looks at the next byte and moves the shared position pos_ past what it takes. Lists, maps and
 * records call back into the caller, which reads the value from the same reader, so a callback has
 * to consume one whole value before the next comma or bracket is looked for. A value of the wrong
 * kind goes through invalid_type, which reads scalars only to name them. depth_ counts the open
 * containers. An error returns at once and rewinds neither pos_ nor depth_, so reading cannot
 * resume after it.
 */
#include "json/strict_reader.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "json/nesting.h"
#include "json/unescape.h"
#include "util/utf8.h"

namespace vorn::json {
namespace {

// Just the four bytes JSON counts as white space; a form feed or vertical tab is not skipped and
// surfaces as an unexpected byte.
bool is_ws(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// For a JSON number that std::from_chars finds out of range: true when it is
// too large (its first significant digit stands above the units), false when
// it is too small and rounds to zero.
bool is_out_of_range_large(std::string_view literal) {
  std::size_t i = literal.starts_with('-') ? 1 : 0;
  // Integer digits count upwards from the first nonzero one, so "123" ends at 3. With no such
  // digit before the point, the fraction sets it: "0.001" gives 1 - 3 = -2.
  long long place = 0;  // decimal place of the first significant digit, units = 1
  bool found = false;
  for (; i < literal.size() && is_digit(literal[i]); ++i) {
    if (!found && literal[i] != '0') {
      found = true;
      place = 0;
    }
    if (found) ++place;
  }
  if (i < literal.size() && literal[i] == '.') {
    ++i;
    long long fraction = 0;
    for (; i < literal.size() && is_digit(literal[i]); ++i) {
      ++fraction;
      if (!found && literal[i] != '0') {
        found = true;
        place = 1 - fraction;
      }
    }
  }
  // All digits are zero, so the value is zero whatever exponent follows, as in "0e999".
  if (!found) return false;
  // The cap applied per digit keeps a very long exponent from overflowing the long long.
  long long exponent = 0;
  if (i < literal.size() && (literal[i] == 'e' || literal[i] == 'E')) {
    ++i;
    bool negative = i < literal.size() && literal[i] == '-';
    if (i < literal.size() && (literal[i] == '-' || literal[i] == '+')) ++i;
    for (; i < literal.size() && is_digit(literal[i]); ++i)
      exponent = std::min<long long>(exponent * 10 + (literal[i] - '0'), 1'000'000'000);
    if (negative) exponent = -exponent;
  }
  // "1e400" gives 1 + 400 = 401 and is too large; "1e-400" gives -399 and is too small. The sign
  // of the sum is enough because the caller already knows that the number does not fit.
  return place + exponent > 0;
}

// The words of a string's fault in the reader's error texts.
std::string_view fault_text(StringFault fault) {
  // A bad escape letter and a bad hex digit share one wording. EndOfText leaves the switch for the
  // return below it.
  switch (fault) {
    case StringFault::ControlCharacter:
      return "control character (\\u0000-\\u001F) found while parsing a string";
    case StringFault::InvalidEscape:
    case StringFault::InvalidHexDigit:
      return "invalid escape";
    case StringFault::LoneSurrogate:
      return "lone leading surrogate in hex escape";
    case StringFault::NoLowEscape:
      return "unexpected end of hex escape";
    case StringFault::EndOfText:
      break;
  }
  return "EOF while parsing a string";
}

}  // namespace

// Takes the shortest digits that read back as the same double and sets the decimal point by
// itself. For 12.5, std::to_chars writes "1.25e+01": digits becomes "125", exp10 is 1, kk is 2 and
// k is -1, so the point goes behind two digits.
std::string float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // The sign bit is asked instead of value < 0, so that negative zero keeps its minus.
  std::string out = std::signbit(value) ? "-" : "";
  double a = std::fabs(value);
  if (a == 0) return out + "0.0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  auto e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exp10 = 0;
  std::string_view exponent = sci.substr(e + 1);
  // std::from_chars accepts no leading plus; with the "+" left in, exp10 would stay 0.
  if (exponent.starts_with('+')) exponent.remove_prefix(1);
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), exp10);
  int length = static_cast<int>(digits.size());
  int kk = exp10 + 1;  // place of the decimal point, counted from the first digit
  int k = kk - length;
  // A whole number: k zeros fill the gap up to the point. 1e15 has kk 16 and k 15 and is written
  // out in full, while 1e16 has kk 17 and falls through to the exponent form.
  if (k >= 0 && kk <= 16) {
    out += digits + std::string(static_cast<std::size_t>(k), '0') + ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(kk)) + "." +
           digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    // 0.0001 has exponent -4 and so kk -3, which puts three zeros between the point and the digit.
    out += "0." + std::string(static_cast<std::size_t>(-kk), '0') + digits;
  } else if (length == 1) {
    out += digits + "e" + std::to_string(kk - 1);
  } else {
    out += digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(kk - 1);
  }
  return out;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  // The bytes are taken as unsigned so that those of multi-byte UTF-8 characters, 0x80 and up, are
  // not mistaken for values below 0x20 where char is signed.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F)
          out += fmt::format("\\u{{{:x}}}", c);
        else
          out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Rescans the text from its start, so line and column cost nothing until an error is built. The
// column is the number of bytes between the last newline before index and index itself: it is 0
// right behind a newline.
std::string StrictReader::error_at(std::string_view message, std::size_t index) const {
  index = std::min(index, text_.size());
  std::size_t line = 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (text_[i] == '\n') {
      ++line;
      start = i + 1;
    }
  }
  return fmt::format("{} at line {} column {}", message, line, index - start);
}

// For errors about a byte that was looked at but not consumed: counting one further makes the
// column name that byte. With "[x" and pos_ at 1 the column is 2. At the end of the text the
// position stays at the end.
std::string StrictReader::peek_error(std::string_view message) const {
  return error_at(message, std::min(text_.size(), pos_ + 1));
}

void StrictReader::skip_ws() {
  while (!at_end() && is_ws(peek())) ++pos_;
}

// The caller has already consumed the first letter. A wrong byte is consumed before it is
// reported, so the column includes it. What follows the word is not checked here: in "nullx" the x
// is left for the next read to reject.
Result<void> StrictReader::parse_ident(std::string_view rest) {
  for (char want : rest) {
    if (at_end()) return std::unexpected(error_here("EOF while parsing a value"));
    char got = text_[pos_++];
    if (got != want) return std::unexpected(error_here("expected ident"));
  }
  return {};
}

Result<std::string> StrictReader::parse_str() {
  std::string out;
  const auto closing = unescape_string(text_, pos_, out);
  if (!closing) {
    // The fault's place lies just behind the offending byte, so moving pos_ there first gives
    // error_here the right column.
    pos_ = closing.error().at;
    return std::unexpected(error_here(fault_text(closing.error().fault)));
  }
  pos_ = *closing + 1;
  // unescape_string copies raw bytes without judging them, so the decoded text is checked here.
  // pos_ is already behind the closing quote, and the error names that place.
  if (!util::utf8::is_valid(out)) return std::unexpected(error_here("invalid unicode code point"));
  return out;
}

// Expects pos_ at the first digit, behind any minus sign, which is why a negative literal starts
// one byte earlier. The digits are checked by hand against the JSON grammar; integers that fit
// come straight from the accumulated significand, and everything else is converted from the
// literal's text.
Result<StrictReader::Number> StrictReader::parse_number(bool positive) {
  std::size_t start = positive ? pos_ : pos_ - 1;
  if (at_end()) return std::unexpected(error_here("EOF while parsing a value"));
  char first = text_[pos_++];
  bool is_float = false;
  bool overflow = false;
  std::uint64_t significand = 0;
  // A zero may not lead further digits: "01" is refused, while "0", "0.5" and "0e1" go on.
  if (first == '0') {
    if (!at_end() && is_digit(peek())) return std::unexpected(peek_error("invalid number"));
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<std::uint64_t>(first - '0');
    while (!at_end() && is_digit(peek())) {
      auto digit = static_cast<std::uint64_t>(peek() - '0');
      // Tests before multiplying, since the product itself would wrap. With 1844674407370955161
      // read so far, a 5 still fits and gives the 64-bit maximum, but a 6 sets overflow. The
      // remaining digits are still consumed, and the number then becomes a Float.
      if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
      if (!overflow) significand = significand * 10 + digit;
      ++pos_;
    }
  } else {
    return std::unexpected(error_here("invalid number"));
  }
  if (!at_end() && peek() == '.') {
    is_float = true;
    ++pos_;
    bool any = false;
    while (!at_end() && is_digit(peek())) {
      ++pos_;
      any = true;
    }
    if (!any) {
      if (at_end()) return std::unexpected(peek_error("EOF while parsing a value"));
      return std::unexpected(peek_error("invalid number"));
    }
  }
  if (!at_end() && (peek() == 'e' || peek() == 'E')) {
    is_float = true;
    ++pos_;
    if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
    if (at_end()) return std::unexpected(error_here("EOF while parsing a value"));
    if (!is_digit(text_[pos_++])) return std::unexpected(error_here("invalid number"));
    while (!at_end() && is_digit(peek())) ++pos_;
  }
  Number n{};
  if (!is_float && !overflow) {
    if (positive) {
      n.kind = Number::Unsigned;
      n.u = significand;
      return n;
    }
    // "-0" is left out here and becomes the Float -0.0, because an integer cannot hold the sign;
    // the integer reads therefore refuse it. Magnitudes up to 9223372036854775808 fit, one more
    // than the positive maximum.
    if (significand != 0 &&
        significand <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
      n.kind = Number::Signed;
      // The lowest value has no positive counterpart in std::int64_t, so it is named directly and
      // not reached by negation.
      n.i = significand == static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1
                ? std::numeric_limits<std::int64_t>::min()
                : -static_cast<std::int64_t>(significand);
      return n;
    }
  }
  // std::from_chars reads the JSON number grammar without the C locale, which
  // the desktop toolkit sets from the environment (a decimal comma otherwise
  // turns "12.5" into 12).
  std::string_view literal = text_.substr(start, pos_ - start);
  double d = 0;
  auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), d);
  (void)end;
  // On this error std::from_chars leaves d untouched and does not tell overflow from underflow, so
  // the literal itself has to be examined.
  if (ec == std::errc::result_out_of_range) {
    // Underflow gives zero of the written sign; only overflow is refused.
    if (is_out_of_range_large(literal)) return std::unexpected(error_here("number out of range"));
    d = literal.front() == '-' ? -0.0 : 0.0;
  }
  if (std::isinf(d)) return std::unexpected(error_here("number out of range"));
  n.kind = Number::Float;
  n.d = d;
  return n;
}

// The finished message comes back as the value; the error side is used when the value at hand is
// itself malformed, such as "nul". Callers fail with whichever text they get. The text must not be
// at its end, since the first byte is read unchecked.
Result<std::string> StrictReader::invalid_type(std::string_view wanted) {
  std::string found;
  char c = peek();
  switch (c) {
    case 'n':
      ++pos_;
      VORN_TRY_VOID(parse_ident("ull"));
      found = "null";
      break;
    case 't':
      ++pos_;
      VORN_TRY_VOID(parse_ident("rue"));
      found = "boolean `true`";
      break;
    case 'f':
      ++pos_;
      VORN_TRY_VOID(parse_ident("alse"));
      found = "boolean `false`";
      break;
    case '"': {
      ++pos_;
      VORN_TRY(s, parse_str());
      found = "string " + quoted(s);
      break;
    }
    // Arrays and objects are named without being read, so the column stays in front of the
    // bracket, whereas scalars are consumed and the column falls behind them.
    case '[':
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    default: {
      if (c != '-' && !is_digit(c)) return std::unexpected(peek_error("expected value"));
      bool positive = c != '-';
      if (!positive) ++pos_;
      VORN_TRY(n, parse_number(positive));
      if (n.kind == Number::Unsigned)
        found = fmt::format("integer `{}`", n.u);
      else if (n.kind == Number::Signed)
        found = fmt::format("integer `{}`", n.i);
      else
        found = fmt::format("floating point `{}`", float_text(n.d));
    }
  }
  return error_here(fmt::format("invalid type: {}, expected {}", found, wanted));
}

Result<std::string> StrictReader::read_string() {
  skip_ws();
  if (at_end()) return std::unexpected(peek_error("EOF while parsing a value"));
  if (peek() != '"') {
    // Both outcomes are failures: the type error if the value was well formed, otherwise the
    // syntax error found while reading it.
    auto e = invalid_type("a string");
    return std::unexpected(e ? *e : e.error());
  }
  ++pos_;
  return parse_str();
}

// A number where a number of the kind `wanted` is asked; any other value is
// the invalid-type error.
Result<StrictReader::Number> StrictReader::read_number(std::string_view wanted) {
  skip_ws();
  if (at_end()) return std::unexpected(peek_error("EOF while parsing a value"));
  char c = peek();
  if (c != '-' && !is_digit(c)) {
    auto e = invalid_type(wanted);
    return std::unexpected(e ? *e : e.error());
  }
  // c keeps the sign after pos_ has moved past it, so it can still tell parse_number which case it
  // has.
  if (c == '-') ++pos_;
  return parse_number(c != '-');
}

// The kind depends on how the number is written, not only on its value: "5" is accepted, but "5.0"
// and "5e0" are Floats and refused. The number is already consumed, so a range error points behind
// it.
Result<std::int64_t> StrictReader::read_i64() {
  VORN_TRY(n, read_number("i64"));
  switch (n.kind) {
    case Number::Signed:
      return n.i;
    case Number::Unsigned:
      if (n.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::unexpected(
            error_here(fmt::format("invalid value: integer `{}`, expected i64", n.u)));
      return static_cast<std::int64_t>(n.u);
    case Number::Float:
      break;
  }
  return std::unexpected(
      error_here(fmt::format("invalid type: floating point `{}`, expected i64", float_text(n.d))));
}

// Integers above the 64-bit maximum arrive as Floats: 18446744073709551616 is reported as floating
// point `1.8446744073709552e19`.
Result<std::uint64_t> StrictReader::read_u64() {
  VORN_TRY(n, read_number("u64"));
  switch (n.kind) {
    case Number::Unsigned:
      return n.u;
    case Number::Signed:
      return std::unexpected(
          error_here(fmt::format("invalid value: integer `{}`, expected u64", n.i)));
    case Number::Float:
      break;
  }
  return std::unexpected(
      error_here(fmt::format("invalid type: floating point `{}`, expected u64", float_text(n.d))));
}

Result<std::uint32_t> StrictReader::read_u32() {
  VORN_TRY(n, read_number("u32"));
  switch (n.kind) {
    case Number::Unsigned:
      // The number was parsed at 64 bits, so the narrower range has to be tested before the cast,
      // which would silently drop the high bits: 4294967296 would become 0.
      if (n.u > std::numeric_limits<std::uint32_t>::max())
        return std::unexpected(
            error_here(fmt::format("invalid value: integer `{}`, expected u32", n.u)));
      return static_cast<std::uint32_t>(n.u);
    case Number::Signed:
      return std::unexpected(
          error_here(fmt::format("invalid value: integer `{}`, expected u32", n.i)));
    case Number::Float:
      break;
  }
  return std::unexpected(
      error_here(fmt::format("invalid type: floating point `{}`, expected u32", float_text(n.d))));
}

Result<double> StrictReader::read_f64() {
  VORN_TRY(n, read_number("f64"));
  switch (n.kind) {
    case Number::Unsigned:
      // Integers are accepted as doubles, rounded when they need more than 53 bits:
      // 9007199254740993 becomes 9007199254740992.
      return static_cast<double>(n.u);
    case Number::Signed:
      return static_cast<double>(n.i);
    case Number::Float:
      return n.d;
  }
  return n.d;
}

Result<bool> StrictReader::read_bool() {
  skip_ws();
  if (at_end()) return std::unexpected(peek_error("EOF while parsing a value"));
  if (peek() == 't' || peek() == 'f') {
    bool value = peek() == 't';
    ++pos_;
    VORN_TRY_VOID(parse_ident(value ? "rue" : "alse"));
    return value;
  }
  auto e = invalid_type("a boolean");
  return std::unexpected(e ? *e : e.error());
}

// Skips white space even when it gives false, so the next typed read starts at the value. A value
// that begins with n but is not null is an error, not false.
Result<bool> StrictReader::read_null_if_next() {
  skip_ws();
  if (at_end() || peek() != 'n') return false;
  ++pos_;
  VORN_TRY_VOID(parse_ident("ull"));
  return true;
}

Result<void> StrictReader::open_container(char open, const char* what) {
  skip_ws();
  if (at_end()) return std::unexpected(peek_error("EOF while parsing a value"));
  if (peek() != open) {
    auto e = invalid_type(what);
    return std::unexpected(e ? *e : e.error());
  }
  // Tested before anything is consumed, so the column names the bracket. At most kNestingLimit - 1
  // containers can be open at once.
  if (depth_ + 1 >= kNestingLimit) return std::unexpected(peek_error(kTooDeep));
  ++depth_;
  ++pos_;
  return {};
}

// Moves to the next element of an open array: true when one follows (the
// reader stands at it), false at the closing bracket (not consumed).
Result<bool> StrictReader::next_element(bool& first) {
  skip_ws();
  if (at_end()) return std::unexpected(peek_error("EOF while parsing a list"));
  char c = peek();
  // Tested before the comma rule, so an empty array ends at once and a closing bracket right after
  // an element is accepted.
  if (c == ']') return false;
  // From the second element on, a comma is required. In "[,1]" the first call gives true while
  // standing at the comma, and the element's own read then refuses it.
  if (!first) {
    if (c != ',') return std::unexpected(peek_error("expected `,` or `]`"));
    ++pos_;
    skip_ws();
    if (at_end()) return std::unexpected(peek_error("EOF while parsing a value"));
    if (peek() == ']') return std::unexpected(peek_error("trailing comma"));
  }
  first = false;
  return true;
}

// Closes an array; anything but the closing bracket is an element too many.
Result<void> StrictReader::end_list() {
  skip_ws();
  if (at_end()) return std::unexpected(peek_error("EOF while parsing a list"));
  if (peek() == ']') {
    ++pos_;
    return {};
  }
  // Reached from read_positional when the array holds more values than there are fields. The comma
  // is stepped over so that the error points at the extra value: "[1,2,3]" read for two fields
  // fails at column 6.
  if (peek() == ',') {
    ++pos_;
    skip_ws();
    if (!at_end() && peek() == ']') return std::unexpected(peek_error("trailing comma"));
  }
  return std::unexpected(peek_error("trailing characters"));
}

Result<void> StrictReader::read_list(
    const std::function<Result<void>(StrictReader&)>& read_element) {
  VORN_TRY_VOID(open_container('[', "a sequence"));
  bool first = true;
  for (;;) {
    VORN_TRY(more, next_element(first));
    if (!more) break;
    VORN_TRY_VOID(read_element(*this));
  }
  // The loop ended at the closing bracket without consuming it; end_list steps over it.
  --depth_;
  return end_list();
}

Result<std::string_view> StrictReader::read_raw_value() {
  skip_ws();
  // Taken after the white space, and skip_value stops right behind the value, so the view has no
  // padding at either end. It points into the reader's text and is valid only as long as that
  // storage is.
  const std::size_t start = pos_;
  VORN_TRY_VOID(skip_value(depth_));
  return text_.substr(start, pos_ - start);
}

Result<void> StrictReader::read_map(
    const std::function<Result<void>(std::string key, StrictReader&)>& read_member) {
  VORN_TRY_VOID(open_container('{', "a map"));
  bool first = true;
  for (;;) {
    VORN_TRY(key, next_key(first));
    if (!key) break;
    VORN_TRY_VOID(expect_colon());
    VORN_TRY_VOID(read_member(std::move(*key), *this));
  }
  // next_key stopped at the closing brace; this steps over it.
  ++pos_;
  --depth_;
  return {};
}

// Moves to the next member of an open object: its key (the reader stands
// behind it), or nothing at the closing brace (not consumed).
Result<std::optional<std::string>> StrictReader::next_key(bool& first) {
  skip_ws();
  if (at_end()) return std::unexpected(peek_error("EOF while parsing an object"));
  if (peek() == '}') return std::optional<std::string>{};
  if (!first) {
    if (peek() != ',') return std::unexpected(peek_error("expected `,` or `}`"));
    ++pos_;
    skip_ws();
    if (at_end()) return std::unexpected(peek_error("EOF while parsing a value"));
    if (peek() == '}') return std::unexpected(peek_error("trailing comma"));
  }
  first = false;
  if (peek() != '"') return std::unexpected(peek_error("key must be a string"));
  ++pos_;
  VORN_TRY(key, parse_str());
  return std::optional<std::string>(std::move(key));
}

Result<void> StrictReader::expect_colon() {
  skip_ws();
  if (at_end()) return std::unexpected(peek_error("EOF while parsing an object"));
  if (peek() != ':') return std::unexpected(peek_error("expected `:`"));
  ++pos_;
  return {};
}

// Checks a value by the same rules as the typed reads, recursing into containers. The depth
// travels as an argument and depth_ stays unchanged; callers pass depth_ so that the containers
// already open count towards the limit, which also bounds the recursion.
Result<void> StrictReader::skip_value(int depth) {
  skip_ws();
  if (at_end()) return std::unexpected(peek_error("EOF while parsing a value"));
  char c = peek();
  switch (c) {
    case 'n':
      ++pos_;
      return parse_ident("ull");
    case 't':
      ++pos_;
      return parse_ident("rue");
    case 'f':
      ++pos_;
      return parse_ident("alse");
    case '"': {
      ++pos_;
      // The decoded text is thrown away, but bad escapes and invalid UTF-8 still fail, even under
      // a key nobody asked for.
      VORN_TRY_VOID(parse_str());
      return {};
    }
    case '[': {
      if (depth + 1 >= kNestingLimit) return std::unexpected(peek_error(kTooDeep));
      ++pos_;
      bool first = true;
      for (;;) {
        VORN_TRY(more, next_element(first));
        if (!more) break;
        VORN_TRY_VOID(skip_value(depth + 1));
      }
      ++pos_;
      return {};
    }
    case '{': {
      if (depth + 1 >= kNestingLimit) return std::unexpected(peek_error(kTooDeep));
      ++pos_;
      bool first = true;
      for (;;) {
        VORN_TRY(key, next_key(first));
        if (!key) break;
        VORN_TRY_VOID(expect_colon());
        VORN_TRY_VOID(skip_value(depth + 1));
      }
      ++pos_;
      return {};
    }
    default:
      if (c == '-' || is_digit(c)) {
        if (c == '-') ++pos_;
        VORN_TRY_VOID(parse_number(c != '-'));
        return {};
      }
      return std::unexpected(peek_error("expected value"));
  }
}

Result<std::vector<bool>> StrictReader::read_positional(
    std::string_view name, std::span<const Field> fields,
    const std::function<Result<void>(std::size_t)>& read_field) {
  // read_record has already seen the opening bracket at pos_, so it is not tested again.
  if (depth_ + 1 >= kNestingLimit) return std::unexpected(peek_error(kTooDeep));
  ++depth_;
  ++pos_;
  std::vector<bool> seen(fields.size(), false);
  bool first = true;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    VORN_TRY(more, next_element(first));
    if (!more) {
      // The array ended after i values. That is an error only if one of the remaining fields is
      // required: with three fields and one value, a required second or third field gives "invalid
      // length 1". Otherwise the rest stay false in seen.
      for (std::size_t k = i; k < fields.size(); ++k) {
        if (!fields[k].required) continue;
        ++pos_;  // the closing bracket
        return std::unexpected(error_here(fmt::format(
            "invalid length {}, expected {} with {} elements", i, name, fields.size())));
      }
      break;
    }
    seen[i] = true;
    VORN_TRY_VOID(read_field(i));
  }
  --depth_;
  // Covers both ways out of the loop: a short array stands at its closing bracket, a full one may
  // still hold surplus values.
  VORN_TRY_VOID(end_list());
  return seen;
}

Result<std::vector<bool>> StrictReader::read_record(
    std::string_view name, std::span<const Field> fields,
    const std::function<Result<void>(std::size_t)>& read_field, bool accept_array) {
  skip_ws();
  if (at_end()) return std::unexpected(peek_error("EOF while parsing a value"));
  if (accept_array && peek() == '[') return read_positional(name, fields, read_field);
  if (peek() != '{') {
    auto e = invalid_type(name);
    return std::unexpected(e ? *e : e.error());
  }
  if (depth_ + 1 >= kNestingLimit) return std::unexpected(peek_error(kTooDeep));
  ++depth_;
  ++pos_;
  std::vector<bool> seen(fields.size(), false);
  bool first = true;
  for (;;) {
    VORN_TRY(key, next_key(first));
    if (!key) break;
    // fields.size() stands for "no such key". The search is linear and the first match wins.
    std::size_t index = fields.size();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].key == *key) {
        index = i;
        break;
      }
    }
    // Refused before the colon and the second value are read; for `{"a":1,"a":2}` the column is
    // 10, just behind the repeated key.
    if (index < fields.size() && seen[index]) {
      skip_ws();
      return std::unexpected(error_here(fmt::format("duplicate field `{}`", *key)));
    }
    VORN_TRY_VOID(expect_colon());
    if (index == fields.size()) {
      // depth_ already includes this object, so nesting inside an ignored value meets the same
      // limit.
      VORN_TRY_VOID(skip_value(depth_));
      continue;
    }
    seen[index] = true;
    VORN_TRY_VOID(read_field(index));
  }
  ++pos_;
  --depth_;
  // Runs only once the closing brace is consumed, so a missing field is reported behind the
  // object, and any syntax error inside it is reported first.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].required && !seen[i])
      return std::unexpected(error_here(fmt::format("missing field `{}`", fields[i].key)));
  }
  return seen;
}

// Needed because the value reads stop right behind their value: "1 2" passes read_i64 and is
// refused only here.
Result<void> StrictReader::finish() {
  skip_ws();
  if (!at_end()) return std::unexpected(peek_error("trailing characters"));
  return {};
}

}  // namespace vorn::json
