#pragma once
// The request gate: two requests to the statistics site never start less than
// 900 ms apart. Callers pass in arrival order (a ticket lock); the one at the
// front waits out the rest of the 900 ms on the injectable steady clock while
// holding the gate, then stamps the moment it was let through and leaves.
// The request itself runs outside the gate. A stop request ends every wait.
#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

#include "util/clock.h"
#include "util/fifo_mutex.h"

namespace vorn::modes::aram::mayhem::recommendations {

inline constexpr std::chrono::milliseconds kRequestSpacing{900};

class RequestGate {
 public:
  // Sleeps for the duration or until stop; false when stopped. Tests inject one
  // that moves a manual clock.
  using Sleep = std::function<bool(std::stop_token, std::chrono::nanoseconds)>;

  explicit RequestGate(const util::Clock& clock, Sleep sleep = {});

  // Waits for the caller's turn and the spacing; true once let through, false
  // when stop was requested first (the caller then sends nothing).
  bool pass(std::stop_token stop);

 private:
  const util::Clock& clock_;
  Sleep sleep_;
  util::FifoMutex mutex_;
  std::optional<util::Clock::SteadyTime> last_;  // under mutex_
};

}  // namespace vorn::modes::aram::mayhem::recommendations
