// The 900 ms request gate on a manual clock: the waits it asks for, their
// order, and the stop that ends them.
#include "modes/aram/mayhem/recommendations/request_gate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn::modes::aram::mayhem::recommendations {
namespace {

using namespace std::chrono_literals;

// Records each wait and moves the clock by it, as if it had been slept.
struct FakeSleep {
  util::ManualClock& clock;
  std::vector<std::chrono::nanoseconds> waits;
  RequestGate::Sleep fn() {
    return [this](std::stop_token stop, std::chrono::nanoseconds d) {
      waits.push_back(d);
      if (stop.stop_requested()) return false;
      clock.advance(d);
      return true;
    };
  }
};

TEST(RequestGate, SpacesPassesByNineHundredMilliseconds) {
  util::ManualClock clock;
  FakeSleep sleep{clock, {}};
  RequestGate gate(clock, sleep.fn());
  std::stop_source stop;
  EXPECT_TRUE(gate.pass(stop.get_token()));  // the first never waits
  EXPECT_TRUE(gate.pass(stop.get_token()));
  EXPECT_TRUE(gate.pass(stop.get_token()));
  EXPECT_EQ(sleep.waits, (std::vector<std::chrono::nanoseconds>{900ms, 900ms}));

  sleep.waits.clear();
  clock.advance(1500ms);
  EXPECT_TRUE(gate.pass(stop.get_token()));
  clock.advance(900ms);  // exactly 900 ms: no wait
  EXPECT_TRUE(gate.pass(stop.get_token()));
  clock.advance(300ms);
  EXPECT_TRUE(gate.pass(stop.get_token()));
  EXPECT_EQ(sleep.waits, (std::vector<std::chrono::nanoseconds>{600ms}));
}

TEST(RequestGate, StopEndsTheWaitAndLetsNothingThrough) {
  util::ManualClock clock;
  FakeSleep sleep{clock, {}};
  RequestGate gate(clock, sleep.fn());
  std::stop_source stop;
  ASSERT_TRUE(gate.pass(stop.get_token()));
  stop.request_stop();
  EXPECT_FALSE(gate.pass(stop.get_token()));
}

// On the real clock: callers waiting in line are let through in arrival order,
// each at least 900 ms after the one before; a stop frees the waiting ones at once.
TEST(RequestGate, ServesWaitingCallersInArrivalOrderAndEndsOnStop) {
  const auto& clock = util::SystemClock::instance();
  RequestGate gate(clock);
  std::stop_source stop;
  ASSERT_TRUE(gate.pass(stop.get_token()));
  std::mutex m;
  std::vector<int> order;
  std::vector<std::jthread> callers;
  for (int i = 0; i < 3; ++i) {
    callers.emplace_back([&, i] {
      const bool passed = gate.pass(stop.get_token());
      std::lock_guard lock(m);
      order.push_back(passed ? i : -1);
    });
    std::this_thread::sleep_for(30ms);  // fixes the arrival order
  }
  const auto start = clock.steady_now();
  std::this_thread::sleep_for(1000ms);  // the first waiter is through, the second waits
  stop.request_stop();
  callers.clear();
  EXPECT_LT(clock.steady_now() - start, 1500ms);
  EXPECT_EQ(order, (std::vector<int>{0, -1, -1}));
}

}  // namespace
}  // namespace vorn::modes::aram::mayhem::recommendations
