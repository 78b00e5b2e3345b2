/*
 * Serves one career page from the stored matches and starts the filling of missing awards beside
 * it. A puuid is settled first because the page query, the award check and the sync data are keyed
 * by it. The page is read before the task is spawned, so awards found by that task appear only
 * when the page is read again.
 */
#include "lcu/api/career_page.h"

#include "lcu/api/answer_readers.h"
#include "lcu/api/award_hydration.h"
#include "lcu/api/career_summary.h"
#include "lcu/api/match_detail.h"
#include "lcu/api/player_snapshot.h"
#include "util/unicode_space.h"

namespace vorn::lcu::api {
namespace {

using Target = Result<std::string>;

// The store is asked first, so a name it knows needs no client. Otherwise the player is looked up
// and stored before the puuid is returned, so the page query that follows has data to read.
Target player_by_name(const ClientSource& client, career_store::CareerStore& store,
                      const std::string& name) {
  VORN_TRY(cached, store.find_cached_player(name));
  if (cached) return cached->profile.puuid;
  VORN_TRY(get, client());
  VORN_TRY(profile, find_summoner_by_name(get, name));
  VORN_TRY_VOID(refresh_player_snapshot(get, store, profile, false));
  return profile.puuid;
}

Target current_player(const ClientSource& client, career_store::CareerStore& store) {
  auto get = client();
  // The stored current player stands in only when no client can be had; the connection error
  // surfaces if none is stored. Once a client exists, a failed request is returned as it is,
  // without this fallback.
  if (!get) {
    VORN_TRY(cached, store.find_cached_player(std::nullopt));
    if (cached) return cached->profile.puuid;
    return std::unexpected(get.error());
  }
  VORN_TRY(answer, (*get)(kCurrentSummonerPath, {}));
  VORN_TRY(profile, parse_summoner_profile(answer));
  VORN_TRY(stored, store.get_player(profile.puuid));
  // A player already stored is only marked as current, without a new snapshot.
  if (stored) {
    VORN_TRY_VOID(store.set_current_player(profile.puuid));
  } else {
    VORN_TRY_VOID(refresh_player_snapshot(*get, store, profile, true));
  }
  return profile.puuid;
}

}  // namespace

Target settle_career_target(const ClientSource& client, career_store::CareerStore& store,
                            const CareerPageQuery& query) {
  // A usable puuid is taken as given, blanks inside it included.
  if (query.target_puuid && !util::is_unicode_blank(*query.target_puuid))
    return *query.target_puuid;
  // A blank puuid falls through to here. A name that is present decides even if it is empty; the
  // current player is used only when there is none.
  if (query.name) return player_by_name(client, store, *query.name);
  return current_player(client, store);
}

Result<career_store::CareerPageDto> get_career_page(
    const host::App& app, const ClientSource& client,
    const std::shared_ptr<career_store::CareerStore>& store, const CareerPageQuery& query) {
  VORN_TRY(puuid, settle_career_target(client, *store, query));
  VORN_TRY(page,
           store->query_career_page(puuid, query.page.value_or(1), query.page_size.value_or(5),
                                    query.queue.value_or("all"), query.result.value_or("all")));

  VORN_TRY(unchecked, store->unchecked_award_games(puuid, page_game_ids(page.matches)));
  if (unchecked.empty()) return page;
  auto get = client();
  if (!get) return page;  // awards wait for a later page with a client
  // Claimed only after a client was obtained, so a failed connection leaves no games claimed. An
  // empty claim means there is nothing to do, and no task starts.
  VORN_TRY(claim, store->claim_awards(unchecked));
  if (claim.ids().empty()) return page;
  // The task owns the claim from here; a task the runtime drops releases it too.
  app.runtime().spawn(
      [app, claim = std::move(claim), get = std::move(*get), target = puuid, store]() mutable {
        award_hydration_task(app, std::move(claim), std::move(get), std::move(target), store);
      });
  return page;
}

}  // namespace vorn::lcu::api
