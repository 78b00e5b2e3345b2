#include "lcu/tools/champion_list.h"

#include "json/parse.h"
#include "lcu/tools/cache_file.h"
#include "logging/log.h"
#include "util/utf8.h"
#include "util/write_atomic.h"

namespace vorn::lcu::tools {
namespace {

Result<std::vector<ChampionEntry>> load_champion_list(const CatalogCall& call,
                                                      career_store::CareerStore& store) {
  const auto path = call.data_dir / kChampionSummaryFile;
  // A fresh file that cannot be read or parsed is not fresh: it is downloaded again.
  if (is_fresh_cache(path, call.clock.wall_ms())) {
    if (auto cached = read_champion_cache(path)) return cached;
  }

  auto body = call.mirror.get(kChampionSummaryPath);
  if (!body && body.error().failed_request()) {
    const std::string& why = body.error().text;
    VORN_LOG_WARN("VORN", "using cached champion data: {}", why);
    if (auto old = read_champion_cache(path)) return old;
    VORN_TRY(rows, store.list_champions());
    if (rows.empty()) return std::unexpected("champion data unavailable: " + why);
    return champions_from_rows(rows);
  }
  if (!body) return std::unexpected(body.error().text);

  VORN_TRY(document, json::parse_plain(*body));
  auto entries = parse_champion_list(document);
  if (!entries) return entries;
  if (auto w = util::write_atomic(path, compact_json(document)); !w) {
    VORN_LOG_WARN("VORN", "champion cache write failed: {}", w.error());
  }
  return entries;
}

Result<PositionMap> download_positions(const CatalogCall& call) {
  auto body = call.mirror.get(kChampionStatisticsPath);
  if (!body) return std::unexpected(body.error().text);
  // TODO(utf8): the shared lossy decoder of util once it lands.
  VORN_TRY(payload, extract_position_payload(util::utf8::to_lossy(*body)));
  // Cached only once it parsed, so one bad script does not cost a week of lanes.
  VORN_TRY(map, parse_position_rates(payload));
  if (auto w = util::write_atomic(call.data_dir / kChampionPositionsFile, payload); !w) {
    VORN_LOG_WARN("VORN", "champion position cache write failed: {}", w.error());
  }
  return map;
}

}  // namespace

Result<PositionMap> load_positions(const CatalogCall& call) {
  const auto path = call.data_dir / kChampionPositionsFile;
  if (is_fresh_cache(path, call.clock.wall_ms())) {
    auto text = read_file_text(path);
    if (text) {
      if (auto map = parse_position_rates(*text)) return map;
    }
  }
  return download_positions(call);
}

Result<std::vector<ChampionEntry>> list_champions(const CatalogCall& call,
                                                  career_store::CareerStore& store) {
  VORN_TRY(entries, load_champion_list(call, store));
  if (auto map = load_positions(call)) {
    merge_positions(entries, *map);
  } else {
    VORN_LOG_WARN("VORN", "champion position data unavailable: {}", map.error());
  }
  store_champions(store, entries);
  return entries;
}

}  // namespace vorn::lcu::tools
