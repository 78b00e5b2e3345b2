// The overlay's two loops with no game: the context loop every 250 ms and the
// hotkey loop (every 16 ms while a champion or game is tracked, else blocked),
// on their own threads as the program runs them, over a headless shell with the
// overlay window and no League client. Reported: the process's CPU time over
// the run in percent of one core (nothing else runs in the process), and the
// hides the loops sent to the shell, each of which the desktop shell posts to
// its UI thread.
//
// The run lasts VORN_BENCH_OVERLAY_IDLE_S seconds (60 when unset). With DISPLAY
// set the hotkey loop opens its X connection as in the program.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "modes/aram/mayhem/overlay.h"
#include "modes/aram/mayhem/overlay/loops.h"
#include "support/test_app.h"

namespace vorn {
namespace {

namespace overlay = modes::aram::mayhem::overlay;

double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::chrono::seconds idle_duration() {
  const char* v = std::getenv("VORN_BENCH_OVERLAY_IDLE_S");
  const int s = v && *v ? std::atoi(v) : 60;
  return std::chrono::seconds(s > 0 ? s : 60);
}

void BM_OverlayLoopsIdle(benchmark::State& s) {
  const auto duration = idle_duration();
  for (auto _ : s) {
    testing::TestApp t;
    if (!overlay::create_window(t.app)) s.SkipWithError("no overlay window");
    if (s.range(0) == 1) overlay::spawn_tasks(t.app);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the loops are up and settled
    const auto hides_before = t.shell.visibility_log(overlay::kOverlayLabel).size();
    const double cpu_before = process_cpu_seconds();
    const auto wall_before = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(duration);
    const double cpu = process_cpu_seconds() - cpu_before;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
    const auto hides = t.shell.visibility_log(overlay::kOverlayLabel).size() - hides_before;
    s.counters["cpu_pct_of_core"] = 100.0 * cpu / wall;
    s.counters["hides_per_s"] = static_cast<double>(hides) / wall;
    t.runtime.stop();
  }
}
// 0: the headless app alone, the floor under the figure; 1: with both loops.
BENCHMARK(BM_OverlayLoopsIdle)
    ->ArgName("loops")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// One context pass with no League client: what the loop does on each of its four wake-ups
// a second, without the wake-up.
void BM_ContextPassNoClient(benchmark::State& s) {
  testing::TestApp t;
  auto state = std::make_shared<overlay::MayhemOverlayState>();
  overlay::OverlayActions actions;
  actions.show = [](overlay::MayhemOverlayPayload) {};
  actions.hide = [] {};
  actions.start_task = [](std::int64_t, std::optional<overlay::RankedChampion>) {};
  overlay::ContextLoop loop(state, overlay::lcu_context_source(t.app), nullptr, t.app.clock(),
                            actions);
  for (auto _ : s) loop.pass();
}
BENCHMARK(BM_ContextPassNoClient);

}  // namespace
}  // namespace vorn
