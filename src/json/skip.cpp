#include "json/skip.h"

namespace vorn::json {
namespace {

// Calls `visit(i)` for each byte outside strings from `from` on, until it
// returns true; the place where it did, or npos.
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

}  // namespace

std::size_t skip_string(std::string_view text, std::size_t quote) {
  bool escaped = false;
  for (std::size_t i = quote + 1; i < text.size(); ++i) {
    const char c = text[i];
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
        if (depth > 0) --depth;
        return false;
      default:
        return false;
    }
  });
}

}  // namespace vorn::json
