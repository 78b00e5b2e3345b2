/*
 * Checks when a cached value still counts as fresh, and that subtracting extreme time stamps gives
 * no age instead of a wrapped one.
 */
#include "util/cache_age.h"

#include <gtest/gtest.h>

#include <limits>

namespace vorn::util {
namespace {

TEST(CacheAge, FutureStampsAndOverflowAreStale) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* name;
    std::int64_t now, stamp, limit;
    AgeLimit edge;
    bool want;
  };
  // An age equal to the limit is fresh with UpTo and stale with Below. In the last row -2 minus
  // kMax is one below the smallest 64-bit value.
  const Case cases[] = {
      {"just written", 1000, 1000, 10, AgeLimit::Below, true},
      {"one short of the limit", 1009, 1000, 10, AgeLimit::Below, true},
      {"at the limit, below", 1010, 1000, 10, AgeLimit::Below, false},
      {"at the limit, up to", 1010, 1000, 10, AgeLimit::UpTo, true},
      {"past the limit, up to", 1011, 1000, 10, AgeLimit::UpTo, false},
      {"stamped in the future", 1000, 1001, 10, AgeLimit::UpTo, false},
      {"oldest stamp overflows", 1000, kMin, kMax, AgeLimit::UpTo, false},
      {"newest stamp at a negative now", -2, kMax, kMax, AgeLimit::UpTo, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_fresh_age(c.now, c.stamp, c.limit, c.edge), c.want);
  }
  EXPECT_EQ(age_at(5, 2), 3);
  // 0 minus kMin would be 2^63, one more than kMax.
  EXPECT_FALSE(age_at(0, kMin));
}

}  // namespace
}  // namespace vorn::util
