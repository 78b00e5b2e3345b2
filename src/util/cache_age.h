#pragma once
// The age rule of every cache: a copy is fresh while its age at `now` is under
// the caller's limit. A stamp later than `now` (a clock set back, a file from
// elsewhere) is no proof of freshness, and an age beyond the 64-bit range is
// far from fresh: both count as stale. Stamps and `now` share one unit and
// epoch (milliseconds of a record's updatedAt, nanoseconds of a file's mtime).
#include <cstdint>
#include <optional>

namespace vorn::util {

// now - stamp, or none when the stamp lies after `now` or the difference
// leaves the 64-bit range.
inline std::optional<std::int64_t> age_at(std::int64_t now, std::int64_t stamp) {
  std::int64_t age = 0;
  if (__builtin_sub_overflow(now, stamp, &age) || age < 0) return std::nullopt;
  return age;
}

// Whether the limit itself is still fresh.
enum class AgeLimit { Below, UpTo };

inline bool is_fresh_age(std::int64_t now, std::int64_t stamp, std::int64_t limit,
                         AgeLimit edge = AgeLimit::Below) {
  const auto age = age_at(now, stamp);
  if (!age) return false;
  return edge == AgeLimit::Below ? *age < limit : *age <= limit;
}

}  // namespace vorn::util
