#pragma once
// A whole number read from a text that holds it alone: a process id of /proc, a
// field of a stat line, a part of a lock link's target, a byte range's bound.
#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>
#include <system_error>

namespace vorn::util {

// `text` as a number of type T in decimal digits (with a leading '-' for a
// signed T), and nothing else: none for an empty text, any other byte (a
// space, a '+') or a number beyond T. The same under every locale.
template <std::integral T>
std::optional<T> parse_whole(std::string_view text) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace vorn::util
