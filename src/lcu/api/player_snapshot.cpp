#include "lcu/api/player_snapshot.h"

#include "json/lenient.h"
#include "lcu/api/career_summary.h"

namespace vorn::lcu::api {

using json::member;

std::optional<RankInfoDto> try_fetch_rank(const JsonGetter& get, std::string_view puuid) {
  // fetch_rank makes the request; the getter only notes whether its answer was usable.
  bool usable = false;
  const JsonGetter watching = [&](const std::string& path, const QueryPairs& query) {
    auto answer = get(path, query);
    usable = answer && answer->is_object() && !member(*answer, "errorCode");
    return answer;
  };
  RankInfoDto rank = fetch_rank(watching, puuid);
  if (!usable) return std::nullopt;
  return rank;
}

RankInfoDto rank_for_update(const JsonGetter& get, career_store::CareerStore& store,
                            std::string_view puuid) {
  if (auto rank = try_fetch_rank(get, puuid)) return std::move(*rank);
  auto stored = store.get_player(puuid);
  if (stored && *stored) return (*stored)->rank;
  return RankInfoDto{};
}

Result<void> refresh_player_snapshot(const JsonGetter& get, career_store::CareerStore& store,
                                     const SummonerProfileDto& profile, bool is_current) {
  RankInfoDto rank = rank_for_update(get, store, profile.puuid);
  VORN_TRY(matches, fetch_history_page(get, profile.puuid, 0, 49));
  return store.save_career(build_career_summary(profile, std::move(rank), std::move(matches)),
                           is_current);
}

}  // namespace vorn::lcu::api
