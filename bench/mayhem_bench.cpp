// The ARAM Mayhem mode page from text to records: a 2 MB page (a 170-champion
// ranking split over two chunks, 400 suitability entries, decoys and page
// markup rows) through both parsers, each of which builds the flight text anew.
// The budget is 20 ms for the whole refresh's parsing.
#include <benchmark/benchmark.h>

#include <string>

#include "modes/aram/mayhem/mayhem_pages.h"
#include "modes/aram/mayhem/recommendations/parsers.h"
#include "web/flight_text.h"

namespace {

namespace mayhem = vorn::modes::aram::mayhem;

std::string two_megabyte_mode_page() {
  std::vector<std::string> chunks;
  // Markup rows as the site streams them around its data, with escapes.
  std::string row = R"(["$","div",null,{"className":"row \"x\"","children":["[","]"]}])";
  std::string filler;
  while (filler.size() < 40'000) filler += row + ",";
  filler = "5:[" + filler + "0]";
  std::string page = mayhem::pages::mode_page(170, 400);
  while (page.size() < 2'000'000) page += mayhem::pages::page_of({filler});
  return page;
}

void BM_MayhemModePageBothParsers(benchmark::State& state) {
  const std::string page = two_megabyte_mode_page();
  for (auto _ : state) {
    auto ranking = mayhem::recommendations::parse_champion_ranking(page);
    auto table = mayhem::recommendations::parse_augment_suitability(page);
    if (!ranking || !table) state.SkipWithError("the page did not parse");
    benchmark::DoNotOptimize(ranking);
    benchmark::DoNotOptimize(table);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_MayhemModePageBothParsers)->Unit(benchmark::kMillisecond);

void BM_MayhemFlightText(benchmark::State& state) {
  const std::string page = two_megabyte_mode_page();
  for (auto _ : state) benchmark::DoNotOptimize(vorn::web::collect_flight_text(page));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_MayhemFlightText)->Unit(benchmark::kMillisecond);

// The parsers' own share: array cutting and reading, over a ready flight text.
void BM_MayhemParsersOverFlightText(benchmark::State& state) {
  const std::string flight = vorn::web::collect_flight_text(two_megabyte_mode_page());
  for (auto _ : state) {
    benchmark::DoNotOptimize(mayhem::recommendations::champion_ranking_from_flight(flight));
    benchmark::DoNotOptimize(mayhem::recommendations::augment_suitability_from_flight(flight));
  }
}
BENCHMARK(BM_MayhemParsersOverFlightText)->Unit(benchmark::kMillisecond);

}  // namespace
