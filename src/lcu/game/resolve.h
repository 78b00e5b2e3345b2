#pragma once
// Live player resolution: one roster entry of champion select ("myTeam") or of
// the game session ("teamOne"/"teamTwo") turned into a LivePlayerDto, from the
// player data cache, the League client and the career database. Players whose
// ranks or matches had to be fetched are stored in the career database (not
// as the current player), so career search finds them afterwards.
//
// Threads: runs on the snapshot builder's fan-out threads, never on the
// command pool: it blocks for a fetch permit, for the League client and for
// the career database.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "lcu/api/records.h"
#include "lcu/client.h"
#include "lcu/game/player_cache.h"
#include "lcu/game/snapshot_records.h"
#include "util/clock.h"

namespace vorn::lcu::career_store {
class CareerStore;
}

namespace vorn::lcu::game {

inline constexpr std::size_t kRecentMatchesShown = 20;
inline constexpr std::size_t kTotalsWindow = 10;

// Everything one snapshot's resolutions share.
struct ResolveContext {
  const client::LcuClient& client;
  std::string session_key;
  std::int64_t own_summoner_id = 0;
  bool is_aram = false;
  modes::aram::shared::balance::AramState& aram;
  PlayerDataCache& cache;
  career_store::CareerStore& store;
  const util::Clock& clock;
};

struct PlayerData {
  api::SummonerProfileDto profile;
  api::RankInfoDto rank;
  std::vector<api::CareerMatchDto> matches;  // newest first
};

// A roster integer: a JSON integer within the signed 64-bit range, else 0.
std::int64_t roster_i64(const nlohmann::json& entry, const char* key);
// "assignedPosition" when the entry has that key, else "selectedPosition"; a
// value that is not a text gives the empty text.
std::string lane_of(const nlohmann::json& entry);
// A bot: an empty puuid, or one of 8 or more characters starting "00000000".
bool is_bot_puuid(const std::string& puuid);

// Profile, ranks and matches of one summoner; none when the profile cannot be
// had (the failure is marked in the cache and holds lookups back for 5 s).
std::optional<PlayerData> load_player_data(const ResolveContext& ctx, std::int64_t summoner_id);

// None for a hidden player, a summonerId of 0, a failed profile and a bot.
// Never throws out of a bad entry or a failed request.
std::optional<LivePlayerDto> resolve_player(const ResolveContext& ctx, const nlohmann::json& entry);

}  // namespace vorn::lcu::game
