#include "util/unicode_space.h"

#include "util/utf8.h"

namespace vorn::util {

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = 0;  // behind the last character that is not white space
  bool leading = true;
  for (std::size_t i = 0; i < text.size();) {
    const auto d = utf8::decode_at(text, i);
    const bool space = d.valid && is_unicode_space(d.scalar);
    if (leading && space) start = i + d.length;
    if (!space) {
      leading = false;
      end = i + d.length;
    }
    i += d.length;
  }
  return leading ? text.substr(text.size()) : text.substr(start, end - start);
}

}  // namespace vorn::util
