/*
 * Turns one raw roster entry into a finished player record: resolve_player screens the entry,
 * load_player_data gathers profile, ranks and matches, and add_totals sums up the newest games.
 * The cache is read first, then the career store, and the League client is asked for what those
 * two leave open. Fetched data goes back to the store and the cache for later snapshots.
 * Resolutions run in parallel over one ResolveContext, so the objects behind its references are
 * shared between threads.
 */
#include "lcu/game/resolve.h"

#include <future>

#include "json/lenient.h"
#include "lcu/api/answer_readers.h"
#include "lcu/api/requests.h"
#include "lcu/career_store.h"
#include "lcu/game/premade.h"
#include "logging/log.h"
#include "modes/aram/shared/balance.h"
#include "util/result.h"

namespace vorn::lcu::game {
namespace {

constexpr std::uint32_t kHistoryEnd = 19;  // begIndex 0 to endIndex 19: up to 20 games

// The returned getter holds the client by reference, so it must not outlive it. load_player_data
// may call one getter from two threads at once.
api::JsonGetter getter_of(const client::LcuClient& client) {
  return
      [&client](const std::string& path, const api::QueryPairs& query) -> Result<nlohmann::json> {
        auto answer = client.get_json(path, query);
        if (!answer) return std::unexpected(answer.error().text());
        return std::move(*answer);
      };
}

// None means "nothing new", not an error: a fresh cached rank or any stored career row makes the
// request unnecessary.
std::optional<api::RankInfoDto> refresh_rank(bool fresh, bool stored, const api::JsonGetter& get,
                                             const std::string& puuid) {
  if (fresh || stored) return std::nullopt;
  return api::fetch_rank(get, puuid);
}

// A stored page saves the request only when it is full: 20 stored matches pass the test, 19 do
// not. A failed request also gives none, so the caller falls back to older data.
std::optional<std::vector<api::CareerMatchDto>> refresh_recent_history(
    bool fresh, const std::optional<career_store::CareerPageDto>& stored,
    const api::JsonGetter& get, const std::string& puuid) {
  if (fresh || (stored && stored->matches.size() > kHistoryEnd)) return std::nullopt;
  auto page = api::fetch_history_page(get, puuid, 0, kHistoryEnd);
  if (!page) return std::nullopt;
  return std::move(*page);
}

// The window counts list positions, not counted games: with 10 matches of which 2 are remakes, the
// totals cover 8 games and the 11th match is not drawn in.
void add_totals(LivePlayerDto& p) {
  const auto n = std::min(kTotalsWindow, p.recent_matches.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto& m = p.recent_matches[i];
    if (m.remake || m.queue_id == 0) continue;
    (m.win ? p.wins : p.losses) += 1;
    p.kills += m.kills;
    p.deaths += m.deaths;
    p.assists += m.assists;
  }
}

}  // namespace

std::int64_t roster_i64(const nlohmann::json& entry, const char* key) {
  return vorn::json::as_i64(vorn::json::member(entry, key)).value_or(0);
}

std::string lane_of(const nlohmann::json& entry) {
  const auto* lane = vorn::json::member(entry, "assignedPosition");
  if (!lane) lane = vorn::json::member(entry, "selectedPosition");
  return vorn::json::as_text(lane).value_or(std::string());
}

bool is_bot_puuid(const std::string& puuid) {
  return puuid.empty() || (puuid.size() >= 8 && puuid.starts_with("00000000"));
}

// The session check comes before the cache read, so the entry belongs to ctx.session_key. One time
// value serves the hold-back test, both freshness tests and the final record; it is taken before
// the permit wait, so waiting counts towards the age of the data.
std::optional<PlayerData> load_player_data(const ResolveContext& ctx, std::int64_t summoner_id) {
  ctx.cache.ensure_session(ctx.session_key);
  const Instant now = ctx.clock.steady_now();
  const PlayerCacheEntry entry = ctx.cache.cached_entry(summoner_id);
  if (profile_held_back(entry, now)) return std::nullopt;

  // A held-back player has already returned, so it takes up no permit. This local lives until the
  // function returns, through the requests and the store write.
  FetchPermit permit = ctx.cache.acquire_fetch_permit();
  const api::JsonGetter get = getter_of(ctx.client);
  api::SummonerProfileDto profile;
  if (entry.profile) {
    profile = *entry.profile;
  } else {
    auto answer = ctx.client.get_json("/lol-summoner/v1/summoners/" + std::to_string(summoner_id));
    auto parsed = answer ? api::parse_summoner_profile(*answer)
                         : Result<api::SummonerProfileDto>(std::unexpected(answer.error().text()));
    if (!parsed) {
      ctx.cache.mark_profile_failed(ctx.session_key, summoner_id, now);
      return std::nullopt;
    }
    profile = std::move(*parsed);
  }

  // A failed query is treated like a player without a row: stored stays empty and the client is
  // asked instead.
  std::optional<career_store::CareerPageDto> stored;
  if (auto page = ctx.store.query_career_page(profile.puuid, 1, 20, "all", "all"))
    stored = std::move(*page);

  const bool rank_is_fresh = rank_fresh(entry, now);
  const bool list_is_fresh = matches_fresh(entry, now);
  // The two refreshes side by side when both ask the client: history on a
  // thread of its own, rank here. A refresh that asks nothing runs inline, so
  // a warm roster starts no thread.
  auto history = [&]() -> std::optional<std::vector<api::CareerMatchDto>> {
    // Exceptions become "nothing fetched" here; otherwise pending.get() would rethrow them and a
    // failed history request would cost the whole player.
    try {
      return refresh_recent_history(list_is_fresh, stored, get, profile.puuid);
    } catch (...) {
      return std::nullopt;
    }
  };
  auto rank = [&]() -> std::optional<api::RankInfoDto> {
    try {
      return refresh_rank(rank_is_fresh, stored.has_value(), get, profile.puuid);
    } catch (...) {
      return std::nullopt;
    }
  };
  // These two tests repeat the early returns of refresh_rank and refresh_recent_history and must
  // change with them. Example: both cached values stale and 12 matches stored gives asks_rank
  // false and asks_history true, so both calls run inline and one request goes out.
  const bool asks_rank = !rank_is_fresh && !stored;
  const bool asks_history = !list_is_fresh && !(stored && stored->matches.size() > kHistoryEnd);
  std::optional<api::RankInfoDto> fetched_rank;
  std::optional<std::vector<api::CareerMatchDto>> fetched_list;
  if (asks_rank && asks_history) {
    auto pending = std::async(std::launch::async, history);
    fetched_rank = rank();
    fetched_list = pending.get();
  } else {
    fetched_rank = rank();
    fetched_list = history();
  }

  // Rank and matches are chosen separately, newest source first: fetched, cached even if stale,
  // stored, else the empty default.
  PlayerData data{profile, {}, {}};
  if (fetched_rank)
    data.rank = *fetched_rank;
  else if (entry.rank)
    data.rank = entry.rank->value;
  else if (stored)
    data.rank = stored->rank;
  if (fetched_list)
    data.matches = *fetched_list;
  else if (entry.recent_matches)
    data.matches = entry.recent_matches->value;
  else if (stored)
    data.matches = stored->matches;

  // A profile without a puuid would share one row with every other such player.
  if ((fetched_rank || fetched_list) && !profile.puuid.empty()) {
    // One fetched half is enough to save; the other half is then whatever was chosen above. A
    // failed save is logged and the player is still returned.
    api::CareerSummaryDto summary{data.profile, data.rank, data.matches};
    if (auto saved = ctx.store.save_career(summary, false); !saved)
      VORN_LOG_WARN("VORN", "live player cache write failed: {}", saved.error());
  }
  // Passes the fetched values rather than the chosen ones, so old data is not recorded under the
  // new time.
  ctx.cache.record_player(ctx.session_key, summoner_id, profile, fetched_rank, fetched_list, now);
  return data;
}

// Hidden players and entries without a summoner id leave before any lookup. The bot test has to
// wait, since the puuid comes from the loaded profile.
std::optional<LivePlayerDto> resolve_player(const ResolveContext& ctx,
                                            const nlohmann::json& entry) {
  if (vorn::json::as_text(vorn::json::member(entry, "nameVisibilityType")) == "HIDDEN")
    return std::nullopt;
  const std::int64_t summoner_id = roster_i64(entry, "summonerId");
  if (summoner_id == 0) return std::nullopt;
  auto data = load_player_data(ctx, summoner_id);
  if (!data || is_bot_puuid(data->profile.puuid)) return std::nullopt;

  LivePlayerDto p;
  p.summoner_id = summoner_id;
  p.puuid = data->profile.puuid;
  p.display_name = data->profile.display_name;
  p.champion_id = roster_i64(entry, "championId");
  p.cell_id = roster_i64(entry, "cellId");
  p.selected_position = lane_of(entry);
  // The id is not 0 here, so an unknown own id of 0 marks nobody as self.
  p.is_self = summoner_id == ctx.own_summoner_id;
  p.rank = std::move(data->rank);
  p.recent_matches = std::move(data->matches);
  add_totals(p);
  if (p.recent_matches.size() > kRecentMatchesShown) p.recent_matches.resize(kRecentMatchesShown);
  // A champion id of 0, as for a missing or unreadable value, has no balance entry to look up.
  if (ctx.is_aram && p.champion_id >= 1) p.aram_buff = ctx.aram.buff_for(p.champion_id);
  p.party_id = party_id_of(entry);
  return p;
}

}  // namespace vorn::lcu::game
