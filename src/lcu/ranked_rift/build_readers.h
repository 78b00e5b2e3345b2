#pragma once
// The item path, summoner spells, skill order, rates and patch of a
// champion's ranked build page, read from its flight rows. The row walks
// recurse; their depth is bounded by the row parser's nesting limit.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/ranked_rift/records.h"
#include "util/result.h"

namespace vorn::lcu::ranked_rift {

inline constexpr std::string_view kItemsChanged = "装备推荐数据结构已变化";

using Rows = std::vector<nlohmann::json>;

// The readers over rows parsed once (parse_flight_rows); each flight-text form
// parses the rows itself and gives the same result.
Result<RankedItemBuildDto> parse_item_build(const Rows& rows);
std::vector<RankedSpellBuildDto> parse_spell_builds(const Rows& rows);
std::vector<std::string> parse_skill_order(const Rows& rows);
RankedChampionSummaryDto parse_summary(const Rows& rows);

Result<RankedItemBuildDto> parse_item_build(std::string_view flight_text);
std::vector<RankedSpellBuildDto> parse_spell_builds(std::string_view flight_text);
std::vector<std::string> parse_skill_order(std::string_view flight_text);
RankedChampionSummaryDto parse_summary(std::string_view flight_text);
// The digits and dots after the first `"patch":"`; "" without one.
std::string parse_patch(std::string_view flight_text);

void collect_item_variants(const nlohmann::json& row, std::string_view prefix,
                           std::vector<RankedItemVariantDto>& out);
void find_meta_groups(const nlohmann::json& value, std::string_view prefix,
                      std::vector<const nlohmann::json*>& out);
void collect_meta_ids(const nlohmann::json& value, std::string_view meta_type,
                      std::vector<std::int64_t>& out);
void collect_strong_numbers(const nlohmann::json& value, std::vector<double>& out);
std::optional<std::int64_t> find_sample_size(const nlohmann::json& value);
void dedup_item_variants(std::vector<RankedItemVariantDto>& variants);
std::optional<RankedSpellBuildDto> spell_build_from_group(const nlohmann::json& group);
bool has_skill_order_marker(const nlohmann::json& value);
void collect_skill_keys(const nlohmann::json& value, std::vector<std::string>& out);
std::optional<RankedChampionSummaryDto> find_summary(const nlohmann::json& value);

// The ASCII digits of `text`, in order.
std::string digits_only(std::string_view text);

}  // namespace vorn::lcu::ranked_rift
