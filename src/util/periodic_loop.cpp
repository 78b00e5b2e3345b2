#include "util/periodic_loop.h"

#include <exception>

#include "util/failure_report.h"
#include "util/runtime.h"

namespace vorn::util {

void run_periodic_loop(const PeriodicLoop& loop, std::stop_token stop, const Round& round) {
  const Sleeper& sleep = loop.sleep;
  auto pause = [&](std::chrono::nanoseconds d) {
    if (stop.stop_requested()) return false;
    if (d <= std::chrono::nanoseconds::zero()) return true;
    return sleep ? sleep(stop, d) && !stop.stop_requested() : sleep_for(stop, d);
  };
  if (!pause(loop.first_delay)) return;
  for (;;) {
    std::chrono::nanoseconds next = loop.period;
    try {
      const std::chrono::nanoseconds chosen = round(stop);
      next = chosen;
    } catch (const std::exception& e) {
      report_failure(loop.target, "{} round failed: {}", loop.name, e.what());
    } catch (...) {
      report_failure(loop.target, "{} round failed", loop.name);
    }
    if (!pause(next)) return;
  }
}

void spawn_periodic_loop(Runtime& runtime, PeriodicLoop loop, Round round) {
  auto name = loop.name;
  runtime.spawn_loop(std::move(name),
                     [loop = std::move(loop), round = std::move(round)](std::stop_token stop) {
                       run_periodic_loop(loop, stop, round);
                     });
}

}  // namespace vorn::util
