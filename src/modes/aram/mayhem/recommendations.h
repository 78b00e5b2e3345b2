#pragma once
// The ARAM Mayhem recommendation store as the program wires it: its state,
// its start-up task and its two commands. The pieces live under
// modes/aram/mayhem/recommendations/.
#include <filesystem>
#include <memory>

#include "host/app.h"
#include "host/dispatcher.h"
#include "modes/aram/mayhem/recommendations/state.h"
#include "util/result.h"

namespace vorn::modes::aram::mayhem::recommendations {

// MayhemRecommendationState over the app's data folder, clock and stop token.
Result<std::shared_ptr<MayhemRecommendationState>> create_state(host::App& app);

// get_mayhem_champion_ranking and get_mayhem_champion_recommendations, both as tasks.
void register_mayhem_recommendation_commands(host::CommandTable& table);

}  // namespace vorn::modes::aram::mayhem::recommendations
