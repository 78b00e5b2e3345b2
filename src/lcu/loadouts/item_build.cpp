/*
 * Supplies a champion's item build from a cache file, the statistics site or a built-in table.
 * load_item_build normalises the key, derives the file path from it, and gives util::load_cached
 * the read, freshness, write and stale steps together with the fetch to run. The built-in table is
 * not served by that path: callers ask fallback_item_build for it after a failure. The one piece
 * of shared changing state is the register of running refreshes.
 */
#include "lcu/loadouts/item_build.h"

#include "json/compact.h"
#include "lcu/loadouts/helpers.h"
#include "util/cache_age.h"
#include "util/cached_file.h"
#include "util/files.h"
#include "util/write_atomic.h"
#include "web/stats_site.h"

namespace vorn::lcu::loadouts {

const json::Record<ItemBuildDto>& record_of(json::Tag<ItemBuildDto>) {
  using R = ItemBuildDto;
  // Ties each member to its JSON key; note that updated_at is stored as "updatedAt". Renaming a
  // key here makes existing cache files unreadable, since every key is required. The static local
  // is built once, on first use.
  static const json::Record<R> record("ItemBuildDto",
                                      {
                                          json::field<&R::starter>("starter"),
                                          json::field<&R::boots>("boots"),
                                          json::field<&R::core>("core"),
                                          json::field<&R::situational>("situational"),
                                          json::field<&R::updated_at>("updatedAt"),
                                          json::field<&R::stale>("stale"),
                                          json::field<&R::quality>("quality"),
                                      });
  return record;
}

std::string ItemBuildDto::serialize() const {
  return json::compact_text_lossy(json::write(*this));
}

Result<ItemBuildDto> ItemBuildDto::deserialize(std::string_view text) {
  return json::read_text<ItemBuildDto>(text);
}

namespace {

// The lane must be spelled exactly as normalize_position returns it, because the lookup compares
// the two directly.
struct LaneBuild {
  std::string_view lane;
  std::vector<std::int64_t> starter, boots, core, situational;
};

const std::vector<LaneBuild>& built_in_builds() {
  // apply_rift_item_set runs check_item_build on these rows as well, so each needs a non-empty
  // core and ids from 1 to 999,999. A lane without a row would yield an empty build, which that
  // check refuses.
  static const std::vector<LaneBuild> builds = {
      {"TOP", {1055, 2003}, {3047, 3111}, {3078, 6333, 3053}, {3065, 3071, 3083, 3026}},
      {"JUNGLE", {1101, 2003}, {3047, 3111}, {3078, 6333, 3053}, {3065, 3071, 3026, 3153}},
      {"MIDDLE", {1056, 2003}, {3020, 3158}, {6657, 3089, 4645}, {3135, 3157, 3118, 3165}},
      {"BOTTOM", {1055, 2003}, {3006, 3008}, {6672, 3031, 3085}, {3036, 3072, 3026, 3139}},
      {"UTILITY", {3870, 2003}, {3158, 3117}, {6617, 6620, 3107}, {3222, 3190, 3175, 3109}},
  };
  return builds;
}

// An unset site and an invalid one give the same text. The time-out also matters to other callers,
// since a call without a cache waits for the refresh already running for its file.
constexpr web::StatsSiteCaller kBuildPages{
    .texts = {.failures = {.request = "装备推荐请求失败：{reason}",
                           .status = "装备推荐响应失败：{status}",
                           .body = "装备推荐解析失败：{reason}"},
              .not_set = web::kStatsSiteNotConfigured,
              .invalid = web::kStatsSiteNotConfigured},
    .accept_language = web::kChineseThenEnglish,
    .timeout = std::chrono::milliseconds{15'000},
};

// The build page of `key`, parsed; the failure text of the fetch otherwise.
Result<ItemBuildDto> fetch_item_build(const host::App& app, const std::string& key) {
  const web::StatsSiteClient site(kBuildPages);
  // The key goes into the path unescaped, so it must come from normalize_champion_key. "wukong"
  // requests /lol/champions/wukong/build.
  VORN_TRY(page, site.get("/lol/champions/" + key + "/build", app.runtime().stop_token()));
  return parse_item_build_page(page, app.clock());
}

// Works on its own copy and leaves updated_at alone, so the reply still tells when the build was
// really fetched.
ItemBuildDto served_stale(ItemBuildDto cached) {
  cached.stale = true;
  cached.quality = "cached";
  return cached;
}

util::Refreshes<ItemBuildDto>& refreshes() {
  // One register must serve the whole process: with one per call, no call could see a refresh
  // started by another.
  static util::Refreshes<ItemBuildDto> flights;
  return flights;
}

}  // namespace

ItemBuildDto fallback_item_build(std::string_view lane, const util::Clock& clock) {
  const std::string_view canonical = normalize_position(lane);
  for (const auto& b : built_in_builds()) {
    if (b.lane != canonical) continue;
    // The values follow the field order of ItemBuildDto, so reordering its fields breaks this
    // line. updated_at is the time of the call, not the age of the data; stale and "fallback" mark
    // the build as built-in. Lane "sup" takes the UTILITY row, with starter items 3870 and 2003.
    return ItemBuildDto{b.starter, b.boots, b.core, b.situational, now_ms(clock), true, "fallback"};
  }
  return {};  // unreachable: every canonical lane has a row
}

Result<std::filesystem::path> item_build_cache_path(const host::App& app, std::string_view key) {
  // The lane is not part of the name: all lanes of a champion share one file, such as
  // rift-loadouts/ahri.json. The key must already be normalised, as nothing is checked here.
  return app.data_dir() / kItemBuildCacheDir / (std::string(key) + ".json");
}

Result<ItemBuildDto> read_item_build_cache(const std::filesystem::path& path) {
  // A missing file and a malformed one both come back as errors, never as an empty build.
  VORN_TRY(text, util::read_file(path));
  return ItemBuildDto::deserialize(text);
}

Result<void> write_item_build_cache(const std::filesystem::path& path, const ItemBuildDto& build) {
  return util::write_atomic(path, build.serialize());
}

Result<ItemBuildDto> load_item_build(const host::App& app, std::string_view champion_key,
                                     std::string_view lane) {
  VORN_TRY(key, normalize_champion_key(champion_key));
  VORN_TRY(path, item_build_cache_path(app, key));
  // The limit is the last fresh millisecond: fresh while younger than 24 h.
  auto is_fresh = [&](const ItemBuildDto& cached) {
    // With the limit included, an age of 86,399,999 ms is still fresh and 86,400,000 ms is not.
    return util::is_fresh_age(now_ms(app.clock()), cached.updated_at, kItemBuildMaxAgeMs,
                              util::AgeLimit::UpTo);
  };
  // The page asks again every few seconds while it follows champion select,
  // and a stalled site takes up to 15 s to give up: one refresh per file runs.
  const util::CachedFile<ItemBuildDto> file{.path = path,
                                            .read = read_item_build_cache,
                                            .is_fresh = is_fresh,
                                            .write = write_item_build_cache,
                                            .mark_stale = served_stale,
                                            .refreshes = &refreshes()};
  return util::load_cached<ItemBuildDto>(file, [&]() -> Result<ItemBuildDto> {
    // The built-in build is not returned as a success, because it would then be cached like a
    // fetched one and pass for fresh for a day. Its quality word alone is added to the error,
    // giving the fetch failure followed by "; fallback".
    auto build = fetch_item_build(app, key);
    // What a caller without an old file answers.
    if (!build) return std::unexpected(build.error() + "; " + fallback_item_build(lane).quality);
    return build;
  });
}

}  // namespace vorn::lcu::loadouts
