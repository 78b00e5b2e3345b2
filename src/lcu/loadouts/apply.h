#pragma once
// The two apply commands of the mode loadout page: the chosen rune
// recommendation as the mode's rune page, and the champion's item build as its
// Summoner's Rift item set. Every argument check runs before the League client
// is contacted.
#include <cstdint>
#include <string>
#include <vector>

#include "host/app.h"
#include "lcu/loadouts/helpers.h"
#include "lcu/loadouts/item_build.h"
#include "lcu/loadouts/rune_recommendations.h"
#include "util/result.h"

namespace vorn::lcu::state {
class LcuState;
}

namespace vorn::lcu::loadouts {

// Style ids 1 or more, more than 8 perks, every perk id 1 or more; else
// "推荐符文数据不完整".
Result<void> check_rune_recommendation(const RuneRecommendationDto& recommendation);
std::vector<std::int64_t> selected_perk_ids(const RuneRecommendationDto& recommendation);

// A non-empty core and every id from 1 to 999,999; else "推荐装备数据不完整".
Result<void> check_item_build(const ItemBuildDto& build);

struct ApplyRunesArgs {
  std::string mode;
  std::int64_t champion_id = 0;
  std::string champion_name;
  std::string position;
  std::uint64_t recommendation_index = 0;  // past the list: the first recommendation
};
Result<ApplyResult> apply_mode_runes(const state::LcuState& lcu, const ApplyRunesArgs& args);

struct ApplyItemSetArgs {
  std::int64_t champion_id = 0;
  std::string champion_name;
  std::string champion_key;
  std::string position;
};
// Writes the scraped build, or the lane's built-in build when none can be had.
Result<ApplyResult> apply_rift_item_set(const host::App& app, const state::LcuState& lcu,
                                        const ApplyItemSetArgs& args);

}  // namespace vorn::lcu::loadouts
