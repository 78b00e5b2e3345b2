#pragma once
// Skipping over JSON text without reading it: for the scanners that cut a
// value out of page text before a reader sees it, and for the parser's place
// of a too deep value. A string runs from a double quote to the next double
// quote that no backslash escapes; a backslash escapes the byte after it,
// whatever that is. Nothing is checked, so the text need not be JSON. Pure.
#include <cstddef>
#include <string_view>

namespace vorn::json {

// Just behind the string whose opening quote stands at `quote`; npos when the
// text ends inside it.
std::size_t skip_string(std::string_view text, std::size_t quote);

// Just behind the `close_char` that ends the value opening at `open` (where
// `open_char` stands). Only `open_char` and `close_char` outside strings are
// counted: a "]" inside braces counts when they are brackets. npos when the
// text ends first.
std::size_t skip_bracketed(std::string_view text, std::size_t open, char open_char,
                           char close_char);

// Calls `visit(i)` for each byte outside strings from `from` on, until it
// returns true; the place where it did, or npos (the text ended, or ended
// inside a string).
template <class Visit>
std::size_t find_outside_strings(std::string_view text, std::size_t from, Visit visit) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '"') {
      i = skip_string(text, i);
      if (i == std::string_view::npos) return i;
      --i;  // the loop steps onto the byte behind the string
    } else if (visit(i)) {
      return i;
    }
  }
  return std::string_view::npos;
}

// The first "[" or "{" outside strings that opens level `level` (the outermost
// is level 1), brackets and braces counted together; a close never takes the
// count below zero. npos when none does.
std::size_t find_open_at_level(std::string_view text, int level);

}  // namespace vorn::json
