// The live game view against the fake client: a champion-select roster of five
// with a warm cache (no player request; the snapshot's own current-summoner
// read is measured apart), an in-game snapshot of ten with a cold cache, and
// buff_for on a loaded balance table.
#include <benchmark/benchmark.h>

#include <fstream>

#include "lcu/career_store.h"
#include "lcu/game/player_cache.h"
#include "lcu/game/resolve.h"
#include "lcu/game/snapshot.h"
#include "lcu/state.h"
#include "lcu_fixture.h"
#include "modes/aram/shared/balance.h"

namespace vorn {
namespace {

using nlohmann::json;
namespace balance = modes::aram::shared::balance;

json history(std::uint64_t first) {
  json games = json::array();
  for (std::uint64_t i = 0; i < 20; ++i)
    games.push_back(
        {{"gameId", first + i},
         {"queueId", 420},
         {"gameCreation", 1'800'000'000'000 - static_cast<std::int64_t>(i)},
         {"gameDuration", 1500},
         {"participants",
          {{{"championId", 51}, {"stats", {{"win", i % 2 == 0}, {"kills", 5}, {"deaths", 2}}}}}}});
  return {{"games", {{"games", games}}}};
}

struct Fixture : bench::LcuFixture {
  std::shared_ptr<lcu::career_store::CareerStore> store =
      *lcu::career_store::CareerStore::open(t.dir.path(), t.clock);
  balance::AramState aram{t.dir.path(), t.clock, []() -> vorn::Result<balance::BalanceSource> {
                            return std::unexpected(balance::kNotConfigured);
                          }};
  json team_one = json::array(), team_two = json::array();

  Fixture() {
    json routes = json::object();
    for (std::int64_t id = 1; id <= 10; ++id) {
      const std::string puuid = "puuid-" + std::to_string(id);
      routes["GET /lol-summoner/v1/summoners/" + std::to_string(id)] = {
          {"status", 200}, {"json", {{"puuid", puuid}, {"gameName", "P"}, {"tagLine", "1"}}}};
      routes["GET /lol-match-history/v1/products/lol/" + puuid +
             "/matches?begIndex=0&endIndex=19"] = {
          {"status", 200}, {"json", history(static_cast<std::uint64_t>(id) * 100)}};
      (id <= 5 ? team_one : team_two).push_back({{"summonerId", id}, {"cellId", id}});
    }
    fake.set_routes(routes);
    lcu::state::status_round(t.app, *state);
  }
  lcu::game::SnapshotDeps deps(lcu::game::PlayerDataCache& cache) {
    return lcu::game::SnapshotDeps{*state, aram, cache, *store, t.clock};
  }
};

// Five players resolved from a warm cache: one career page read each, no request.
void BM_ChampSelectFiveWarm(benchmark::State& s) {
  Fixture f;
  lcu::game::PlayerDataCache cache;
  const auto conn = *f.state->connection();
  auto client = *lcu::client::LcuClient::create(conn.port, conn.auth_token, 12);
  lcu::game::ResolveContext ctx{
      client, lcu::runtime::session_key_of(conn), 0, false, f.aram, cache, *f.store, f.t.clock};
  const std::vector<json> entries(f.team_one.begin(), f.team_one.end());
  lcu::game::resolve_team(ctx, entries);  // warms the cache and the database
  f.fake.clear_requests();
  for (auto _ : s) {
    auto players = lcu::game::resolve_team(ctx, entries);
    if (players.size() != 5) s.SkipWithError("roster incomplete");
  }
  if (!f.fake.requests().empty()) s.SkipWithError("a warm roster asked the client");
}
BENCHMARK(BM_ChampSelectFiveWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole champion-select snapshot from a fresh runtime view: the warm
// roster plus the build's current-summoner read.
void BM_ChampSelectSnapshotWarm(benchmark::State& s) {
  Fixture f;
  lcu::game::PlayerDataCache cache;
  lcu::runtime::RuntimeSnapshot rts;
  rts.session_key = lcu::runtime::session_key_of(*f.state->connection());
  rts.phase = "ChampSelect";
  rts.champ_select = std::make_shared<const json>(json{{"myTeam", f.team_one}});
  rts.updated_at = f.t.clock.steady_now();
  lcu::game::build_snapshot(f.deps(cache), rts);
  for (auto _ : s) {
    auto snap = lcu::game::build_snapshot(f.deps(cache), rts);
    if (!snap || snap->ally.size() != 5) s.SkipWithError("build failed");
  }
}
BENCHMARK(BM_ChampSelectSnapshotWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten players in game with an empty cache each time: profile, rank and
// history requests per player (the database rows exist after the first pass).
void BM_InGameTenCold(benchmark::State& s) {
  Fixture f;
  f.fake.set_route("GET", "/lol-gameflow/v1/gameflow-phase", 200, "InProgress");
  f.fake.set_route(
      "GET", "/lol-gameflow/v1/session", 200,
      {{"gameData", {{"queue", {{"id", 430}}}, {"teamOne", f.team_one}, {"teamTwo", f.team_two}}}});
  for (auto _ : s) {
    lcu::game::PlayerDataCache cache;
    auto snap = lcu::game::build_snapshot(f.deps(cache), std::nullopt);
    if (!snap || snap->ally.size() + snap->enemy.size() != 10) s.SkipWithError("build failed");
  }
}
BENCHMARK(BM_InGameTenCold)->Unit(benchmark::kMillisecond)->UseRealTime();

// One lookup in a table of 170 champions held in memory.
void BM_BuffForLoaded(benchmark::State& s) {
  testing::TempDir dir;
  util::ManualClock clock;
  balance::AramState aram{dir.path(), clock};
  balance::AramCacheFile table{"v", "s", 0, json::object()};
  for (int id = 1; id <= 170; ++id)
    table.champions[std::to_string(id)] = {{"heroid", id},
                                           {"title", "T"},
                                           {"win", 51.5},
                                           {"pick", "3%"},
                                           {"buff", "damage dealt +5%"}};
  std::ofstream(aram.path(), std::ios::binary) << balance::write_cache_file(table);
  std::int64_t id = 0;
  for (auto _ : s) {
    auto buff = aram.buff_for(id++ % 170 + 1);
    benchmark::DoNotOptimize(buff);
    if (!buff) s.SkipWithError("missing entry");
  }
}
BENCHMARK(BM_BuffForLoaded);

}  // namespace
}  // namespace vorn
