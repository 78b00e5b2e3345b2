/*
 * Decodes the body of a JSON string by copying plain runs and turning escapes into characters.
 * unescape_string walks the text and hands every backslash to read_escape, which reports the
 * character and where the escape ends; the walk resumes there. Faults carry a kind and a place and
 * pass upwards unchanged. No state is kept between calls.
 */
#include "json/unescape.h"

#include "util/ascii.h"
#include "util/utf8.h"

namespace vorn::json {
namespace {

std::unexpected<StringError> fault(StringFault kind, std::size_t at) {
  return std::unexpected(StringError{kind, at});
}

// The code unit of the four hex digits at `at`.
std::expected<char32_t, StringError> hex4(std::string_view text, std::size_t at) {
  // The first test keeps the unsigned subtraction from wrapping. Fewer than four remaining bytes
  // count as end of text, even if one of them is no hex digit.
  if (at > text.size() || text.size() - at < 4) return fault(StringFault::EndOfText, text.size());
  char32_t unit = 0;
  for (std::size_t k = at; k < at + 4; ++k) {
    const int digit = util::hex_digit(text[k]);
    if (digit < 0) return fault(StringFault::InvalidHexDigit, k + 1);
    unit = unit << 4 | static_cast<char32_t>(digit);
  }
  return unit;
}

bool is_high(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::expected<Escape, StringError> read_escape(std::string_view text, std::size_t at) {
  // The caller guarantees a backslash at `at`; only the byte behind it is checked.
  if (at + 1 >= text.size()) return fault(StringFault::EndOfText, text.size());
  const char e = text[at + 1];
  switch (e) {
    case '"':
    case '\\':
    case '/':
      return Escape{static_cast<char32_t>(e), at + 2};
    case 'b':
      return Escape{U'\b', at + 2};
    case 'f':
      return Escape{U'\f', at + 2};
    case 'n':
      return Escape{U'\n', at + 2};
    case 'r':
      return Escape{U'\r', at + 2};
    case 't':
      return Escape{U'\t', at + 2};
    case 'u':
      break;
    default:
      return fault(StringFault::InvalidEscape, at + 2);
  }
  const auto unit = hex4(text, at + 2);
  if (!unit) return std::unexpected(unit.error());
  // A low surrogate cannot come first, so it fails without looking further.
  if (is_low(*unit)) return fault(StringFault::LoneSurrogate, at + 6);
  if (!is_high(*unit)) return Escape{*unit, at + 6};
  // A high surrogate: the \u escape of a low one must follow.
  for (std::size_t k = at + 6; k < at + 8; ++k) {
    // The end is tested per byte, so a text cut after the backslash is EndOfText, not NoLowEscape.
    if (k >= text.size()) return fault(StringFault::EndOfText, text.size());
    if (text[k] != (k == at + 6 ? '\\' : 'u')) return fault(StringFault::NoLowEscape, k + 1);
  }
  const auto low = hex4(text, at + 8);
  if (!low) return std::unexpected(low.error());
  if (!is_low(*low)) return fault(StringFault::LoneSurrogate, at + 12);
  return Escape{0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00), at + 12};
}

std::expected<std::size_t, StringError> unescape_string(std::string_view text, std::size_t from,
                                                        std::string& out) {
  std::size_t i = from;
  for (;;) {
    // The cast in the loop keeps bytes from 0x80 up from looking negative, and so like control
    // characters, where char is signed.
    std::size_t run = i;
    while (run < text.size() && text[run] != '"' && text[run] != '\\' &&
           static_cast<unsigned char>(text[run]) >= 0x20)
      ++run;
    out.append(text.substr(i, run - i));
    i = run;
    if (i == text.size()) return fault(StringFault::EndOfText, text.size());
    if (text[i] == '"') return i;
    if (text[i] != '\\') return fault(StringFault::ControlCharacter, i + 1);
    const auto escape = read_escape(text, i);
    if (!escape) return std::unexpected(escape.error());
    util::utf8::append(out, escape->character);
    i = escape->end;
  }
}

}  // namespace vorn::json
