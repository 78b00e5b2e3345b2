#pragma once
// The ranked build and tier records: at once the cache file format (compact
// JSON, keys in field order, every key written) and part of the replies. Their
// tables (records.cpp) drive the writer and the strict reader of the files.
// Lanes: the canonical texts TOP, JUNGLE, MIDDLE, BOTTOM, UTILITY.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"

namespace vorn::lcu::ranked_rift {

struct RankedRunePerkDto {
  std::int64_t id = 0;
  std::string name;
  std::string icon_url;
};

struct RankedRuneBuildDto {
  std::int64_t id = 0;
  std::string keystone_name;
  std::int64_t primary_style_id = 0;
  std::int64_t secondary_style_id = 0;
  std::vector<std::int64_t> selected_perk_ids;
  std::vector<RankedRunePerkDto> perks;
  double pick_rate = 0;
  double win_rate = 0;
  std::int64_t sample_size = 0;
};

struct RankedSpellBuildDto {
  std::vector<std::int64_t> spell_ids;
  double pick_rate = 0;
  double win_rate = 0;
  std::int64_t sample_size = 0;
};

struct RankedItemVariantDto {
  std::vector<std::int64_t> item_ids;
  double pick_rate = 0;
  double win_rate = 0;
  std::int64_t sample_size = 0;
};

struct RankedItemBuildDto {
  std::vector<RankedItemVariantDto> starter, boots, core, fourth, fifth, sixth;
};

struct RankedChampionSummaryDto {
  double win_rate = 0;
  double pick_rate = 0;
  double ban_rate = 0;
};

struct RankedBuildCache {
  std::string position;
  std::string patch;
  std::vector<RankedRuneBuildDto> rune_builds;
  std::vector<RankedSpellBuildDto> spell_builds;
  std::vector<std::string> skill_order;
  RankedItemBuildDto item_build;
  RankedChampionSummaryDto summary;
  std::int64_t updated_at = 0;
  bool stale = false;
};

struct RankedChampionTierDto {
  std::string key;
  std::string name;
  std::string image_url;
  std::string position;
  std::int64_t tier = 0;
  std::int64_t rank = 0;
  std::optional<std::int64_t> previous_rank;
  double win_rate = 0;
  double pick_rate = 0;
  double ban_rate = 0;
};

struct RankedChampionTierListDto {
  std::vector<RankedChampionTierDto> champions;
  std::int64_t updated_at = 0;
  bool stale = false;
};

const json::Record<RankedRunePerkDto>& record_of(json::Tag<RankedRunePerkDto>);
const json::Record<RankedRuneBuildDto>& record_of(json::Tag<RankedRuneBuildDto>);
const json::Record<RankedSpellBuildDto>& record_of(json::Tag<RankedSpellBuildDto>);
const json::Record<RankedItemVariantDto>& record_of(json::Tag<RankedItemVariantDto>);
const json::Record<RankedItemBuildDto>& record_of(json::Tag<RankedItemBuildDto>);
const json::Record<RankedChampionSummaryDto>& record_of(json::Tag<RankedChampionSummaryDto>);
const json::Record<RankedBuildCache>& record_of(json::Tag<RankedBuildCache>);
const json::Record<RankedChampionTierDto>& record_of(json::Tag<RankedChampionTierDto>);
const json::Record<RankedChampionTierListDto>& record_of(json::Tag<RankedChampionTierListDto>);

// A canonical lane for a lane text (trimmed, ASCII upper-cased; TOP; JUG,
// JUNGLE; MID, MIDDLE; BOT, ADC, BOTTOM; SUP, SUPPORT, UTILITY), none for any
// other text. Unlike the loadouts' lane reader, an unknown text is no lane.
std::optional<std::string> normalize_position(std::optional<std::string_view> text);

// The site's slug of a lane text: "top", "jungle", "mid", "adc", "support";
// no lane counts as MIDDLE.
std::string_view site_position_slug(std::optional<std::string_view> text);

}  // namespace vorn::lcu::ranked_rift
