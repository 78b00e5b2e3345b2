// The build page scan on a 2 MB page shaped like the statistics site's: most
// of the bytes are markup and pictures outside the six tables, which sit in
// the middle of the page.
#include <benchmark/benchmark.h>

#include <string>

#include "lcu/loadouts/item_build.h"

namespace {

namespace loadouts = vorn::lcu::loadouts;

// Ids step by 7 from first_id, so 3006 with 5 rows gives 3006, 3013, 3020, 3027 and 3034. Each row
// holds two pictures built from the same id, one under /img/item/ and one ending in _small under
// /ui/.
std::string item_table(std::string_view caption, int first_id, int rows) {
  std::string out = "<table class=\"items\"><caption>" + std::string(caption) + "</caption><tbody>";
  for (int i = 0; i < rows; ++i) {
    const std::string id = std::to_string(first_id + i * 7);
    out += "<tr><td><img alt=\"item\" src=\"https://cdn.example/lol/img/item/" + id +
           ".png\" width=\"32\"><img src=\"https://cdn.example/ui/" + id +
           "_small.png\"></td><td class=\"rate\">51.2%</td><td>12,345</td></tr>";
  }
  return out + "</tbody></table>";
}

// Both filler loops test the size before they append, so the tables start just past the halfway
// mark and the page ends over target_bytes by less than one filler card plus the closing tags.
std::string build_page(std::size_t target_bytes) {
  std::string page = "<!doctype html><html><head><title>Build</title></head><body>";
  const std::string filler =
      "<div class=\"card\"><img src=\"https://cdn.example/champion/Ahri.png\"><p>Ahri 中单 "
      "符文 装备 胜率 51.2% 选取率 8.1%</p><span data-v=\"12345\">12345</span></div>\n";
  while (page.size() < target_bytes / 2) page += filler;
  page += item_table("Items Table", 1055, 6) + item_table("Boots Table", 3006, 5) +
          item_table("Builds Table", 6672, 20) + item_table("Depth 4 Items Table", 3031, 20) +
          item_table("Depth 5 Items Table", 3085, 20) + item_table("Depth 6 Items Table", 3139, 20);
  while (page.size() < target_bytes) page += filler;
  return page + "</body></html>";
}

void BM_ParseItemBuildPage2MB(benchmark::State& state) {
  const std::string page = build_page(2u << 20);
  for (auto _ : state) {
    // The page is built once before the loop, so only the parse is timed.
    auto build = loadouts::parse_item_build_page(page);
    // SkipWithError does not leave the loop body: the next line still runs, with the failed
    // result.
    if (!build) state.SkipWithError("page not parsed");
    benchmark::DoNotOptimize(build);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ParseItemBuildPage2MB)->Unit(benchmark::kMillisecond);

}  // namespace
