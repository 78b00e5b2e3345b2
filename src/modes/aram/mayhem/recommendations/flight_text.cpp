/*
 * Turns a whole page into typed entries in two steps: the shared web reader joins the page's
 * flight text, then the matching parser searches that text.
 */
#include "modes/aram/mayhem/recommendations/flight_text.h"

#include "modes/aram/mayhem/recommendations/parsers.h"
#include "web/flight_text.h"

namespace vorn::modes::aram::mayhem::recommendations {

std::string collect_flight_text(std::string_view page) {
  return web::collect_flight_text(page);
}

// The page-level parsers: each builds the flight text anew from the page.
Result<std::vector<MayhemChampionRankDto>> parse_champion_ranking(std::string_view page) {
  // The joined text is a temporary that lives until the parser returns; the entries own their
  // strings, so none points into it.
  return champion_ranking_from_flight(collect_flight_text(page));
}

Result<std::vector<MayhemAugmentSuitabilityDto>> parse_augment_suitability(std::string_view page) {
  return augment_suitability_from_flight(collect_flight_text(page));
}

Result<std::vector<MayhemAugmentRecommendationDto>> parse_augment_recommendations(
    std::string_view page) {
  return augment_recommendations_from_flight(collect_flight_text(page));
}

}  // namespace vorn::modes::aram::mayhem::recommendations
