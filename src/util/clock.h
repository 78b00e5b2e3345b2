#pragma once
// Injectable time: every rule that depends on elapsed time (freshness, back-off,
// 24 h staleness) reads a Clock so tests can move time without sleeping.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace vorn::util {

class Clock {
 public:
  using SteadyTime = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  // Monotonic time, for elapsed-time rules.
  virtual SteadyTime steady_now() const = 0;
  // Wall clock in milliseconds since the Unix epoch, for stored time stamps.
  virtual std::int64_t wall_ms() const = 0;
  std::int64_t wall_seconds() const { return wall_ms() / 1000; }
};

class SystemClock final : public Clock {
 public:
  SteadyTime steady_now() const override { return std::chrono::steady_clock::now(); }
  std::int64_t wall_ms() const override;
  // The process-wide system clock.
  static const SystemClock& instance();
};

// A clock that only moves when told to. Thread-safe.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t wall_ms = 1'700'000'000'000) : wall_ms_(wall_ms) {}
  SteadyTime steady_now() const override {
    return SteadyTime(std::chrono::nanoseconds(steady_ns_.load()));
  }
  std::int64_t wall_ms() const override { return wall_ms_.load(); }
  void advance(std::chrono::nanoseconds d) {
    steady_ns_ += d.count();
    wall_ms_ += std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  }
  void set_wall_ms(std::int64_t ms) { wall_ms_ = ms; }

 private:
  std::atomic<std::int64_t> steady_ns_{1'000'000'000'000};
  std::atomic<std::int64_t> wall_ms_;
};

}  // namespace vorn::util
