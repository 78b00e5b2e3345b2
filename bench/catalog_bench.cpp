// Catalogue costs: a 2 MB items document read, sorted and written as its cache,
// the same document read back from a fresh cache, and a 200-champion summary
// with its position payload, from the mirror's answers to the reply.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "json/parse.h"
#include "lcu/career_store.h"
#include "lcu/tools/asset_catalog.h"
#include "lcu/tools/cache_file.h"
#include "lcu/tools/champion_list.h"
#include "util/clock.h"
#include "util/write_atomic.h"

namespace {

namespace tools = vorn::lcu::tools;
using vorn::lcu::career_store::CareerStore;

std::filesystem::path fresh_dir(const char* name) {
  std::string tmpl =
      (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  // Each call gets a directory of its own, so no cache file from an earlier run can be picked up.
  if (!mkdtemp(tmpl.data())) std::abort();
  return tmpl;
}

// Items shaped like the mirror's (long descriptions make most of the bytes).
std::string items_document(std::size_t target_bytes) {
  std::string doc = "[";
  // The size is tested before an item is added, so the document ends up to one item over the
  // target. It counts bytes, not characters, which matters for the Chinese text.
  for (int id = 1000; doc.size() < target_bytes; ++id) {
    if (doc.size() > 1) doc += ',';
    // The multiplication scatters the numbers in the names, so they do not follow the ids: 1000
    // gets 3463 and 1001 gets 1375. As 10007 is prime, no number repeats within that many ids.
    doc +=
        R"({"id":)" + std::to_string(id) + R"(,"name":"物品)" + std::to_string(id * 7919 % 10007) +
        R"(","description":"<mainText><stats>+10 攻击力<br>+150 生命值</stats><br><li><passive>灼烧</passive>: 造成伤害。</li></mainText>","active":false,"inStore":true,"from":[1036,1037],"to":[3031],"categories":["Damage","Health"],"maxStacks":1,"requiredChampion":"","requiredAlly":"","requiredBuffCurrencyName":"","requiredBuffCurrencyCost":0,"specialRecipe":0,"isEnchantment":false,"price":350,"priceTotal":1300,"iconPath":"/lol-game-data/assets/ASSETS/Items/Icons2D/)" +
        std::to_string(id) + R"(_Marksman_T2.png"})";
  }
  return doc + "]";
}

std::string summary_document(int champions) {
  std::string doc = "[";
  for (int id = 1; id <= champions; ++id) {
    if (id > 1) doc += ',';
    // Same scattering as for the items: id 5 gets 185, id 6 gets 11. With 211 prime, names stay
    // distinct up to 211 champions, enough for the 200 used here.
    doc += R"({"id":)" + std::to_string(id) + R"(,"name":"英雄)" + std::to_string(id * 37 % 211) +
           R"(","alias":"Champ)" + std::to_string(id) +
           R"(","squarePortraitPath":"/lol-game-data/assets/v1/champion-icons/)" +
           std::to_string(id) + R"(.png","roles":["fighter","tank"]})";
  }
  return doc + "]";
}

