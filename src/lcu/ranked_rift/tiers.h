#pragma once
// The ranked tier list: every champion on every lane as the ranked champions
// page rates it, cached six hours in "ranked-rift/ranked-champions.json",
// served stale when a refresh fails; one refresh of the file at a time.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "lcu/ranked_rift/build_cache.h"
#include "lcu/ranked_rift/records.h"
#include "util/result.h"

namespace vorn::lcu::ranked_rift {

inline constexpr std::string_view kTiersChanged = "英雄强度数据结构已变化";
inline constexpr std::size_t kMinTierRecords = 100;

struct RawTierData {
  std::optional<std::int64_t> rank_prev_patch;
};
struct RawTierEntry {
  std::string key, name, image_url, position_name;
  double position_win_rate = 0, position_pick_rate = 0, position_ban_rate = 0;
  std::int64_t position_tier = 0, position_rank = 0;
  RawTierData position_tier_data;
};
const json::Record<RawTierData>& record_of(json::Tag<RawTierData>);
const json::Record<RawTierEntry>& record_of(json::Tag<RawTierEntry>);

// The arrays behind each `marker` (bracket matching, strings skipped) that
// read as tier entries, in text order. Never fails.
std::vector<std::vector<RawTierEntry>> find_json_arrays(std::string_view flight_text,
                                                        std::string_view marker);
std::vector<RankedChampionTierDto> tier_dtos(std::vector<RawTierEntry> entries);
std::tuple<std::int64_t, int, std::int64_t, std::string_view> tier_sort_key(
    const RankedChampionTierDto& record);
bool tier_less(const RankedChampionTierDto& a, const RankedChampionTierDto& b);

// The sorted records of a ranked champions page, or "英雄强度数据结构已变化"
// when fewer than 100 survive.
Result<std::vector<RankedChampionTierDto>> tiers_from_page(std::string_view page);

Result<RankedChampionTierListDto> read_tier_cache(const std::filesystem::path& path);
Result<void> write_tier_cache(const std::filesystem::path& path,
                              const RankedChampionTierListDto& list);
std::string serialize_tiers(const RankedChampionTierListDto& list);

// The list, fresh, refreshed or stale; the reply body in the file's form.
Result<RankedChampionTierListDto> get_ranked_rift_tiers(const RankedCall& call);

}  // namespace vorn::lcu::ranked_rift
