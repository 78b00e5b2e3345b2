/*
 * Works through a claim of game ids, loading each game's detail and passing it to the store, which
 * records the awards. award_hydration_task runs this loop in the background and emits its event
 * only when something was stored, so a run of failures stays silent apart from the log.
 */
#include "lcu/api/award_hydration.h"

#include "lcu/api/match_detail.h"
#include "logging/log.h"

namespace vorn::lcu::api {

bool fill_awards(const JsonGetter& get, career_store::CareerStore& store,
                 career_store::AwardClaim& claim, std::stop_token stop) {
  bool filled = false;
  // fetch_match_detail takes an optional getter, so it is wrapped once for all games.
  const std::optional<JsonGetter> client(get);
  for (std::uint64_t game_id : claim.ids()) {
    if (stop.stop_requested()) break;  // the claim releases the rest
    try {
      auto detail = fetch_match_detail(client, store, game_id);
      if (!detail) {
        VORN_LOG_WARN("VORN", "award hydration failed for {}: {}", game_id, detail.error());
      } else if (auto stored = store.hydrate_awards(*detail); !stored) {
        VORN_LOG_WARN("VORN", "award cache update failed for {}: {}", game_id, stored.error());
      } else {
        filled = true;
      }
    } catch (const std::exception& e) {
      // Caught inside the loop, so an exception costs one game and the release below still
      // happens.
      VORN_LOG_WARN("VORN", "award hydration failed for {}: {}", game_id, e.what());
    }
    claim.release(game_id);
  }
  return filled;
}

void award_hydration_task(host::App app, career_store::AwardClaim claim, JsonGetter get,
                          std::string puuid, std::shared_ptr<career_store::CareerStore> store) {
  try {
    if (!fill_awards(get, *store, claim, app.runtime().stop_token())) return;
    app.emit("career://updated", nlohmann::ordered_json(puuid));
  } catch (...) {
    // Nothing joins this task; the claim releases what is left when it goes.
  }
}

}  // namespace vorn::lcu::api