// Wraps a lane-to-champion table of rates in a script, so the extractor has to find the JSON
// inside code.
std::string statistics_script(int champions) {
  std::string payload = "{";
  const char* lanes[] = {"TOP", "JUNGLE", "MIDDLE", "BOTTOM", "SUPPORT"};
  for (int l = 0; l < 5; ++l) {
    if (l) payload += ',';
    payload += std::string("\"") + lanes[l] + "\":{";
    for (int id = 1; id <= champions; ++id) {
      if (id > 1) payload += ',';
      // A third of the rates are zero, in a different lane from one champion to the next. Champion
      // 1 has 0 only in MIDDLE (1 + 2 = 3); champion 3 has it in TOP and BOTTOM.
      payload += "\"" + std::to_string(id) + "\":" + ((id + l) % 3 ? "0.1234" : "0");
    }
    payload += '}';
  }
  payload += '}';
  // The payload holds double quotes only, so it fits between single quotes without escapes. The
  // trailing spaces add 50,000 bytes that are not payload.
  return "(function(){var a=1;return JSON.parse('" + payload + "')})();" + std::string(50'000, ' ');
}

void BM_ItemsDocumentReadSortWrite(benchmark::State& state) {
  const auto dir = fresh_dir("vorn-bench-items");
  // 2u << 20 is 2,097,152 bytes, built outside the timed loop.
  const std::string body = items_document(2u << 20);
  for (auto _ : state) {
    auto document = tools::read_flat_json(body);
    auto entries = tools::parse_asset_catalog(*document, "https://mirror.test");
    if (!entries || entries->empty()) std::abort();
    if (!vorn::util::write_atomic(dir / "items-zh_cn.json", document->sorted_compact()))
      std::abort();
    benchmark::DoNotOptimize(tools::catalog_json_body(*entries));
  }
  // Throughput counts the bytes of the input document, not those written to the cache.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ItemsDocumentReadSortWrite)->Unit(benchmark::kMillisecond);

void BM_ItemsFreshCacheRead(benchmark::State& state) {
  const auto dir = fresh_dir("vorn-bench-items-cache");
  const std::string body = items_document(2u << 20);
  // Written once and before timing, so the loop measures reading, parsing and building the reply.
  if (!vorn::util::write_atomic(dir / "items.json", body)) std::abort();
  for (auto _ : state) {
    auto entries = tools::read_catalog_cache(dir / "items.json", "https://mirror.test");
    if (!entries) std::abort();
    benchmark::DoNotOptimize(tools::catalog_json_body(*entries));
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ItemsFreshCacheRead)->Unit(benchmark::kMillisecond);

// The whole command road with both downloads, both cache writes and the table write.
void BM_ChampionsFromTheMirror(benchmark::State& state) {
  const auto dir = fresh_dir("vorn-bench-champions");
  auto store = CareerStore::open(dir);
  if (!store) std::abort();
  const std::string summary = summary_document(200);
  const std::string script = statistics_script(200);
  // Answers from memory, so no network time is counted. The lambda holds references to both
  // strings, which must outlive the mirror; a URL ending in .js gets the script, any other the
  // summary.
  tools::Mirror mirror{std::string("https://mirror.test"), [&](const std::string& url) {
                         return tools::MirrorResult(url.ends_with(".js") ? script : summary);
                       }};
  const auto& clock = vorn::util::SystemClock::instance();
  for (auto _ : state) {
    state.PauseTiming();
    // Without both removals, later iterations could be served from the files the first one wrote.
    // Removing a file that is not there yet is no error, which covers the first iteration. The
    // store is kept, so its table already has rows from the second iteration on.
    std::filesystem::remove(dir / tools::kChampionSummaryFile);
    std::filesystem::remove(dir / tools::kChampionPositionsFile);
    state.ResumeTiming();
    auto entries = tools::list_champions(tools::CatalogCall{dir, clock, mirror}, **store);
    // All 200 champions of the summary must come through, or the bench would time a partial reply.
    if (!entries || entries->size() != 200) std::abort();
    benchmark::DoNotOptimize(tools::champions_json_body(*entries));
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ChampionsFromTheMirror)->Unit(benchmark::kMillisecond);

// Summary and payload alone: parse, sort, extract, lanes, reply (no files, no table).
void BM_ChampionSummaryAndPayload(benchmark::State& state) {
  const std::string summary = summary_document(200);
  const std::string script = statistics_script(200);
  for (auto _ : state) {
    auto entries = tools::parse_champion_list(*vorn::json::parse_plain(summary));
    auto payload = tools::extract_position_payload(script);
    auto map = tools::parse_position_rates(*payload);
    // Takes the parsed entries and the lane rates together, so it must come after both parses and
    // before the reply is built from the entries.
    tools::merge_positions(*entries, *map);
    benchmark::DoNotOptimize(tools::champions_json_body(*entries));
  }
}
BENCHMARK(BM_ChampionSummaryAndPayload)->Unit(benchmark::kMillisecond);

}  // namespace
