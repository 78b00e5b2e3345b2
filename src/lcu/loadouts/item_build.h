#pragma once
// Summoner's Rift item builds: read from the statistics site's build page of a
// champion, cached a day per champion key under "rift-loadouts" in the
// application data folder, served stale when the site fails; a built-in build
// per lane for callers that have nothing else.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/app.h"
#include "json/record.h"
#include "util/clock.h"
#include "util/result.h"

namespace vorn::lcu::loadouts {

// A cache file and part of replies: keys in this order, all required.
struct ItemBuildDto {
  std::vector<std::int64_t> starter;
  std::vector<std::int64_t> boots;
  std::vector<std::int64_t> core;
  std::vector<std::int64_t> situational;
  std::int64_t updated_at = 0;  // ms since the Unix epoch
  bool stale = false;
  std::string quality;  // "current", "cached" or "fallback"

  std::string serialize() const;  // compact
  // One record and nothing but white space around it.
  static Result<ItemBuildDto> deserialize(std::string_view text);
  bool operator==(const ItemBuildDto&) const = default;
};
const json::Record<ItemBuildDto>& record_of(json::Tag<ItemBuildDto>);

inline constexpr std::string_view kItemBuildCacheDir = "rift-loadouts";
inline constexpr std::int64_t kItemBuildMaxAgeMs = 86'399'999;  // fresh while younger than 24 h
inline constexpr std::int64_t kMinPageItemId = 1000;
inline constexpr std::int64_t kMaxPageItemId = 999'999;
inline constexpr std::string_view kPageChanged = "装备推荐页面结构已变化";

// The built-in build of the lane (any text; unknown lanes are "MIDDLE").
ItemBuildDto fallback_item_build(std::string_view lane,
                                 const util::Clock& clock = util::SystemClock::instance());

// The ids of the table whose caption is exactly `caption`, in first-seen
// order: "/<digits>.png" picture names from 1000 to 999,999, once each.
std::vector<std::int64_t> table_item_ids(std::string_view page, std::string_view caption);
// The six tables of the build page; "装备推荐页面结构已变化" without starter or core ids.
Result<ItemBuildDto> parse_item_build_page(
    std::string_view page, const util::Clock& clock = util::SystemClock::instance());

Result<std::filesystem::path> item_build_cache_path(const host::App& app, std::string_view key);
Result<ItemBuildDto> read_item_build_cache(const std::filesystem::path& path);
Result<void> write_item_build_cache(const std::filesystem::path& path, const ItemBuildDto& build);

// The cached build while fresh; else the page fetched, parsed and cached; a
// failed fetch serves the cache of any age as "cached", or fails with its
// text + "; fallback". Only one refresh per cache file runs at a time: a call
// that finds one running serves its cache as "cached" at once, or without a
// cache waits for that refresh's outcome. Blocks the calling task thread.
Result<ItemBuildDto> load_item_build(const host::App& app, std::string_view champion_key,
                                     std::string_view lane);

}  // namespace vorn::lcu::loadouts
