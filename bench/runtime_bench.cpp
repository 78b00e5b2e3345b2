// The task runtime under blocked work: the latency of a task command
// (get_lcu_status) while sixteen image downloads stall on a mirror that never
// answers, and the time Runtime::stop takes with such work in flight (stalled
// downloads, a task asleep on the stop token, a loop, queued tasks).
#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/command_table.h"
#include "asset_cache.h"
#include "host/dispatcher.h"
#include "lcu/state.h"
#include "support/stall_server.h"
#include "support/test_app.h"
#include "util/periodic_loop.h"

namespace vorn {
namespace {

using namespace std::chrono_literals;

struct StalledDownloads {
  testing::StallServer mirror;
  std::vector<std::future<host::Reply>> replies;
  StalledDownloads(testing::TestApp& t, const host::CommandTable& table) {
    t.states.manage(
        *asset_cache::AssetCache::create(asset_cache::Settings{"127.0.0.1", "localhost", true}));
    for (int id = 1; id <= 16; ++id)
      replies.push_back(testing::invoke_async(
          t, table, "cache_asset_image",
          {{"kind", "champion"},
           {"assetId", id},
           {"remoteUrl", mirror.url("/img/" + std::to_string(id) + ".png")}}));
    while (mirror.accepted() < static_cast<std::size_t>(asset_cache::kDownloadPermits))
      std::this_thread::sleep_for(1ms);
  }
  void end() {
    mirror.close();
    for (auto& r : replies) r.wait();
  }
};

void BM_StatusWhileSixteenDownloadsStall(benchmark::State& s) {
  testing::TestApp t;
  t.states.manage(std::make_shared<lcu::state::LcuState>());
  const auto table = app::build_command_table();
  StalledDownloads downloads(t, table);
  for (auto _ : s) {
    auto reply = testing::invoke_async(t, table, "get_lcu_status", nlohmann::json::object());
    if (reply.wait_for(10s) != std::future_status::ready) s.SkipWithError("no reply");
    if (!reply.get()) s.SkipWithError("failed");
  }
  downloads.end();
}
// The stalled transfers give up after 15 s: the iterations stay well inside.
BENCHMARK(BM_StatusWhileSixteenDownloadsStall)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(500);

void BM_StopWithWorkInFlight(benchmark::State& s) {
  std::size_t unfinished = 0;
  for (auto _ : s) {
    s.PauseTiming();
    auto t = std::make_unique<testing::TestApp>();
    const auto table = app::build_command_table();
    StalledDownloads downloads(*t, table);
    util::spawn_periodic_loop(t->runtime, "bench", [](std::stop_token) {
      return util::LoopParts{util::PeriodicLoop{.name = "bench", .period = 2s},
                             [](std::stop_token) -> std::chrono::nanoseconds { return 2s; }};
    });
    t->runtime.spawn([](std::stop_token stop) { util::sleep_for(stop, 1h); });
    s.ResumeTiming();
    if (!t->runtime.stop()) ++unfinished;  // the stalled transfers do not read the token
    s.PauseTiming();
    downloads.end();
    while (t->runtime.thread_count() > 0) std::this_thread::sleep_for(1ms);
    t.reset();
    s.ResumeTiming();
  }
  s.counters["left_running"] =
      static_cast<double>(unfinished) / static_cast<double>(s.iterations());
}
BENCHMARK(BM_StopWithWorkInFlight)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace vorn
