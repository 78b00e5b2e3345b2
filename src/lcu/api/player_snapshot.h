#pragma once
// Storing a player read from the League client: ranks and the newest history
// page, written with CareerStore::save_career.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "lcu/api/records.h"
#include "lcu/api/requests.h"
#include "lcu/career_store.h"
#include "util/result.h"

namespace vorn::lcu::api {

// The ranks the client answers, or none when the request fails or the answer
// is no ranked-stats object (an error object with "errorCode" included). An
// unranked player's answer gives two unranked queues, not none.
std::optional<RankInfoDto> try_fetch_rank(const JsonGetter& get, std::string_view puuid);

// The ranks to store for the player: the client's, else what is stored for the
// player, else unranked. A failed request never overwrites good stored ranks.
RankInfoDto rank_for_update(const JsonGetter& get, career_store::CareerStore& store,
                            std::string_view puuid);

// Ranks and history entries 0 to 49 of the player, stored with the profile
// (marked current when `is_current`). A history failure stores nothing.
Result<void> refresh_player_snapshot(const JsonGetter& get, career_store::CareerStore& store,
                                     const SummonerProfileDto& profile, bool is_current);

}  // namespace vorn::lcu::api
