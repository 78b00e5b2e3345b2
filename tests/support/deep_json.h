#pragma once
// JSON texts nested far beyond what any reader takes, for the tests that show
// such input is refused instead of ending the program.
#include <cstddef>
#include <string>
#include <string_view>

namespace vorn::testing {

// `levels` arrays, one inside the other, around `inner`: "[[[inner]]]".
inline std::string nested_arrays(std::size_t levels, std::string_view inner = "") {
  std::string text(levels, '[');
  text += inner;
  text.append(levels, ']');
  return text;
}

// The depth the tests use: far beyond any stack a recursive walk could take.
inline constexpr std::size_t kDeep = 100'000;

}  // namespace vorn::testing
