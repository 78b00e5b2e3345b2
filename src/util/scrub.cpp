#include "util/scrub.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "util/ascii.h"
#include "util/utf8.h"

namespace vorn::util {
namespace {

// True when `text` holds at `k` the `digits` hex digits of `value`, of either case.
bool hex_at(std::string_view text, std::size_t k, unsigned value, int digits) {
  if (k + static_cast<std::size_t>(digits) > text.size()) return false;
  for (int d = 0; d < digits; ++d)
    if (hex_digit(text[k + d]) != static_cast<int>((value >> (4 * (digits - 1 - d))) & 15))
      return false;
  return true;
}

// The letter of JSON's two-character escape of `byte` ('\/', '\"', '\n', ...), or 0.
char short_escape(char byte) {
  switch (byte) {
    case '"':
      return '"';
    case '\\':
      return '\\';
    case '/':
      return '/';
    case '\b':
      return 'b';
    case '\f':
      return 'f';
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    case '\t':
      return 't';
    default:
      return 0;
  }
}

// The end of JSON's "\uXXXX" spelling of `c` at `k` (a surrogate pair above
// U+FFFF), or none.
std::optional<std::size_t> unicode_escape_end(std::string_view text, std::size_t k, char32_t c) {
  const auto unit_at = [&](std::size_t at, unsigned unit) {
    return at + 1 < text.size() && text[at] == '\\' && text[at + 1] == 'u' &&
           hex_at(text, at + 2, unit, 4);
  };
  if (c < 0x10000) {
    if (unit_at(k, c)) return k + 6;
    return std::nullopt;
  }
  const unsigned v = c - 0x10000;
  if (unit_at(k, 0xD800 + (v >> 10)) && unit_at(k + 6, 0xDC00 + (v & 0x3FF))) return k + 12;
  return std::nullopt;
}

// The end of the longest copy of `secret` that starts at `start`, or none.
// Each byte may be matched in several lengths ('%' raw or "%25", a space raw,
// '+' or "%20", '/' raw or "\/"), and a JSON "\uXXXX" stands for a whole
// character of one to four bytes, so every reachable place is carried along
// for each length of the secret matched: a greedy choice could miss a copy.
std::optional<std::size_t> copy_end(std::string_view text, std::size_t start,
                                    std::string_view secret) {
  std::vector<std::vector<std::size_t>> reach(secret.size() + 1);
  reach[0].push_back(start);
  for (std::size_t j = 0; j < secret.size(); ++j) {
    auto& at = reach[j];
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    const char want = secret[j];
    const char letter = short_escape(want);
    const auto character = utf8::decode_at(secret, j);
    for (std::size_t k : at) {
      if (k >= text.size()) continue;
      if (text[k] == want || (want == ' ' && text[k] == '+')) reach[j + 1].push_back(k + 1);
      if (text[k] == '%' && hex_at(text, k + 1, static_cast<unsigned char>(want), 2))
        reach[j + 1].push_back(k + 3);
      if (letter && text[k] == '\\' && k + 1 < text.size() && text[k + 1] == letter)
        reach[j + 1].push_back(k + 2);
      if (character.valid)
        if (auto end = unicode_escape_end(text, k, character.scalar))
          reach[j + character.length].push_back(*end);
    }
  }
  const auto& ends = reach[secret.size()];
  if (ends.empty()) return std::nullopt;
  return *std::max_element(ends.begin(), ends.end());
}

}  // namespace

std::string scrub_secret(std::string_view text, std::string_view secret) {
  if (secret.empty()) return std::string(text);
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (auto end = copy_end(text, i, secret)) {
      out += "***";
      i = *end;
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace vorn::util
