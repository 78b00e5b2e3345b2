// Career store costs: a career page of a player with 10,000 stored matches
// among 100 players, and storing 1,000 matches in one call.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "lcu/career_store.h"

namespace {

using vorn::lcu::api::CareerMatchDto;
using vorn::lcu::api::CareerSummaryDto;
using vorn::lcu::career_store::CareerStore;

std::filesystem::path fresh_dir(const char* name) {
  // mkdtemp replaces the six X's in place, so the template has to be a writable string and
  // afterwards holds the real path.
  std::string tmpl =
      (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) std::abort();
  return tmpl;
}

// Every varying field derives from the id, so a data set is the same on each run. Id 37 gives 37 %
// 6 = 1, a flex match in queue 440, lost because it is odd, and a remake.
CareerMatchDto make_match(std::uint64_t id) {
  // Parallel to kKeys: an index must mean the same queue in both. Two of the six entries map to
  // "aram".
  static const std::int64_t kQueues[] = {420, 440, 450, 2400, 1700, 430};
  static const char* kKeys[] = {"solo", "flex", "aram", "aram", "arena", "normal"};
  CareerMatchDto m;
  m.game_id = id;
  m.queue_id = kQueues[id % 6];
  m.queue_key = kKeys[id % 6];
  // Later ids are later matches, and no two ids share a creation time.
  m.game_creation = 1'600'000'000'000 + static_cast<std::int64_t>(id) * 60'000;
  m.game_duration = 1500;
  m.win = id % 2 == 0;
  m.remake = id % 37 == 0;
  m.champion_id = static_cast<std::int64_t>(id % 160);
  m.kills = 5;
  m.deaths = 4;
  m.assists = 9;
  m.cs = 180;
  m.spell1_id = 4;
  m.spell2_id = 14;
  m.item_ids = {3006, 3031, 3087, 3094, 3046, 3072, 3340};
  m.augment_ids = {};
  m.performance_score = 8.3;
  return m;
}

CareerSummaryDto player(int n) {
  CareerSummaryDto s;
  s.profile.puuid = "puuid-" + std::to_string(n);
  s.profile.game_name = "Player" + std::to_string(n);
  s.profile.tag_line = "EUW";
  s.profile.display_name = s.profile.game_name + "#EUW";
  return s;
}

// 100 players; player 0 has 10,000 matches, the others 100 each.
std::shared_ptr<CareerStore> big_store() {
  // Filled once, by the first bench that asks, and shared by all the page benches; the library may
  // call a bench function several times, and refilling would dominate the run.
  static std::shared_ptr<CareerStore> store = [] {
    auto s = CareerStore::open(fresh_dir("vorn-bench-page")).value();
    for (int p = 0; p < 100; ++p) {
      auto summary = player(p);
      int count = p == 0 ? 10'000 : 100;
      // Each player owns a block of 100,000 ids, so game ids never collide: player 0 has 1 to
      // 10,000, player 1 has 100,001 to 100,100.
      for (int i = 0; i < count; ++i)
        summary.matches.push_back(make_match(static_cast<std::uint64_t>(p) * 100'000 + i + 1));
      if (!s->save_career(summary, p == 0)) std::abort();
    }
    return s;
  }();
  return store;
}

void BM_CareerPage(benchmark::State& state, const char* queue, const char* result,
                   std::uint32_t page) {
  auto store = big_store();
  for (auto _ : state) {
    auto r = store->query_career_page("puuid-0", page, 20, queue, result);
    if (!r) state.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK_CAPTURE(BM_CareerPage, all_first_page, "all", "all", 1)->Unit(benchmark::kMicrosecond);
// Wins have even ids and aram ids leave 2 or 3 modulo 6, so only remainder 2 fits both: 1,667 of
// the 10,000 matches.
BENCHMARK_CAPTURE(BM_CareerPage, aram_wins, "aram", "win", 1)->Unit(benchmark::kMicrosecond);
// At 20 a page, 1,980 matches come before this page.
BENCHMARK_CAPTURE(BM_CareerPage, all_page_100, "all", "all", 100)->Unit(benchmark::kMicrosecond);

void BM_SaveThousandMatches(benchmark::State& state) {
  auto store = CareerStore::open(fresh_dir("vorn-bench-save")).value();
  // Stores the player with no matches first, so save_matches adds to a known puuid.
  if (!store->save_career(player(1), false)) std::abort();
  std::vector<CareerMatchDto> matches;
  for (std::uint64_t i = 1; i <= 1000; ++i) matches.push_back(make_match(i));
  std::uint64_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The first round keeps ids 1 to 1,000, the next uses 1,001 to 2,000, and so on. Every save
    // therefore brings unseen matches instead of rewriting stored ones, and the store grows as the
    // bench runs.
    for (auto& m : matches) m.game_id += 1000 * (round ? 1 : 0);
    ++round;
    state.ResumeTiming();
    if (auto r = store->save_matches("puuid-1", matches); !r)
      state.SkipWithError(r.error().c_str());
  }
}
BENCHMARK(BM_SaveThousandMatches)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
