#pragma once
// The background history sync of one player: reads the match history from the
// League client page by page into the career database.
//
// The newest pages are read first, from index 0 on, for as long as a whole
// page held no game already stored (a player back after many games, or the
// very first sync). A player not yet fully synced then resumes at the number of
// stored games (less those an earlier sync found lying beyond what it read),
// when the page there carries on the stored history: every game of it that is
// not stored is older than the stored ones (an empty page, where the history
// ends, and one that begins with stored games carry on). Otherwise the stored
// games have a gap (a player met in champion select holds a few games of an
// older time, and resuming past them would skip the games between): the sync
// goes on right behind the newest pages, and what it reads to is remembered, so
// the gap is rescanned once. Whether the history goes on is judged by the
// number of entries the client sent, unreadable ones included.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/app.h"
#include "lcu/api/records.h"
#include "lcu/api/requests.h"
#include "lcu/career_store.h"

namespace vorn::lcu::api {

// No page starts beyond this index: a history of ten thousand games is deep enough.
inline constexpr std::uint32_t kSyncDepthLimit = 9999;

struct SyncOutcome {
  bool fully_synced = false;
  std::optional<std::string> error;  // the failed step's text
  // The career data was cleared (or a damaged file replaced) while the sync
  // ran, and a step failed after it: the player it was writing for is gone
  // from the store, so the sync ends without a failure of its own.
  bool cancelled = false;
};

// Runs the sync's steps up to the end of the reading, without finishing the
// sync in the store and without the event. Never throws.
SyncOutcome run_history_sync(const JsonGetter& get, const SummonerProfileDto& profile,
                             std::string_view puuid, career_store::CareerStore& store);

// The whole task: run_history_sync, then the lease is finished (the player
// leaves the set of running syncs, the state becomes "complete" or "error";
// a cancelled sync leaves the state as the clear left it) and
// "career://updated" is emitted with the puuid, on every path.
void career_sync_task(host::App app, JsonGetter get, SummonerProfileDto profile, std::string puuid,
                      std::shared_ptr<career_store::CareerStore> store,
                      career_store::SyncLease lease);

}  // namespace vorn::lcu::api
