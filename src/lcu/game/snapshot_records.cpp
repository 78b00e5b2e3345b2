#include "lcu/game/snapshot_records.h"

namespace vorn::lcu::game {

void to_json(nlohmann::ordered_json& j, const LivePlayerDto& v) {
  j = nlohmann::ordered_json::object();
  j["summonerId"] = v.summoner_id;
  j["puuid"] = v.puuid;
  j["displayName"] = v.display_name;
  j["championId"] = v.champion_id;
  j["cellId"] = v.cell_id;
  j["selectedPosition"] = v.selected_position;
  j["isSelf"] = v.is_self;
  j["rank"] = v.rank;
  j["wins"] = v.wins;
  j["losses"] = v.losses;
  j["kills"] = v.kills;
  j["deaths"] = v.deaths;
  j["assists"] = v.assists;
  j["recentMatches"] = v.recent_matches;
  j["aramBuff"] = v.aram_buff ? nlohmann::ordered_json(*v.aram_buff) : nullptr;
  j["premadeGroup"] = v.premade_group;
}

void to_json(nlohmann::ordered_json& j, const GameSnapshotDto& v) {
  j = nlohmann::ordered_json::object();
  j["phase"] = v.phase;
  j["queueId"] = v.queue_id ? nlohmann::ordered_json(*v.queue_id) : nullptr;
  j["isAram"] = v.is_aram;
  j["skipped"] = v.skipped;
  j["ally"] = v.ally;
  j["enemy"] = v.enemy;
  j["error"] = v.error ? nlohmann::ordered_json(*v.error) : nullptr;
}

GameSnapshotDto empty_snapshot() {
  return GameSnapshotDto{};
}

}  // namespace vorn::lcu::game
