#pragma once
// The program's one UTF-8 decoder. Well-formed means the Unicode definition:
// no overlong forms, no surrogates (U+D800-U+DFFF), nothing above U+10FFFF.
// Where text is repaired ("lossy"), each maximal subpart of an ill-formed
// sequence becomes one U+FFFD, as Unicode and the WHATWG Encoding Standard
// prescribe: the longest prefix of a well-formed sequence that stands there, or
// a single byte that begins none. So "\xE2\x82" (a cut-off three-byte form) is
// one U+FFFD, "\xFF\xFE" two, and "\xF0\x80" two (0x80 cannot follow 0xF0).
#include <cstddef>
#include <string>
#include <string_view>

namespace vorn::util::utf8 {

// One step of decoding at a place of a text.
struct Decoded {
  char32_t scalar;     // the character, or U+FFFD where none is well-formed
  std::size_t length;  // bytes taken: 1-4, for an ill-formed place its maximal subpart
  bool valid;
};

// Decodes at `pos` (< text.size()).
Decoded decode_at(std::string_view text, std::size_t pos);

// True when all of `text` is well-formed.
bool is_valid(std::string_view text);

// `bytes` with each maximal ill-formed subpart replaced by U+FFFD.
std::string to_lossy(std::string_view bytes);

// The number of Unicode scalar values in `text`; an ill-formed subpart counts
// as one, as it would after `to_lossy`.
std::size_t count_scalars(std::string_view text);

// Appends the UTF-8 form of the scalar value `c` (not a surrogate, <= U+10FFFF).
void append(std::string& out, char32_t c);

}  // namespace vorn::util::utf8
