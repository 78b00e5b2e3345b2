#pragma once
// The Mayhem page parsers. Each looks for the JSON arrays that follow its key
// in the page's flight text, tries them in page order and takes the first that
// passes its plausibility test; when none does it gives its one "structure
// changed" text. Raw text scanning only: the results depend on it.
//
// The *_from_flight functions take the flight text; the page-level entries
// (parse_champion_ranking, ...) build it from the page first.
#include <string>
#include <string_view>
#include <vector>

#include "modes/aram/mayhem/recommendations/records.h"
#include "util/result.h"

namespace vorn::modes::aram::mayhem::recommendations {

inline constexpr std::string_view kRankingChanged = "champion ranking structure changed";
inline constexpr std::string_view kSuitabilityChanged = "augment suitability structure changed";
inline constexpr std::string_view kRecommendationChanged =
    "augment recommendation structure changed";

// The texts of the arrays that follow `key` in `flight`, "[" to its "]", in
// page order. Each array starts at the first "[" anywhere after its key; keys
// inside an array already cut are not visited. Arrays nested deeper than
// json::kNestingLimit levels (brackets and braces) are left out before any reader
// sees them; an array the text ends inside ends the search.
std::vector<std::string_view> find_json_arrays(std::string_view flight, std::string_view key);

Result<std::vector<MayhemChampionRankDto>> champion_ranking_from_flight(std::string_view flight);
Result<std::vector<MayhemAugmentSuitabilityDto>> augment_suitability_from_flight(
    std::string_view flight);
Result<std::vector<MayhemAugmentRecommendationDto>> augment_recommendations_from_flight(
    std::string_view flight);

// The same from the page text as fetched.
Result<std::vector<MayhemChampionRankDto>> parse_champion_ranking(std::string_view page);
Result<std::vector<MayhemAugmentSuitabilityDto>> parse_augment_suitability(std::string_view page);
Result<std::vector<MayhemAugmentRecommendationDto>> parse_augment_recommendations(
    std::string_view page);

}  // namespace vorn::modes::aram::mayhem::recommendations
