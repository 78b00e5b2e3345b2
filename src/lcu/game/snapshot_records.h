#pragma once
// The live view of champion select and of the running game, as the page
// receives it: the reply of get_game_snapshot and the payload of "lcu://game".
// Records are built per snapshot, written, and dropped; nothing reads them back.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lcu/api/records.h"
#include "modes/aram/shared/balance.h"

namespace vorn::lcu::game {

struct LivePlayerDto {
  std::int64_t summoner_id = 0;
  std::string puuid;
  std::string display_name;
  std::int64_t champion_id = 0;
  std::int64_t cell_id = 0;
  std::string selected_position;
  bool is_self = false;
  api::RankInfoDto rank;
  std::int64_t wins = 0;
  std::int64_t losses = 0;
  std::int64_t kills = 0;
  std::int64_t deaths = 0;
  std::int64_t assists = 0;
  std::vector<api::CareerMatchDto> recent_matches;
  std::optional<modes::aram::shared::balance::AramBuffDto> aram_buff;
  std::int64_t premade_group = 0;  // 0: no group; else 1, 2, ... within its list
  std::string party_id;            // never written: only the premade grouping reads it
};

struct GameSnapshotDto {
  std::string phase = "None";
  std::optional<std::int64_t> queue_id;
  bool is_aram = false;
  bool skipped = false;
  std::vector<LivePlayerDto> ally;
  std::vector<LivePlayerDto> enemy;
  std::optional<std::string> error;  // never set by the builder
};

// Sixteen keys, "summonerId" to "premadeGroup"; party_id is left out.
void to_json(nlohmann::ordered_json& j, const LivePlayerDto& v);
// "phase","queueId","isAram","skipped","ally","enemy","error".
void to_json(nlohmann::ordered_json& j, const GameSnapshotDto& v);

// Phase "None", no queue, both flags false, both lists empty.
GameSnapshotDto empty_snapshot();

}  // namespace vorn::lcu::game
