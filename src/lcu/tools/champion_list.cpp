#include "lcu/tools/champion_list.h"

#include "json/parse.h"
#include "lcu/tools/cache_file.h"
#include "lcu/tools/mirror_outage.h"
#include "logging/log.h"
#include "util/utf8.h"
#include "util/write_atomic.h"

namespace vorn::lcu::tools {
namespace {

namespace fs = std::filesystem;

Result<std::vector<ChampionEntry>> load_champion_list(const CatalogCall& call,
                                                      career_store::CareerStore& store,
                                                      OutageWatch& watch) {
  using Entries = std::vector<ChampionEntry>;
  // A failed download's line names what answers instead: the cache file of
  // any age, the champions table, or nothing. Only a failed request gets here
  // (every other failure is final), so its level is the outage's.
  std::string summary_text;  // a download as its cache file holds it
  auto file = catalog_file<Entries>(call.data_dir / kChampionSummaryFile, call.clock,
                                    "champion cache write failed");
  file.read = read_champion_cache;
  file.write = [&](const fs::path& path, const Entries&) {
    return util::write_atomic(path, summary_text);
  };
  // (The level is taken once: VORN_LOG reads its level twice.)
  file.warn_old = [&](const std::string& why) {
    const auto level = watch.request_failure_level();
    VORN_LOG(level, "VORN", "using cached champion data: {}", why);
  };
  file.without_old = [&](const std::string& why) -> Result<Entries> {
    const auto level = watch.request_failure_level();
    auto rows = store.list_champions();
    if (!rows) {
      VORN_LOG(level, "VORN", "no champion data: {}; the career database: {}", why, rows.error());
      return std::unexpected(rows.error());
    }
    if (rows->empty()) {
      VORN_LOG(level, "VORN",
               "no champion data: {}; no cache file and no champions in the career database", why);
      return std::unexpected("champion data unavailable: " + why);
    }
    VORN_LOG(level, "VORN", "using the champion names of the career database: {}", why);
    return champions_from_rows(*rows);
  };
  return util::load_cached<Entries>(file, [&]() -> util::Fetched<Entries> {
    auto body = call.mirror.get(kChampionSummaryPath);
    if (!body) {
      if (body.error().failed_request()) watch.failed();
      return std::unexpected(mirror_failure(body.error()));
    }
    watch.answered();
    auto document = json::parse_plain(*body);
    if (!document) return util::final_failure(document.error());
    auto entries = parse_champion_list(*document);
    if (!entries) return util::final_failure(entries.error());
    summary_text = compact_json(*document);
    return entries;
  });
}

}  // namespace

Result<PositionMap> load_positions(const CatalogCall& call, OutageWatch& watch) {
  std::string payload;  // a download as its cache file holds it
  auto file = catalog_file<PositionMap>(call.data_dir / kChampionPositionsFile, call.clock,
                                        "champion position cache write failed");
  file.read = [](const fs::path& path) -> Result<PositionMap> {
    VORN_TRY(text, util::read_file(path));
    return parse_position_rates(text);
  };
  file.write = [&](const fs::path& path, const PositionMap&) {
    return util::write_atomic(path, payload);
  };
  // Every failure is final: an old position file is never a fallback.
  return util::load_cached<PositionMap>(file, [&]() -> util::Fetched<PositionMap> {
    auto body = call.mirror.get(kChampionStatisticsPath);
    if (!body) {
      if (body.error().failed_request()) watch.failed();
      return util::final_failure(body.error().text);
    }
    watch.answered();
    auto extracted = extract_position_payload(util::utf8::to_lossy(*body));
    if (!extracted) return util::final_failure(extracted.error());
    // Cached only once it parsed, so one bad script does not cost a week of lanes.
    auto map = parse_position_rates(*extracted);
    if (!map) return util::final_failure(map.error());
    payload = std::move(*extracted);
    return map;
  });
}

Result<std::vector<ChampionEntry>> list_champions(const CatalogCall& call,
                                                  career_store::CareerStore& store) {
  OutageWatch watch(champion_outage(call.data_dir / kChampionSummaryFile));
  VORN_TRY(entries, load_champion_list(call, store, watch));
  const auto failures = watch.failures();
  if (auto map = load_positions(call, watch)) {
    merge_positions(entries, *map);
  } else {
    const auto level =
        watch.failures() > failures ? watch.request_failure_level() : watch.other_failure_level();
    VORN_LOG(level, "VORN", "champion position data unavailable: {}", map.error());
  }
  if (watch.ends_outage())
    VORN_LOG_INFO("VORN", "the game-data mirror answers the champion list again");
  store_champions(store, entries);
  return entries;
}

}  // namespace vorn::lcu::tools
