#include "util/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <thread>

#include "host/state_registry.h"
#include "support/fake_lcu.h"

namespace vorn::util {
namespace {

using namespace std::chrono_literals;

// Blocks its tasks until opened; the tasks ignore the stop token, as a task
// stuck in a transfer or on a permit does.
struct Gate {
  std::promise<void> open_promise;
  std::shared_future<void> opened = open_promise.get_future().share();
  std::atomic<int> entered{0};
  void pass() {
    ++entered;
    opened.wait();
  }
  void open() { open_promise.set_value(); }
};

// Threads left running after a stop use the test's locals; the test waits for them.
void wait_for_no_threads(const Runtime& rt) {
  while (rt.thread_count() > 0) std::this_thread::sleep_for(1ms);
}

TEST(Runtime, StopEndsSleepingLoopsAtOnce) {
  Runtime rt(2);
  std::atomic<int> passes{0};
  rt.spawn_loop("test", [&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      ++passes;
      if (!sleep_for(stop, std::chrono::hours(1))) break;
    }
  });
  while (passes.load() == 0) std::this_thread::yield();
  EXPECT_TRUE(rt.stop(std::chrono::hours(1)));  // would hang if the sleep ignored the token
  EXPECT_EQ(passes.load(), 1);
}

TEST(Runtime, ThrowingTaskAndLoopDoNotEndTheProgram) {
  Runtime rt(1);
  rt.spawn([] { throw std::runtime_error("task"); });
  rt.spawn_loop("thrower", [](std::stop_token) { throw 42; });
  std::promise<void> done;
  rt.spawn([&] { done.set_value(); });
  done.get_future().get();  // the thread survived the first task
}

// util has no logger of its own: what it catches reaches the log through the
// reporter that setting a sink installs.
TEST(Runtime, TheFailuresItCatchesReachTheLog) {
  testing::LogCapture log;
  {
    Runtime rt(1);
    rt.spawn([] { throw std::runtime_error("boom"); });
    rt.spawn_loop("thrower", [](std::stop_token) { throw 42; });
    std::promise<void> done;
    rt.spawn([&] { done.set_value(); });
    done.get_future().get();
  }  // the loop's thread has ended once the runtime is gone
  EXPECT_TRUE(log.contains("ERROR VORN: task failed: boom"))
      << ::testing::PrintToString(log.lines());
  EXPECT_TRUE(log.contains("ERROR VORN: loop thrower failed with an unknown error"));
}

TEST(Runtime, BlockedTasksDoNotKeepATaskFromStarting) {
  Runtime rt;
  Gate gate;
  for (int i = 0; i < 16; ++i) rt.spawn([&] { gate.pass(); });
  std::promise<void> ran;
  rt.spawn([&] { ran.set_value(); });
  // Bounded only so that a fault fails instead of hanging: it ran, or it
  // waits behind the sixteen until they are opened.
  EXPECT_EQ(ran.get_future().wait_for(30s), std::future_status::ready);
  gate.open();
  rt.stop(std::chrono::hours(1));
}

TEST(Runtime, PastTheBoundTasksWaitForAThread) {
  Runtime rt(2);
  Gate gate;
  std::atomic<int> done{0};
  for (int i = 0; i < 3; ++i)
    rt.spawn([&] {
      gate.pass();
      ++done;
    });
  while (gate.entered.load() < 2) std::this_thread::yield();
  EXPECT_EQ(rt.thread_count(), 2u);
  EXPECT_EQ(rt.queued_count(), 1u);
  gate.open();
  while (done.load() < 3) std::this_thread::yield();
  rt.stop(std::chrono::hours(1));
}

TEST(Runtime, StopDropsQueuedTasksAndLaterOnes) {
  Runtime rt(1);
  std::atomic<bool> started{false};
  std::atomic<int> dropped_ran{0};
  rt.spawn([&](std::stop_token stop) {
    started = true;
    sleep_for(stop, std::chrono::hours(1));
  });
  for (int i = 0; i < 5; ++i) rt.spawn([&] { ++dropped_ran; });
  while (!started.load()) std::this_thread::yield();
  EXPECT_TRUE(rt.stop(std::chrono::hours(1)));  // the running task saw the token
  rt.spawn([&] { ++dropped_ran; });
  rt.spawn_loop("late", [&](std::stop_token) { ++dropped_ran; });
  EXPECT_EQ(rt.queued_count(), 0u);
  EXPECT_EQ(rt.thread_count(), 0u);
  EXPECT_EQ(dropped_ran.load(), 0);
}

TEST(Runtime, StopDoesNotWaitForATaskThatIgnoresTheToken) {
  Runtime rt;
  Gate gate;
  rt.spawn([&] { gate.pass(); });
  while (gate.entered.load() < 1) std::this_thread::yield();
  EXPECT_TRUE(rt.stop_token().stop_possible());
  EXPECT_FALSE(rt.stop(10ms));
  EXPECT_TRUE(rt.stop_token().stop_requested());
  gate.open();
  wait_for_no_threads(rt);
}

TEST(Runtime, StopFromInsideATaskDoesNotWaitForItself) {
  Runtime rt;
  std::promise<bool> result;
  rt.spawn([&] { result.set_value(rt.stop(std::chrono::hours(1))); });
  EXPECT_FALSE(result.get_future().get());
  wait_for_no_threads(rt);
}

// A chain of tasks, each spawning the next before it ends: idle only once the
// last has run, however far the chain is from the first.
TEST(Runtime, WaitIdleForCountsTasksThatTasksSpawn) {
  struct Chain {
    Runtime& rt;
    std::atomic<int> ran{0};
    void link(int left) {
      ++ran;
      if (left > 0) rt.spawn([this, left] { link(left - 1); });
    }
  };
  for (std::size_t max_threads : {std::size_t{1}, Runtime::kMaxThreads}) {
    SCOPED_TRACE(max_threads);
    Runtime rt(max_threads);
    Chain chain{rt};
    rt.spawn([&] { chain.link(49); });
    // Bounded only so that a fault fails instead of hanging.
    EXPECT_TRUE(rt.wait_idle_for(30s));
    EXPECT_EQ(chain.ran.load(), 50);
    rt.stop(std::chrono::hours(1));
  }
}

// A task still running, or one waiting for a thread, keeps the runtime busy past
// the bound; loops never count.
TEST(Runtime, WaitIdleForEndsAtItsBoundWhileATaskRuns) {
  Runtime rt(1);
  rt.spawn_loop("forever", [](std::stop_token stop) {
    while (sleep_for(stop, 1h)) {
    }
  });
  EXPECT_TRUE(rt.wait_idle_for(30s));  // only the loop runs
  Gate gate;
  std::atomic<bool> queued_ran{false};
  rt.spawn([&] { gate.pass(); });
  rt.spawn([&] { queued_ran = true; });  // waits for the one thread
  while (gate.entered.load() < 1) std::this_thread::yield();
  EXPECT_FALSE(rt.wait_idle_for(10ms));
  EXPECT_FALSE(queued_ran.load());
  std::promise<bool> from_task;
  gate.open();
  rt.spawn([&] { from_task.set_value(rt.wait_idle_for(1h)); });
  EXPECT_FALSE(from_task.get_future().get());  // a task cannot wait for itself
  EXPECT_TRUE(rt.wait_idle_for(30s));
  EXPECT_TRUE(queued_ran.load());
  rt.stop(std::chrono::hours(1));
}

TEST(Runtime, IdleThreadsEnd) {
  Runtime rt(Runtime::kMaxThreads, 1ms);
  std::promise<void> ran;
  rt.spawn([&] { ran.set_value(); });
  ran.get_future().get();
  wait_for_no_threads(rt);  // hangs if the idle thread stayed
  std::promise<void> again;
  rt.spawn([&] { again.set_value(); });  // a new thread starts on demand
  again.get_future().get();
}

// A thread's thread-local destructors run after its body has returned; OpenSSL frees
// its per-thread state there. They must have finished when the runtime is gone, or
// they race the process's exit-time clean-up of the same state.
struct SlowThreadExit {
  std::atomic<int>* finished = nullptr;
  ~SlowThreadExit() {
    if (!finished) return;
    std::this_thread::sleep_for(50ms);
    ++*finished;
  }
};
thread_local SlowThreadExit slow_thread_exit;

TEST(Runtime, ThreadsHaveFullyEndedWhenTheRuntimeIsGone) {
  std::atomic<int> finished{0};
  {
    Runtime rt(Runtime::kMaxThreads, 1ms);
    std::promise<void> ran;
    rt.spawn([&] {
      slow_thread_exit.finished = &finished;
      ran.set_value();
    });
    rt.spawn_loop("exit-test", [&](std::stop_token stop) {
      slow_thread_exit.finished = &finished;
      while (sleep_for(stop, 1h)) {
      }
    });
    ran.get_future().get();
    // The task's thread has gone idle and ended; only the loop's is left.
    while (rt.thread_count() > 1) std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(finished.load(), 2);
}

TEST(StateRegistry, FirstRegistrationWins) {
  host::StateRegistry reg;
  EXPECT_EQ(reg.try_get<int>(), nullptr);
  EXPECT_TRUE(reg.manage(std::make_shared<int>(1)));
  EXPECT_FALSE(reg.manage(std::make_shared<int>(2)));
  EXPECT_EQ(*reg.try_get<int>(), 1);
}

}  // namespace
}  // namespace vorn::util
