/*
 * Builds career summaries straight from the League client. get_career and search_summoner differ
 * only in how they find the profile; both then go through summary_of, which reads ranks and
 * history for its puuid and leaves the totals to build_career_summary.
 */
#include "lcu/api/career_summary.h"

#include "json/lenient.h"
#include "lcu/api/answer_readers.h"
#include "lcu/api/requests.h"
#include "util/saturating.h"
#include "util/unicode_space.h"

namespace vorn::lcu::api {

using json::member;
using util::saturating_add;

namespace {

Result<CareerSummaryDto> summary_of(const JsonGetter& get, SummonerProfileDto profile,
                                    std::optional<std::uint32_t> begin_index,
                                    std::optional<std::uint32_t> end_index) {
  // fetch_rank returns a plain record, so ranks cannot end the summary with an error, while a
  // failed history read does.
  RankInfoDto rank = fetch_rank(get, profile.puuid);
  VORN_TRY(matches,
           fetch_history_page(get, profile.puuid, begin_index.value_or(0), end_index.value_or(19)));
  return build_career_summary(std::move(profile), std::move(rank), std::move(matches));
}

}  // namespace

CareerSummaryDto build_career_summary(SummonerProfileDto profile, RankInfoDto rank,
                                      std::vector<CareerMatchDto> matches) {
  CareerSummaryDto s;
  for (const auto& m : matches) {
    // A win, a loss and a remake give 1 win and 1 loss, though all three matches are listed.
    if (m.remake || m.queue_id == 0) continue;
    // The conditional yields the counter itself, so the increment changes the chosen field.
    ++(m.win ? s.wins : s.losses);
    s.kills = saturating_add(s.kills, m.kills);
    s.deaths = saturating_add(s.deaths, m.deaths);
    s.assists = saturating_add(s.assists, m.assists);
  }
  s.profile = std::move(profile);
  s.rank = std::move(rank);
  // Moved only after the loop, which still reads the matches.
  s.matches = std::move(matches);
  return s;
}

Result<SummonerProfileDto> find_summoner_by_name(const JsonGetter& get, std::string_view name) {
  const std::string_view trimmed = util::trim_unicode_space(name);
  if (trimmed.empty()) return std::unexpected(std::string("empty summoner name"));
  auto answer = get(kSummonerByNamePath, {{"name", std::string(trimmed)}});
  if (!answer) return std::unexpected("summoner not found: " + answer.error());
  // A request can succeed and still carry an error body, so this is tested before the profile is
  // read; otherwise a body without a puuid would be reported as "puuid missing".
  if (member(*answer, "errorCode")) return std::unexpected(std::string("summoner not found"));
  return parse_summoner_profile(*answer);
}

Result<CareerSummaryDto> get_career(const ClientSource& client,
                                    std::optional<std::uint32_t> begin_index,
                                    std::optional<std::uint32_t> end_index) {
  VORN_TRY(get, client());
  VORN_TRY(answer, get(kCurrentSummonerPath, {}));
  VORN_TRY(profile, parse_summoner_profile(answer));
  return summary_of(get, std::move(profile), begin_index, end_index);
}

Result<CareerSummaryDto> search_summoner(const ClientSource& client, std::string_view name,
                                         std::optional<std::uint32_t> begin_index,
                                         std::optional<std::uint32_t> end_index) {
  // The client comes first, so without a connection even a blank name reports the connection
  // error.
  VORN_TRY(get, client());
  VORN_TRY(profile, find_summoner_by_name(get, name));
  return summary_of(get, std::move(profile), begin_index, end_index);
}

}  // namespace vorn::lcu::api
