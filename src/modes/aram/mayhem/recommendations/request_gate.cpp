/*
 * Spaces out request starts by making each caller wait under one lock until enough time has passed
 * since the last stamp.
 */
#include "modes/aram/mayhem/recommendations/request_gate.h"

#include <mutex>

#include "util/runtime.h"

namespace vorn::modes::aram::mayhem::recommendations {

RequestGate::RequestGate(const util::Clock& clock, Sleep sleep)
    : clock_(clock), sleep_(sleep ? std::move(sleep) : Sleep(util::sleep_for)) {}

bool RequestGate::pass(std::stop_token stop) {
  std::lock_guard lock(mutex_);
  if (stop.stop_requested()) return false;
  if (last_) {
    const auto elapsed = clock_.steady_now() - *last_;
    // With 300 ms elapsed the caller sleeps 600 ms; a stopped sleep leaves last_ unchanged.
    if (elapsed < kRequestSpacing && !sleep_(stop, kRequestSpacing - elapsed)) return false;
  }
  // Read again, because the sleep has moved the clock on.
  last_ = clock_.steady_now();
  return true;
}

}  // namespace vorn::modes::aram::mayhem::recommendations
