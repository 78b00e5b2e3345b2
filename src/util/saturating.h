#pragma once
// Sums of counts that come from outside, held at the ends of the 64-bit range
// instead of overflowing.
#include <cstdint>
#include <limits>

namespace vorn::util {

// a + b, held at the ends of the signed 64-bit range.
inline std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  return b > 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

// a - b, held at the ends of the signed 64-bit range.
inline std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (!__builtin_sub_overflow(a, b, &r)) return r;
  return b < 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

}  // namespace vorn::util
