// Ranked page costs: cutting the flight text out of a 2 MB build page, the six
// build readers on that flight text (rows parsed once, as the cache does), and
// the tier list from a ranked champions page padded to 2 MB.
#include <benchmark/benchmark.h>

#include <string>

#include "lcu/ranked_rift/build_cache.h"
#include "lcu/ranked_rift/build_readers.h"
#include "lcu/ranked_rift/page.h"
#include "lcu/ranked_rift/ranked_fixtures.h"
#include "lcu/ranked_rift/rune_builds.h"
#include "lcu/ranked_rift/tiers.h"
#include "support/build_paths.h"
#include "support/files.h"
#include "web/flight_rows.h"
#include "web/flight_text.h"

namespace {

namespace rr = vorn::lcu::ranked_rift;

// The fixture page with its chunks repeated (and markup between them) until
// the page holds 2 MB.
std::string two_mb_page(const char* name) {
  const std::string page = vorn::testing::ranked_fixture(name);
  const auto body = page.find("<script>self.__next_f.push([1,");
  const auto end = page.rfind("</body>");
  const std::string chunks = page.substr(body, end - body);
  std::string out = page.substr(0, body);
  while (out.size() < (2u << 20)) {
    out += chunks;
    out += "<div class=\"filler\">" + std::string(2000, 'x') + "</div>\n";
  }
  return out + page.substr(end);
}

void BM_CollectFlightText2MB(benchmark::State& state) {
  const std::string page = two_mb_page("build-ahri-mid.html");
  for (auto _ : state) benchmark::DoNotOptimize(vorn::web::collect_flight_text(page));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_CollectFlightText2MB)->Unit(benchmark::kMillisecond);

void BM_BuildReaders2MB(benchmark::State& state) {
  const std::string flight = vorn::web::collect_flight_text(two_mb_page("build-ahri-mid.html"));
  for (auto _ : state) {
    auto runes = rr::parse_rune_builds(flight, "https://img.test");
    const auto rows = vorn::web::parse_flight_rows(flight);
    auto spells = rr::parse_spell_builds(rows);
    auto skills = rr::parse_skill_order(rows);
    auto items = rr::parse_item_build(rows);
    auto summary = rr::parse_summary(rows);
    auto patch = rr::parse_patch(flight);
    benchmark::DoNotOptimize(runes);
    benchmark::DoNotOptimize(spells);
    benchmark::DoNotOptimize(skills);
    benchmark::DoNotOptimize(items);
    benchmark::DoNotOptimize(summary);
    benchmark::DoNotOptimize(patch);
  }
}
BENCHMARK(BM_BuildReaders2MB)->Unit(benchmark::kMillisecond);

void BM_TierPage(benchmark::State& state) {
  std::string page = vorn::testing::ranked_fixture("ranked-champions.html");
  page.insert(0, std::string((2u << 20) - page.size(), ' '));  // markup before the data
  for (auto _ : state) benchmark::DoNotOptimize(rr::tiers_from_page(page));
}
BENCHMARK(BM_TierPage)->Unit(benchmark::kMillisecond);

}  // namespace
