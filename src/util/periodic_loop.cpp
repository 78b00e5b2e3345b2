#include "util/periodic_loop.h"

#include <exception>

#include "util/failure_report.h"
#include "util/runtime.h"
#include "util/system_error.h"

namespace vorn::util {
namespace {

// One round with the loop's catch; the pause before the next.
std::chrono::nanoseconds run_round(const PeriodicLoop& loop, std::stop_token stop,
                                   const Round& round) {
  try {
    return round(stop);
  } catch (const std::exception& e) {
    if (loop.log_failure)
      loop.log_failure(&e);
    else
      report_failure(loop.target, "{} round failed: {}", loop.name, exception_text(e));
  } catch (...) {
    if (loop.log_failure)
      loop.log_failure(nullptr);
    else
      report_failure(loop.target, "{} round failed", loop.name);
  }
  return loop.failure_pause ? loop.failure_pause() : loop.period;
}

}  // namespace

void run_guarded(const PeriodicLoop& loop, const std::function<void()>& step) {
  run_round(loop, {}, [&](std::stop_token) {
    step();
    return std::chrono::nanoseconds::zero();
  });
}

void run_periodic_loop(const PeriodicLoop& loop, std::stop_token stop, const Round& round) {
  const Sleeper& sleep = loop.sleep;
  auto pause = [&](std::chrono::nanoseconds d) {
    if (stop.stop_requested()) return false;
    if (d <= std::chrono::nanoseconds::zero()) return true;
    return sleep ? sleep(stop, d) && !stop.stop_requested() : sleep_for(stop, d);
  };
  if (!pause(loop.first_delay)) return;
  for (;;) {
    const std::chrono::nanoseconds next = run_round(loop, stop, round);
    if (loop.idle_wait && !loop.idle_wait(stop)) return;
    if (!pause(next)) return;
  }
}

void spawn_periodic_loop(Runtime& runtime, std::string thread,
                         std::function<LoopParts(std::stop_token)> start) {
  runtime.spawn_loop(std::move(thread), [start = std::move(start)](std::stop_token stop) {
    const LoopParts parts = start(stop);
    run_periodic_loop(parts.loop, stop, parts.round);
  });
}

}  // namespace vorn::util
