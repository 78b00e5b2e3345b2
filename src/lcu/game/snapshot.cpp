/*
 * Builds one snapshot of the live game and serves it as a command. build_snapshot settles the
 * phase first, from a recent runtime snapshot or from the client, and the phase decides which
 * session is read and which lists are filled. Raw entries pass through resolve_team, then premade
 * grouping, then lane order in ranked games. A failed session request ends the build with an
 * error, while a player who cannot be resolved is just left out of the list.
 */
#include "lcu/game/snapshot.h"

#include <algorithm>

#include "host/args.h"
#include "host/dispatcher.h"
#include "json/lenient.h"
#include "lcu/career_store.h"
#include "lcu/game/player_cache.h"
#include "lcu/game/premade.h"
#include "lcu/game/resolve.h"
#include "lcu/state.h"
#include "modes/aram/shared/balance.h"
#include "util/fan_out.h"

namespace vorn::lcu::game {
namespace {

constexpr std::int64_t kAramQueue = 450;

// A missing or non-array roster gives an empty list, so it shows as an empty team and not as an
// error.
std::vector<nlohmann::json> array_copy(const nlohmann::json* v) {
  if (!v || !v->is_array()) return {};
  return std::vector<nlohmann::json>(v->begin(), v->end());
}

std::int64_t summoner_id_of(const nlohmann::json& summoner) {
  return vorn::json::as_i64(vorn::json::member(summoner, "summonerId")).value_or(0);
}

// The key test keeps data of another client connection out. The age is cut to whole seconds: 2.9 s
// counts as 2 and is used, 3.0 s is not.
bool runtime_usable(const std::optional<runtime::RuntimeSnapshot>& rt, const std::string& key,
                    util::Clock::SteadyTime now) {
  if (!rt || rt->session_key != key) return false;
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - rt->updated_at);
  return elapsed < kRuntimeSnapshotMaxAge;
}

// An empty queue compares unequal to both numbers, so an unknown queue is not ranked.
bool is_ranked_queue(std::optional<std::int64_t> queue) {
  return queue == 420 || queue == 440;
}

}  // namespace

bool is_roster_skipped_queue(std::int64_t queue_id) {
  switch (queue_id) {
    case 1090:
    case 1100:
    case 1110:
    case 1130:
    case 1160:
    case 1700:
      return true;
    default:
      return false;
  }
}

std::pair<std::vector<nlohmann::json>, std::vector<nlohmann::json>> split_session_teams(
    const nlohmann::json& session, std::int64_t own_summoner_id) {
  // Static, so that the reference below has a valid target when gameData is missing; both operands
  // are lvalues of one type, so nothing is copied.
  static const nlohmann::json kNull;
  const auto* game_data = vorn::json::member(session, "gameData");
  const auto& data = game_data ? *game_data : kNull;
  auto one = array_copy(vorn::json::member(data, "teamOne"));
  auto two = array_copy(vorn::json::member(data, "teamTwo"));
  const bool own_in_one = std::any_of(one.begin(), one.end(), [&](const nlohmann::json& e) {
    return roster_i64(e, "summonerId") == own_summoner_id;
  });
  if (own_in_one) return {std::move(one), std::move(two)};
  return {std::move(two), std::move(one)};
}

// A result has two layers: the outer one comes from fan_out, the inner one is resolve_player's own
// "no player". Both must hold a value. Players with equal cell ids, such as 0 for entries without
// a cellId, keep their order among the results.
std::vector<LivePlayerDto> resolve_team(const ResolveContext& ctx,
                                        const std::vector<nlohmann::json>& entries) {
  auto results = util::fan_out(entries, kResolutionsPerList, [&](const nlohmann::json& entry) {
    return resolve_player(ctx, entry);
  });
  std::vector<LivePlayerDto> players;
  for (auto& r : results)
    if (r && *r) players.push_back(std::move(**r));
  std::stable_sort(players.begin(), players.end(),
                   [](const auto& a, const auto& b) { return a.cell_id < b.cell_id; });
  return players;
}

