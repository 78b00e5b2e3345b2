/*
 * Connects the Mayhem recommendation store to the host: it creates the state from the app's
 * services and registers two commands that answer from it. Each command fetches its arguments
 * first, and a missing one ends it before the answer function runs.
 */
#include "modes/aram/mayhem/recommendations.h"

#include "modes/aram/mayhem/recommendations/store.h"

namespace vorn::modes::aram::mayhem::recommendations {
namespace {

host::Reply ranking_command(const host::Args& args) {
  VORN_TRY(state, args.state<MayhemRecommendationState>("state"));
  return champion_ranking_answer(args.app(), std::move(state));
}

host::Reply recommendations_command(const host::Args& args) {
  // The key is passed on as the page sent it, neither normalized nor checked at this point.
  VORN_TRY(key, args.text("championKey"));
  VORN_TRY(state, args.state<MayhemRecommendationState>("state"));
  return champion_recommendations_answer(args.app(), std::move(state), key);
}

}  // namespace

Result<std::shared_ptr<MayhemRecommendationState>> create_state(host::App& app) {
  return MayhemRecommendationState::create(app.data_dir(), app.clock(), app.runtime().stop_token());
}

void register_mayhem_recommendation_commands(host::CommandTable& table) {
  table.add("get_mayhem_champion_ranking", host::Runs::Task, ranking_command);
  table.add("get_mayhem_champion_recommendations", host::Runs::Task, recommendations_command);
}

}  // namespace vorn::modes::aram::mayhem::recommendations
