#include "util/scrub.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace vorn::util {
namespace {

// True when `text` holds at `k` the escape "%XY" of `byte`, hex digits of either case.
bool escape_of(std::string_view text, std::size_t k, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto upper = [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  };
  return k + 2 < text.size() && text[k] == '%' && upper(text[k + 1]) == kHex[byte >> 4] &&
         upper(text[k + 2]) == kHex[byte & 15];
}

// The end of the longest copy of `secret` that starts at `start`, or none.
// Each byte may be matched in several lengths ('%' raw or "%25", a space raw,
// '+' or "%20"), so every reachable position is carried along: a greedy
// choice could miss a copy.
std::optional<std::size_t> copy_end(std::string_view text, std::size_t start,
                                    std::string_view secret) {
  std::vector<std::size_t> at{start}, next;
  for (char want : secret) {
    next.clear();
    for (std::size_t k : at) {
      if (k >= text.size()) continue;
      if (text[k] == want || (want == ' ' && text[k] == '+')) next.push_back(k + 1);
      if (escape_of(text, k, static_cast<unsigned char>(want))) next.push_back(k + 3);
    }
    std::sort(next.begin(), next.end());
    next.erase(std::unique(next.begin(), next.end()), next.end());
    if (next.empty()) return std::nullopt;
    std::swap(at, next);
  }
  return at.back();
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
