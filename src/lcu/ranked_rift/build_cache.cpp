/*
 * Turns a champion's build page into one dated record and keeps it as a JSON file. load_build
 * works out the file path, then gives util::load_cached a description of that file and a function
 * that fetches and parses the page; the network is reached only through that function. File name
 * and page address both take their lane from site_position_slug, so a file and its page cannot
 * disagree about the lane. Freshness checks and new records read the same clock, and the calls
 * share one object that tracks refreshes.
 */
#include "lcu/ranked_rift/build_cache.h"

#include "json/compact.h"
#include "lcu/loadouts/helpers.h"
#include "lcu/ranked_rift/build_readers.h"
#include "lcu/ranked_rift/rune_builds.h"
#include "util/cache_age.h"
#include "util/cached_file.h"
#include "util/files.h"
#include "util/private_dirs.h"
#include "util/write_atomic.h"
#include "web/flight_rows.h"
#include "web/flight_text.h"

namespace vorn::lcu::ranked_rift {

Result<std::filesystem::path> cache_dir(const std::filesystem::path& data_dir) {
  auto dir = data_dir / "ranked-rift";
  VORN_TRY_VOID(util::create_private_dirs(dir));
  return dir;
}

Result<std::filesystem::path> build_cache_path(const std::filesystem::path& data_dir,
                                               std::string_view champion_key,
                                               std::optional<std::string_view> position) {
  // Working out a path already creates the folder, so this can fail on disk errors even when the
  // caller only wants to read.
  VORN_TRY(dir, cache_dir(data_dir));
  return dir / ("build-" + std::string(champion_key) + "-" +
                std::string(site_position_slug(position)) + ".json");
}

Result<RankedBuildCache> read_build_cache(const std::filesystem::path& path) {
  VORN_TRY(text, util::read_file(path));
  return json::read_text<RankedBuildCache>(text);
}

std::string serialize_build(const RankedBuildCache& record) {
  return json::compact_text(json::write(record));
}

Result<void> write_build_cache(const std::filesystem::path& path, const RankedBuildCache& record) {
  return util::write_atomic(path, serialize_build(record));
}

bool is_fresh(std::int64_t now_ms, std::int64_t updated_at) {
  return util::is_fresh_age(now_ms, updated_at, kCacheFreshMs);
}

// Only the rune and item readers can fail the whole record. Missing spells, skill order, summary
// or patch leave empty or default values, and such a record is still returned as a success.
Result<RankedBuildCache> build_from_page(std::string_view page,
                                         std::optional<std::string_view> position,
                                         std::string_view image_base, std::int64_t now_ms) {
  const std::string flight = web::collect_flight_text(page);
  VORN_TRY(runes, parse_rune_builds(flight, image_base));
  // The row readers share one parse of the rows.
  const Rows rows = web::parse_flight_rows(flight);
  RankedBuildCache record;
  record.spell_builds = parse_spell_builds(rows);
  record.skill_order = parse_skill_order(rows);
  VORN_TRY(items, parse_item_build(rows));
  record.summary = parse_summary(rows);
  record.patch = parse_patch(flight);
  // A missing or unrecognized lane is stored as MIDDLE, so the record has a lane in every case.
  record.position = normalize_position(position).value_or("MIDDLE");
  record.rune_builds = std::move(runes);
  record.item_build = std::move(items);
  record.updated_at = now_ms;
  record.stale = false;
  return record;
}

namespace {

util::Refreshes<RankedBuildCache>& build_refreshes() {
  // A function-local static lives for the rest of the process and is initialized once even with
  // concurrent first calls. With one object per call, callers could not see each other's
  // refreshes.
  static util::Refreshes<RankedBuildCache> flights;
  return flights;
}

}  // namespace

Result<RankedBuildCache> load_build(const RankedCall& call, std::string_view champion_key,
                                    std::optional<std::string_view> position) {
  VORN_TRY(path, build_cache_path(call.data_dir, champion_key, position));
  // The lambdas here and below capture locals and arguments by reference, so they must not be kept
  // or run after load_build returns.
  const util::CachedFile<RankedBuildCache> file{.path = path,
                                                .read = read_build_cache,
                                                .is_fresh =
                                                    [&](const RankedBuildCache& cached) {
                                                      return is_fresh(loadouts::now_ms(call.clock),
                                                                      cached.updated_at);
                                                    },
                                                .write = write_build_cache,
                                                .refreshes = &build_refreshes()};
  return util::load_cached<RankedBuildCache>(file, [&]() -> Result<RankedBuildCache> {
    // The key goes into the address without escaping, which is one more reason it must be
    // normalized beforehand.
    const std::string page_path = "/zh-cn/lol/champions/" + std::string(champion_key) + "/build/" +
                                  std::string(site_position_slug(position)) + "?type=ranked";
    VORN_TRY(page, fetch_page(call.site, page_path));
    // The clock is read after the fetch has finished, so a slow download does not shorten the time
    // the record counts as fresh.
    return build_from_page(page, position, call.site.image_base, loadouts::now_ms(call.clock));
  });
}

}  // namespace vorn::lcu::ranked_rift
