#include "lcu/api/career_page.h"

#include "lcu/api/answer_readers.h"
#include "lcu/api/award_hydration.h"
#include "lcu/api/career_summary.h"
#include "lcu/api/match_detail.h"
#include "lcu/api/player_snapshot.h"
#include "util/unicode_space.h"

namespace vorn::lcu::api {
namespace {

using Target = std::expected<std::string, std::string>;

Target player_by_name(const ClientSource& client, career_store::CareerStore& store,
                      const std::string& name) {
  auto cached = store.find_cached_player(name);
  if (!cached) return std::unexpected(cached.error());
  if (*cached) return (*cached)->profile.puuid;
  auto get = client();
  if (!get) return std::unexpected(get.error());
  auto profile = find_summoner_by_name(*get, name);
  if (!profile) return std::unexpected(profile.error());
  if (auto stored = refresh_player_snapshot(*get, store, *profile, false); !stored)
    return std::unexpected(stored.error());
  return profile->puuid;
}

Target current_player(const ClientSource& client, career_store::CareerStore& store) {
  auto get = client();
  if (!get) {
    auto cached = store.find_cached_player(std::nullopt);
    if (!cached) return std::unexpected(cached.error());
    if (*cached) return (*cached)->profile.puuid;
    return std::unexpected(get.error());
  }
  auto answer = (*get)(kCurrentSummonerPath, {});
  if (!answer) return std::unexpected(answer.error());
  auto profile = parse_summoner_profile(*answer);
  if (!profile) return std::unexpected(profile.error());
  auto stored = store.get_player(profile->puuid);
  if (!stored) return std::unexpected(stored.error());
  if (*stored) {
    if (auto marked = store.set_current_player(profile->puuid); !marked)
      return std::unexpected(marked.error());
  } else if (auto saved = refresh_player_snapshot(*get, store, *profile, true); !saved) {
    return std::unexpected(saved.error());
  }
  return profile->puuid;
}

}  // namespace

Target settle_career_target(const ClientSource& client, career_store::CareerStore& store,
                            const CareerPageQuery& query) {
  // A usable puuid is taken as given, blanks inside it included.
  if (query.target_puuid && !util::is_unicode_blank(*query.target_puuid))
    return *query.target_puuid;
  if (query.name) return player_by_name(client, store, *query.name);
  return current_player(client, store);
}

std::expected<career_store::CareerPageDto, std::string> get_career_page(
    const host::App& app, const ClientSource& client,
    const std::shared_ptr<career_store::CareerStore>& store, const CareerPageQuery& query) {
  auto puuid = settle_career_target(client, *store, query);
  if (!puuid) return std::unexpected(puuid.error());
  auto page = store->query_career_page(*puuid, query.page.value_or(1), query.page_size.value_or(5),
                                       query.queue.value_or("all"), query.result.value_or("all"));
  if (!page) return std::unexpected(page.error());

  auto unchecked = store->unchecked_award_games(*puuid, page_game_ids(page->matches));
  if (!unchecked) return std::unexpected(unchecked.error());
  if (unchecked->empty()) return page;
  auto get = client();
  if (!get) return page;  // awards wait for a later page with a client
  auto claim = store->claim_awards(*unchecked);
  if (!claim) return std::unexpected(claim.error());
  if (claim->ids().empty()) return page;
  // The task owns the claim from here; a task the runtime drops releases it too.
  app.runtime().spawn(
      [app, claim = std::move(*claim), get = std::move(*get), target = *puuid, store]() mutable {
        award_hydration_task(app, std::move(claim), std::move(get), std::move(target), store);
      });
  return page;
}

}  // namespace vorn::lcu::api
