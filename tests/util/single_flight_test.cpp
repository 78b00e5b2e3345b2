#include "util/single_flight.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vorn::util {
namespace {

using Flights = SingleFlight<int>;
using WhenBusy = Flights::WhenBusy;

// Blocks until `ready` holds; the registry's counters are the only signal,
// so no test depends on a sleep for the order of events.
template <class Pred>
void spin_until(Pred ready) {
  while (!ready()) std::this_thread::yield();
}

// A run of "k" on its own thread that holds the key until release().
struct HeldRun {
  Flights& flights;
  std::promise<void> gate;
  std::future<std::optional<Result<int>>> outcome;
  explicit HeldRun(Flights& f, int value = 7) : flights(f) {
    auto opened = gate.get_future().share();
    outcome = std::async(std::launch::async, [this, opened, value] {
      return flights.run("k", WhenBusy::Wait, [&]() -> Result<int> {
        opened.wait();
        return value;
      });
    });
    spin_until([&] { return flights.busy("k"); });
  }
  std::optional<Result<int>> release() {
    gate.set_value();
    return outcome.get();
  }
};

TEST(SingleFlight, AFailedOrThrowingRunIsItsErrorAndFreesTheKey) {
  struct Case {
    const char* name;
    std::function<Result<int>()> work;
    std::string want;
  };
  const Case cases[] = {
      {"error value", []() -> Result<int> { return std::unexpected(std::string("no page")); },
       "no page"},
      {"exception", []() -> Result<int> { throw std::runtime_error("parser broke"); },
       "parser broke"},
      {"non-standard throw", []() -> Result<int> { throw 5; }, "refresh failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Flights flights;
    auto outcome = flights.run("k", WhenBusy::Wait, c.work);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->error(), c.want);
    EXPECT_FALSE(flights.busy("k"));
    EXPECT_EQ(flights.run("k", WhenBusy::DontWait, [] { return Result<int>(1); })->value(), 1)
        << "the next run leads";
  }
}

TEST(SingleFlight, DontWaitAndClaimsAreToldAtOnceWhileTheKeyIsBusy) {
  Flights flights;
  HeldRun held(flights);
  bool ran = false;
  EXPECT_FALSE(flights.run("k", WhenBusy::DontWait, [&] {
    ran = true;
    return Result<int>(1);
  }));
  EXPECT_FALSE(flights.try_claim("k"));
  EXPECT_FALSE(ran);
  EXPECT_TRUE(flights.try_claim("other")) << "keys are independent";
  EXPECT_EQ(held.release()->value(), 7);
  EXPECT_FALSE(flights.busy("k"));
}

TEST(SingleFlight, WaitersShareTheRunningOutcome) {
  Flights flights;
  HeldRun held(flights, 42);
  std::atomic<int> ran{0};
  std::vector<std::future<std::optional<Result<int>>>> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.push_back(std::async(std::launch::async, [&] {
      return flights.run("k", WhenBusy::Wait, [&] {
        ++ran;
        return Result<int>(0);
      });
    }));
  spin_until([&] { return flights.waiting("k") == 3; });
  EXPECT_EQ(held.release()->value(), 42);
  for (auto& w : waiters) EXPECT_EQ(w.get()->value(), 42);
  EXPECT_EQ(ran.load(), 0);
  EXPECT_EQ(flights.waiting("k"), 0u);
}

TEST(SingleFlight, AWaiterBehindAClaimRunsItsOwnWork) {
  Flights flights;
  auto claim = flights.try_claim("k");
  ASSERT_TRUE(claim);
  auto waiter = std::async(std::launch::async, [&] {
    return flights.run("k", WhenBusy::Wait, [] { return Result<int>(3); });
  });
  spin_until([&] { return flights.waiting("k") == 1; });
  claim.reset();
  EXPECT_EQ(waiter.get()->value(), 3);
  EXPECT_FALSE(flights.busy("k"));
}

TEST(SingleFlight, AClaimFreesItsKeyWhereverItEnds) {
  Flights flights;
  {
    auto claim = flights.try_claim("k");
    ASSERT_TRUE(claim);
    auto moved = std::move(*claim);
    claim.reset();
    EXPECT_TRUE(flights.busy("k")) << "a moved-from claim frees nothing";
  }
  EXPECT_FALSE(flights.busy("k"));

  // Dropped with a task that never ran.
  auto claim = std::make_shared<Flights::Claim>(std::move(*flights.try_claim("k")));
  std::function<void()> task = [claim] {};
  claim.reset();
  EXPECT_TRUE(flights.busy("k"));
  task = nullptr;
  EXPECT_FALSE(flights.busy("k"));

  // Outliving the registry.
  auto outlives = std::make_unique<Flights>();
  auto late = outlives->try_claim("k");
  outlives.reset();
  late.reset();
}

TEST(SingleFlight, InTurnRunsEachCallersWorkOneAfterAnother) {
  SingleFlight<> flights;
  std::promise<void> gate;
  std::atomic<int> inside{0}, most{0}, done{0};
  auto body = [&](bool hold) {
    return [&, hold] {
      int now = ++inside;
      most = std::max(most.load(), now);
      if (hold) gate.get_future().wait();
      --inside;
      return ++done;
    };
  };
  auto first = std::async(std::launch::async, [&] { return flights.in_turn("k", body(true)); });
  spin_until([&] { return flights.busy("k"); });
  auto second = std::async(std::launch::async, [&] { return flights.in_turn("k", body(false)); });
  spin_until([&] { return flights.waiting("k") == 1; });
  EXPECT_EQ(flights.in_turn("other", [] { return 9; }), 9) << "keys are independent";
  EXPECT_EQ(done.load(), 0);
  gate.set_value();
  EXPECT_EQ(first.get(), 1);
  EXPECT_EQ(second.get(), 2) << "the second caller ran its own work after the first";
  EXPECT_EQ(most.load(), 1);

  EXPECT_THROW(flights.in_turn("k", []() -> int { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_FALSE(flights.busy("k")) << "a throwing turn frees its key";
}

}  // namespace
}  // namespace vorn::util
