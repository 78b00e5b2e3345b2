/*
 * Single-pass byte scans without recursion: both bracket searches pass a depth-counting callback
 * to find_outside_strings, which jumps over strings with skip_string.
 */
#include "json/skip.h"

namespace vorn::json {
std::size_t skip_string(std::string_view text, std::size_t quote) {
  bool escaped = false;
  for (std::size_t i = quote + 1; i < text.size(); ++i) {
    const char c = text[i];
    // Two backslashes before a quote cancel out: the second only clears the flag, so the quote
    // ends the string.
    if (escaped)
      escaped = false;
    else if (c == '\\')
      escaped = true;
    else if (c == '"')
      return i + 1;
  }
  return std::string_view::npos;
}

std::size_t skip_bracketed(std::string_view text, std::size_t open, char open_char,
                           char close_char) {
  int depth = 0;
  const std::size_t close = find_outside_strings(text, open, [&](std::size_t i) {
    if (text[i] == open_char) {
      ++depth;
    } else if (text[i] == close_char) {
      if (depth == 1) return true;
      --depth;
    }
    return false;
  });
  // npos + 1 would wrap to 0 and look like a position.
  return close == std::string_view::npos ? close : close + 1;
}

std::size_t find_open_at_level(std::string_view text, int level) {
  int depth = 0;
  return find_outside_strings(text, 0, [&](std::size_t i) {
    switch (text[i]) {
      case '[':
      case '{':
        return ++depth >= level;
      case ']':
      case '}':
        // In "][" the stray close leaves 0, so the "[" still opens level 1.
        if (depth > 0) --depth;
        return false;
      default:
        return false;
    }
  });
}

}  // namespace vorn::json
