#pragma once
// The Mayhem store's operations: the stale rule, the two refreshes (fetch,
// parse, stamp, write) and the answers of the two commands, which come from
// the cache files at once and start at most one background refresh per key.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/app.h"
#include "modes/aram/mayhem/recommendations/records.h"
#include "modes/aram/mayhem/recommendations/state.h"
#include "util/result.h"

namespace vorn::modes::aram::mayhem::recommendations {

inline constexpr std::int64_t kStaleAfterMs = 86'400'000;  // 24 hours
inline constexpr std::string_view kUpdatedEvent = "mayhem://recommendations-updated";
inline constexpr std::string_view kRankingRefreshKey = "ranking";

// Stale when 24 hours old or more, or stamped in the future (a clock that ran
// ahead must not freeze the cache).
bool is_stale_at(std::int64_t updated_at_ms, std::int64_t now_ms);
// Also stale when the suitability table is empty.
bool ranking_is_stale(const MayhemRankingDto& ranking, std::int64_t now_ms);

// Fetch, parse, stamp and write; the new record or the first error text.
// Neither claims a refresh key, emits or logs: that is for their callers.
Result<MayhemRankingDto> refresh_ranking(MayhemRecommendationState& state);
Result<MayhemChampionRecommendationsDto> refresh_champion(MayhemRecommendationState& state,
                                                          std::string_view key);

// The command answers (record texts) for the page; `app` spawns the refreshes.
Result<std::string> champion_ranking_answer(host::App& app,
                                            std::shared_ptr<MayhemRecommendationState> state);
Result<std::string> champion_recommendations_answer(
    host::App& app, std::shared_ptr<MayhemRecommendationState> state,
    std::string_view champion_key);

// Background tasks. Each runs its refresh under `claim`'s key, frees the key
// when done (or when dropped unrun) and emits kUpdatedEvent on success.
void ranking_refresh_task(host::App& app, std::shared_ptr<MayhemRecommendationState> state,
                          RefreshClaim claim);
void champion_refresh_task(host::App& app, std::shared_ptr<MayhemRecommendationState> state,
                           std::string key, RefreshClaim claim);
// At start-up: strips "sourceUrl" from the files of an older layout, then
// refreshes the ranking only when ranking.json does not read or one of its
// lists is empty. Commands may read the files meanwhile (the readers ignore the
// key; each file is replaced whole).
void ranking_startup_task(host::App& app, std::shared_ptr<MayhemRecommendationState> state);

// Spawns ranking_startup_task on the app's runtime: the start, on the UI
// thread, waits for none of its file work (a slow or hung home folder).
void spawn_ranking_startup_task(host::App& app, std::shared_ptr<MayhemRecommendationState> state);

}  // namespace vorn::modes::aram::mayhem::recommendations
