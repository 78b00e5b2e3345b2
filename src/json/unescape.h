#pragma once
// The text of one JSON string, read from just behind its opening quote to its
// closing quote with the escapes decoded: \" \\ \/ \b \f \n \r \t and \uXXXX
// (four hex digits of either case; a high surrogate only with the \u escape of
// a low one right behind it, the pair giving one character). Every other byte
// from 0x20 up stands for itself; whether the raw bytes are UTF-8 is left to
// the reader (each has its own rule for that). The readers share these rules
// but differ in what a fault does, so the fault comes back named, with its
// place, for each reader to word. Pure.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace vorn::json {

enum class StringFault {
  EndOfText,         // the text ends inside the string (an escape or before the closing quote)
  ControlCharacter,  // a raw byte below 0x20
  InvalidEscape,     // a backslash before a byte that begins no escape
  InvalidHexDigit,   // a byte that is no hex digit among the four of a \u escape
  LoneSurrogate,     // a low surrogate first, or a high one with the \u escape of no low one
  NoLowEscape,       // a high surrogate followed by anything but a \u escape
};

struct StringError {
  StringFault fault;
  // Just behind the byte where the fault shows: the control character, the
  // byte after the backslash, the bad hex digit, the last hex digit of the
  // surrogate, the byte where "\u" should stand; text.size() at the end of text.
  std::size_t at;
};

struct Escape {
  char32_t character;  // the character the escape stands for
  std::size_t end;     // just behind the escape (behind the low half of a pair)
};

// The escape whose backslash stands at `at`.
std::expected<Escape, StringError> read_escape(std::string_view text, std::size_t at);

// Appends to `out` the string whose text starts at `from` (just behind the
// opening quote, at most text.size()) and gives the place of its closing quote.
// On a fault `out` keeps what was decoded before it.
std::expected<std::size_t, StringError> unescape_string(std::string_view text, std::size_t from,
                                                        std::string& out);

}  // namespace vorn::json