// An unreadable phase is no failure: it becomes "None" and gives a snapshot with empty lists. The
// queue id comes from the runtime snapshot or, in game, from the session, so it stays empty in
// champion select when the runtime snapshot was not usable.
Result<GameSnapshotDto> build_snapshot(const SnapshotDeps& deps,
                                       const std::optional<runtime::RuntimeSnapshot>& rt) {
  auto connection = deps.lcu.connection();
  if (!connection) return std::unexpected(kNotConnected);
  VORN_TRY(client, client::LcuClient::create(connection->port, connection->auth_token,
                                             kSnapshotClientTimeoutSeconds, {}, deps.stop));
  const std::string key = runtime::session_key_of(*connection);

  GameSnapshotDto out;
  const bool used = runtime_usable(rt, key, deps.clock.steady_now());
  if (used) {
    out.phase = rt->phase;
    out.queue_id = rt->queue_id;
  } else {
    auto phase = client.get_json("/lol-gameflow/v1/gameflow-phase");
    out.phase = phase && phase->is_string() ? phase->get<std::string>() : "None";
  }

  // The own id and the ARAM flag start as placeholders. Each branch must set them before
  // resolve_team, because the resolutions read them from several threads.
  ResolveContext ctx{client, key, 0, false, deps.aram, deps.cache, deps.store, deps.clock};
  if (out.phase == "ChampSelect") {
    // The runtime's session is read where it is stored, never copied.
    std::shared_ptr<const nlohmann::json> shared;
    if (used && rt->champ_select) {
      shared = rt->champ_select;
    } else {
      auto answer = client.get_json("/lol-champ-select/v1/session");
      if (!answer) return std::unexpected(answer.error().text());
      shared = std::make_shared<const nlohmann::json>(std::move(*answer));
    }
    // The reference is valid as long as shared lives, whichever branch above filled it.
    const nlohmann::json& session = *shared;
    out.is_aram = vorn::json::as_bool(vorn::json::member(session, "benchEnabled")) == true;
    // A failure is tolerated here, since the own id serves just to mark the own player. In game it
    // decides which team is the ally side, so there the same failure ends the build.
    if (auto me = client.current_summoner()) ctx.own_summoner_id = summoner_id_of(*me);
    ctx.is_aram = out.is_aram;
    out.ally = resolve_team(ctx, array_copy(vorn::json::member(session, "myTeam")));
    assign_premade_groups(out.ally);
    return out;
  }
  if (out.phase == "GameStart" || out.phase == "InProgress") {
    auto session = client.get_json("/lol-gameflow/v1/session");
    if (!session) return std::unexpected(session.error().text());
    out.queue_id = vorn::json::i64_at(*session, "/gameData/queue/id");
    // Leaves before the own summoner and the rosters are looked up. A session without a queue id
    // is not skipped.
    if (out.queue_id && is_roster_skipped_queue(*out.queue_id)) {
      out.skipped = true;
      return out;
    }
    out.is_aram = out.queue_id == kAramQueue;
    auto me = client.current_summoner();
    if (!me) return std::unexpected(me.error().text());
    ctx.own_summoner_id = summoner_id_of(*me);
    ctx.is_aram = out.is_aram;
    auto [ally, enemy] = split_session_teams(*session, ctx.own_summoner_id);
    // Pointers spare a copy of both rosters; ally and enemy outlive the fan-out that reads them.
    // Two lists with four resolutions each mean up to 8 at once. Index 0 is the ally list and
    // index 1 the enemy list.
    const std::vector<const std::vector<nlohmann::json>*> lists{&ally, &enemy};
    auto teams = util::fan_out(lists, 2, [&](const std::vector<nlohmann::json>* entries) {
      return resolve_team(ctx, *entries);
    });
    // A list without a result leaves its side empty and the other side intact.
    if (teams[0]) out.ally = std::move(*teams[0]);
    if (teams[1]) out.enemy = std::move(*teams[1]);
    // Premade groups are assigned while the lists are in cell order; the lane sort below then
    // moves the players with their group numbers.
    assign_premade_groups(out.ally);
    assign_premade_groups(out.enemy);
    if (is_ranked_queue(out.queue_id)) {
      sort_by_lane(out.ally);
      sort_by_lane(out.enemy);
    }
  }
  return out;
}

void register_game_commands(host::CommandTable& table) {
  // Shared states are looked up by name, and a failed lookup ends the command before the client is
  // asked. The stop token is handed on to the client that build_snapshot creates.
  table.add("get_game_snapshot", host::Runs::Task, [](const host::Args& args) -> host::Reply {
    VORN_TRY(lcu, args.state<state::LcuState>("lcu"));
    VORN_TRY(aram, args.state<modes::aram::shared::balance::AramState>("aram"));
    VORN_TRY(runtime, args.state<runtime::LcuRuntime>("runtime"));
    VORN_TRY(cache, args.state<PlayerDataCache>("cache"));
    VORN_TRY(store, args.state<career_store::CareerStore>("store"));
    const auto& app = args.app();
    SnapshotDeps deps{*lcu, *aram, *cache, *store, app.clock(), app.runtime().stop_token()};
    VORN_TRY(snapshot, build_snapshot(deps, runtime->snapshot()));
    return host::reply_json(nlohmann::ordered_json(snapshot));
  });
}

}  // namespace vorn::lcu::game
