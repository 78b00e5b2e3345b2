// The 900 ms request gate on a manual clock: the waits it asks for, their
// order, and the stop that ends them.
#include "modes/aram/mayhem/recommendations/request_gate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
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

// A sleep the test ends: each wait is recorded and blocks until the test lets
// it through (the clock then moves by it) or stop is requested.
struct HeldSleep {
  explicit HeldSleep(util::ManualClock& c) : clock(c) {}
  util::ManualClock& clock;
  std::mutex m;
  std::condition_variable_any cv;
  std::vector<std::chrono::nanoseconds> waits;
  std::size_t let_through = 0;
  RequestGate::Sleep fn() {
    return [this](std::stop_token stop, std::chrono::nanoseconds d) {
      std::unique_lock lock(m);
      waits.push_back(d);
      const std::size_t mine = waits.size();
      cv.notify_all();
      if (!cv.wait(lock, stop, [&] { return let_through >= mine; })) return false;
      clock.advance(d);
      return true;
    };
  }
  void wait_for_waits(std::size_t n) {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return waits.size() >= n; });
  }
  void let_one_through() {
    std::lock_guard lock(m);
    ++let_through;
    cv.notify_all();
  }
};

// Callers that come together wait in line: one at a time holds the gate and
// waits out the spacing, the next waits a whole 900 ms after it was let
// through; a stop frees the one waiting and the one still in line.
TEST(RequestGate, WaitingCallersPassOneAtATimeAndStopFreesTheRest) {
  util::ManualClock clock;
  HeldSleep sleep{clock};
  RequestGate gate(clock, sleep.fn());
  std::stop_source stop;
  ASSERT_TRUE(gate.pass(stop.get_token()));
  std::mutex m;
  int passed = 0, stopped = 0;
  std::vector<std::jthread> callers;
  for (int i = 0; i < 3; ++i)
    callers.emplace_back([&] {
      const bool through = gate.pass(stop.get_token());
      std::lock_guard lock(m);
      ++(through ? passed : stopped);
    });
  sleep.wait_for_waits(1);
  sleep.let_one_through();
  sleep.wait_for_waits(2);  // the next one holds the gate now
  stop.request_stop();
  callers.clear();
  EXPECT_EQ(passed, 1);
  EXPECT_EQ(stopped, 2);
  EXPECT_EQ(sleep.waits, (std::vector<std::chrono::nanoseconds>{900ms, 900ms}));
}

}  // namespace
}  // namespace vorn::modes::aram::mayhem::recommendations
