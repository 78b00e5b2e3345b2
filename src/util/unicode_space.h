#pragma once
// Unicode white space (the White_Space property: ASCII blanks and controls
// 9-13, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F,
// U+3000) at the ends of UTF-8 text. Bytes that are not well-formed UTF-8 are
// never white space, so trimming never cuts a character in half.
#include <string_view>

namespace vorn::util {

// True for the characters with the White_Space property.
bool is_unicode_space(char32_t c);

// `text` without white space at both ends (a view into `text`).
std::string_view trim_unicode_space(std::string_view text);

// True when `text` holds nothing but white space (the empty text included).
inline bool is_unicode_blank(std::string_view text) {
  return trim_unicode_space(text).empty();
}

}  // namespace vorn::util
