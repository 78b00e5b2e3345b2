/*
 * Extracts the local player's champion and the queue id from the client's champion-select and
 * gameflow JSON. A missing team or player gives champion 0, which the context loop takes as
 * nothing to track.
 */
#include "modes/aram/mayhem/overlay/readers.h"

#include <nlohmann/json.hpp>

#include "json/lenient.h"

namespace vorn::modes::aram::mayhem::overlay {

std::int64_t champ_select_champion(const nlohmann::json& session) {
  std::int64_t cell =
      vorn::json::as_i64(vorn::json::member(session, "localPlayerCellId")).value_or(-1);
  const nlohmann::json* team = vorn::json::member(session, "myTeam");
  if (!team || !team->is_array()) return 0;
  for (const auto& entry : *team) {
    auto id = vorn::json::as_i64(vorn::json::member(entry, "cellId"));
    // An entry without a readable cellId is skipped, so it cannot match the -1 used when the
    // session names no local cell.
    if (id && *id == cell)
      return vorn::json::as_i64(vorn::json::member(entry, "championId")).value_or(0);
  }
  return 0;
}

std::int64_t game_champion(const nlohmann::json& session, std::int64_t summoner_id) {
  const nlohmann::json* data = vorn::json::member(session, "gameData");
  for (const char* team_key : {"teamOne", "teamTwo"}) {
    const nlohmann::json* team = data ? vorn::json::member(*data, team_key) : nullptr;
    // A missing or malformed first team does not end the search; the second is still tried.
    if (!team || !team->is_array()) continue;
    for (const auto& entry : *team) {
      auto id = vorn::json::as_i64(vorn::json::member(entry, "summonerId"));
      if (id && *id == summoner_id) {
        auto champion = vorn::json::as_i64(vorn::json::member(entry, "championId")).value_or(0);
        // The player's first matching entry decides: an id below 1 becomes 0 without looking
        // further.
        return champion >= 1 ? champion : 0;
      }
    }
  }
  return 0;
}

std::optional<std::int64_t> gameflow_queue(const nlohmann::json& session) {
  return vorn::json::i64_at(session, "/gameData/queue/id");
}

}  // namespace vorn::modes::aram::mayhem::overlay
