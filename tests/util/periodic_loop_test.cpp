#include "util/periodic_loop.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "logging/log.h"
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
  spawn_periodic_loop(rt, "slow", [&](std::stop_token) {
    return LoopParts{PeriodicLoop{.name = "slow", .period = 1h}, [&](std::stop_token) -> Ns {
                       ++rounds;
                       return std::chrono::hours(1);
                     }};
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

// The order of what a loop did: "pause <ms>", "round <n>", "idle <n>".
struct Trace {
  std::vector<std::string> events;
  Sleeper sleeper() {
    return [this](std::stop_token stop, Ns d) {
      events.push_back(
          "pause " +
          std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()));
      return !stop.stop_requested();
    };
  }
};

// The idle wait runs after every round, a round that threw included, and before
// that round's pause; a wait that went on leaves the round's chosen pause as it
// was, and a round that threw is followed by the pause the loop picks for it.
TEST(PeriodicLoopIdleWait, RunsAfterEachRoundAndBeforeItsPause) {
  Trace trace;
  std::stop_source stop;
  int rounds = 0;
  PeriodicLoop loop{.name = "idle",
                    .first_delay = 800ms,
                    .period = 2s,
                    .sleep = trace.sleeper(),
                    .idle_wait =
                        [&](std::stop_token token) {
                          trace.events.push_back("idle " + std::to_string(rounds));
                          return !token.stop_requested();
                        },
                    .failure_pause = [] { return Ns(30ms); }};
  run_periodic_loop(loop, stop.get_token(), [&](std::stop_token) -> Ns {
    trace.events.push_back("round " + std::to_string(++rounds));
    if (rounds == 2) throw std::runtime_error("boom");
    if (rounds == 3) stop.request_stop();
    return 120ms;
  });
  const std::vector<std::string> want = {"pause 800", "round 1",  "idle 1",  "pause 120", "round 2",
                                         "idle 2",    "pause 30", "round 3", "idle 3"};
  EXPECT_EQ(trace.events, want);
}

// A wait that returns false ends the loop at once: no pause and no round follow.
TEST(PeriodicLoopIdleWait, FalseEndsTheLoop) {
  Trace trace;
  std::stop_source stop;
  int rounds = 0, waits = 0;
  PeriodicLoop loop{
      .name = "idle", .period = 1s, .sleep = trace.sleeper(), .idle_wait = [&](std::stop_token) {
        return ++waits < 2;
      }};
  run_periodic_loop(loop, stop.get_token(), [&](std::stop_token) -> Ns {
    trace.events.push_back("round " + std::to_string(++rounds));
    return 250ms;
  });
  const std::vector<std::string> want = {"round 1", "pause 250", "round 2"};
  EXPECT_EQ(trace.events, want);
  EXPECT_EQ(waits, 2);
}

// The loop is built on its own thread, which carries the given name, with the
// runtime's stop token; its rounds run there, and what it built goes with it,
// on that thread (a connection only that thread may use opens and closes there).
TEST(PeriodicLoop, SpawnBuildsTheLoopOnItsNamedThread) {
  struct Kept {
    explicit Kept(std::thread::id& gone_on) : gone_on(gone_on) {}
    ~Kept() { gone_on = std::this_thread::get_id(); }
    std::thread::id& gone_on;
  };
  Runtime rt;
  std::thread::id built_on, round_on, gone_on;
  std::string thread_name;
  bool runtime_token = false;
  std::atomic<bool> ran{false};
  spawn_periodic_loop(rt, "probe-thread", [&](std::stop_token stop) {
    built_on = std::this_thread::get_id();
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    thread_name = name;
    runtime_token = stop == rt.stop_token();
    auto kept = std::make_shared<Kept>(gone_on);
    return LoopParts{PeriodicLoop{.name = "probe", .period = 1h}, [&, kept](std::stop_token) -> Ns {
                       round_on = std::this_thread::get_id();
                       ran = true;
                       return 1h;
                     }};
  });
  while (!ran.load()) std::this_thread::yield();
  ASSERT_TRUE(rt.stop(std::chrono::hours(1)));
  EXPECT_NE(built_on, std::this_thread::get_id());
  EXPECT_EQ(thread_name, "probe-thread");
  EXPECT_TRUE(runtime_token);
  EXPECT_EQ(round_on, built_on);
  EXPECT_EQ(gone_on, built_on);
}

// A stop while the loop is idle ends a wait that would block for ever, and with
// it the loop; the pause after it is never reached.
TEST(PeriodicLoopIdleWait, StopDuringTheWaitEndsTheLoop) {
  Runtime rt;
  std::atomic<int> rounds{0}, pauses{0};
  std::atomic<bool> waiting{false};
  PeriodicLoop loop{.name = "idle",
                    .period = 1h,
                    .sleep =
                        [&](std::stop_token stop, Ns) {
                          ++pauses;
                          return !stop.stop_requested();
                        },
                    .idle_wait =
                        [&](std::stop_token stop) {
                          std::mutex m;
                          std::condition_variable_any never;
                          std::unique_lock lock(m);
                          waiting = true;
                          return never.wait(lock, stop, [] { return false; });
                        }};
  spawn_periodic_loop(rt, "idle", [&](std::stop_token) {
    return LoopParts{std::move(loop), [&](std::stop_token) -> Ns {
                       ++rounds;
                       return 1h;
                     }};
  });
  while (!waiting.load()) std::this_thread::yield();
  EXPECT_TRUE(rt.stop(std::chrono::hours(1)));  // hangs for an hour if the wait ignored stop
  EXPECT_EQ(rounds.load(), 1);
  EXPECT_EQ(pauses.load(), 0);
}

// One round's work with the loop's catch: the runner's text, or the loop's own
// (null for what is no std::exception) and then only that.
TEST(PeriodicLoop, RunGuardedLogsAFailedRoundAsTheLoopSays) {
  struct Case {
    std::string name;
    std::function<void()> step;
    bool own_log;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"no failure", [] {}, false, {}},
      {"runner's text",
       [] { throw std::runtime_error("boom"); },
       false,
       {"ERROR LCU: step round failed: boom"}},
      {"runner's text, no std::exception",
       [] { throw 7; },
       false,
       {"ERROR LCU: step round failed"}},
      {"own text", [] { throw std::runtime_error("boom"); }, true, {"DEBUG LCU: own: boom"}},
      {"own text, no std::exception", [] { throw 7; }, true, {"DEBUG LCU: own"}},
  };
  for (const auto& c : cases) {
    testing::LogCapture log;
    PeriodicLoop loop{.name = "step", .target = "LCU", .period = 2s};
    if (c.own_log)
      loop.log_failure = [](const std::exception* e) {
        if (e)
          VORN_LOG_DEBUG("LCU", "own: {}", e->what());
        else
          VORN_LOG_DEBUG("LCU", "own");
      };
    EXPECT_NO_THROW(run_guarded(loop, c.step)) << c.name;
    EXPECT_EQ(log.lines(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace vorn::util
