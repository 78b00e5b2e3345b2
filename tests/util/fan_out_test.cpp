#include "util/fan_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "util/runtime.h"

namespace vorn::util {
namespace {

TEST(FanOut, ResultsInItemOrderWithEachFailureItsOwn) {
  const std::vector<int> items = {0, 1, 2, 3, 4, 5, 6, 7};
  auto out = fan_out(items, 3, [](const int& i) -> std::expected<int, std::string> {
    if (i == 2) throw std::runtime_error("two broke");
    if (i == 5) throw 5;
    if (i == 6) return std::unexpected(std::string("six failed"));
    return i * 10;
  });
  ASSERT_EQ(out.size(), items.size());
  for (int i : items) {
    if (i == 2)
      EXPECT_EQ(out[i].error(), "two broke");
    else if (i == 5)
      EXPECT_EQ(out[i].error(), "unknown error");
    else if (i == 6)
      EXPECT_EQ(out[i].error(), "six failed");
    else
      EXPECT_EQ(out[i].value(), i * 10) << i;
  }
  EXPECT_TRUE(fan_out(std::vector<int>{}, 4, [](const int& i) { return i; }).empty());
}

TEST(FanOut, NeverMoreThanTheLimitAtOnce) {
  struct Case {
    const char* name;
    std::size_t items, limit;
  };
  for (const Case& c : {Case{"four of twelve", 12, 4}, Case{"one at a time", 5, 1},
                        Case{"limit above the count", 3, 8}, Case{"zero is one", 4, 0}}) {
    const std::size_t together = std::min(c.items, std::max<std::size_t>(c.limit, 1));
    std::latch all_in(static_cast<std::ptrdiff_t>(together));
    std::atomic<std::size_t> in_flight{0}, most{0};
    std::vector<std::size_t> items(c.items);
    for (std::size_t i = 0; i < c.items; ++i) items[i] = i;
    auto out = fan_out(items, c.limit, [&](const std::size_t& i) {
      std::size_t now = ++in_flight;
      std::size_t seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      // The first items start together: they meet here, so the limit is reached.
      if (i < together) all_in.arrive_and_wait();
      --in_flight;
      return i;
    });
    EXPECT_EQ(most.load(), together) << c.name;
    for (std::size_t i = 0; i < c.items; ++i) EXPECT_EQ(out[i].value(), i) << c.name;
  }
}

TEST(FanOut, NeverRunsOnTheCallersPool) {
  Runtime rt(1);  // one thread: an item queued on it would wait for its own caller
  std::promise<std::pair<std::thread::id, std::set<std::thread::id>>> result;
  rt.spawn([&] {
    std::mutex m;
    std::set<std::thread::id> ids;
    auto out = fan_out(std::vector<int>{1, 2, 3, 4, 5, 6}, 2, [&](const int& i) {
      std::lock_guard lock(m);
      ids.insert(std::this_thread::get_id());
      return i;
    });
    result.set_value({std::this_thread::get_id(), ids});
  });
  auto [caller, ids] = result.get_future().get();
  EXPECT_FALSE(ids.contains(caller));
  EXPECT_LE(ids.size(), 2u);
  rt.stop(std::chrono::hours(1));
}

TEST(FanOut, ItemsAfterStopDoNotStart) {
  std::stop_source stop;
  std::atomic<int> ran{0};
  auto out = fan_out(
      std::vector<int>{0, 1, 2, 3}, 1,
      [&](const int& i, std::stop_token token) {
        ++ran;
        if (i == 1) stop.request_stop();
        return token.stop_requested();
      },
      stop.get_token());
  EXPECT_EQ(ran.load(), 2);
  EXPECT_EQ(out[0].value(), false);
  EXPECT_EQ(out[1].value(), true);  // the running item saw the token
  EXPECT_EQ(out[2].error(), kFanOutStopped);
  EXPECT_EQ(out[3].error(), kFanOutStopped);
}

}  // namespace
}  // namespace vorn::util
