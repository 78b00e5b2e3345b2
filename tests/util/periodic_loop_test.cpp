#include "util/periodic_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "support/fake_lcu.h"
#include "util/clock.h"
#include "util/runtime.h"

namespace vorn::util {
namespace {

using namespace std::chrono_literals;
using Ns = std::chrono::nanoseconds;

// A loop whose time is a ManualClock: the sleeper moves the clock instead of
// sleeping, and records each pause with the time it began.
struct FakeTime {
  ManualClock clock;
  struct Pause {
    Ns at;
    Ns length;
  };
  std::vector<Pause> pauses;
  Ns now() const { return clock.steady_now().time_since_epoch(); }
  Sleeper sleeper() {
    return [this](std::stop_token stop, Ns d) {
      pauses.push_back({now(), d});
      clock.advance(d);
      return !stop.stop_requested();
    };
  }
};

TEST(PeriodicLoop, PauseCountsFromTheEndOfTheRoundAndTheRoundChoosesIt) {
  FakeTime time;
  std::stop_source stop;
  const std::vector<Ns> chosen = {800ms, 120ms, 120ms, 800ms};
  std::vector<Ns> starts, ends;
  PeriodicLoop loop{.name = "test", .first_delay = 800ms, .period = 800ms, .sleep = time.sleeper()};
  run_periodic_loop(loop, stop.get_token(), [&](std::stop_token) {
    starts.push_back(time.now());
    time.clock.advance(300ms);  // the round's own work takes time
    ends.push_back(time.now());
    Ns next = chosen[starts.size() - 1];
    if (starts.size() == chosen.size()) stop.request_stop();
    return next;
  });
  ASSERT_EQ(starts.size(), chosen.size());
  ASSERT_EQ(time.pauses.size(), chosen.size());  // the first delay, then one per round but the last
  EXPECT_EQ(time.pauses[0].length, Ns(800ms));
  EXPECT_EQ(starts[0] - time.pauses[0].at, Ns(800ms));
  for (std::size_t i = 1; i < starts.size(); ++i) {
    EXPECT_EQ(time.pauses[i].at, ends[i - 1]) << "round " << i;
    EXPECT_EQ(time.pauses[i].length, chosen[i - 1]) << "round " << i;
    EXPECT_EQ(starts[i] - ends[i - 1], chosen[i - 1]) << "round " << i;
  }
}

TEST(PeriodicLoop, ARoundThatThrowsIsLoggedAndTheLoopGoesOn) {
  testing::LogCapture log;
  FakeTime time;
  std::stop_source stop;
  int rounds = 0;
  PeriodicLoop loop{.name = "probe", .target = "LCU", .period = 2s, .sleep = time.sleeper()};
  run_periodic_loop(loop, stop.get_token(), [&](std::stop_token) -> Ns {
    ++rounds;
    if (rounds == 1) throw std::runtime_error("boom");
    if (rounds == 2) throw 7;
    stop.request_stop();
    return 5s;
  });
  EXPECT_EQ(rounds, 3);
  ASSERT_EQ(time.pauses.size(), 2u);  // no first delay; none after the round that stopped
  EXPECT_EQ(time.pauses[0].length, Ns(2s));
  EXPECT_EQ(time.pauses[1].length, Ns(2s));
  EXPECT_TRUE(log.contains("ERROR LCU: probe round failed: boom"));
  EXPECT_TRUE(log.contains("ERROR LCU: probe round failed"));
}

TEST(PeriodicLoop, StopEndsTheLoopAtOnceWithTheRealSleep) {
  Runtime rt;
  std::atomic<int> rounds{0};
  spawn_periodic_loop(rt, PeriodicLoop{.name = "slow", .period = 1h}, [&](std::stop_token) -> Ns {
    ++rounds;
    return std::chrono::hours(1);
  });
  while (rounds.load() == 0) std::this_thread::yield();
  EXPECT_TRUE(rt.stop(std::chrono::hours(1)));  // hangs for an hour if the pause ignored stop
  EXPECT_EQ(rounds.load(), 1);
}

TEST(PeriodicLoop, StoppedBeforeTheFirstRoundRunsNone) {
  FakeTime time;
  std::stop_source stop;
  stop.request_stop();
  int rounds = 0;
  PeriodicLoop loop{.name = "none", .first_delay = 800ms, .sleep = time.sleeper()};
  run_periodic_loop(loop, stop.get_token(), [&](std::stop_token) -> Ns {
    ++rounds;
    return 1s;
  });
  EXPECT_EQ(rounds, 0);
  EXPECT_TRUE(time.pauses.empty());
}

}  // namespace
}  // namespace vorn::util
