#pragma once
// Text helpers for what the League client and the process table hand us:
// bytes that may not be UTF-8, and Unicode white space.
#include <string>
#include <string_view>

namespace vorn::lcu::text {

// `bytes` as UTF-8: each byte that does not start a valid sequence becomes U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

// True for the characters with the Unicode White_Space property.
bool is_unicode_space(char32_t c);

// Decodes the character at `pos` of valid UTF-8 `s`; sets `len` to its byte length.
char32_t decode_at(std::string_view s, std::size_t pos, std::size_t& len);

// `s` without Unicode white space at both ends.
std::string_view trim(std::string_view s);

// ASCII letters a-z to A-Z (or back); other bytes unchanged.
std::string ascii_upper(std::string_view s);
std::string ascii_lower(std::string_view s);

}  // namespace vorn::lcu::text
