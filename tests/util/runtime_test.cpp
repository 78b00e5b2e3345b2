#include "util/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "host/state_registry.h"

namespace vorn::util {
namespace {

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
  rt.stop();  // would hang for an hour if the sleep ignored the token
  EXPECT_EQ(passes.load(), 1);
}

TEST(Runtime, ThrowingTaskAndLoopDoNotEndTheProgram) {
  Runtime rt(1);
  rt.spawn([] { throw std::runtime_error("task"); });
  rt.spawn_loop("thrower", [](std::stop_token) { throw 42; });
  std::promise<void> done;
  rt.spawn([&] { done.set_value(); });
  done.get_future().get();  // the worker survived the first task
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
