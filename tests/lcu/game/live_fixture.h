#pragma once
// The live game view against this test's own fake League client (a separate
// process over real HTTPS): a headless app with the connection, the career
// database, the player data cache and the ARAM balance state, and the
// scenario pieces the live view reads (rosters, profiles, ranks, histories).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "lcu/career_store.h"
#include "lcu/game/player_cache.h"
#include "lcu/game/snapshot.h"
#include "lcu/league_answers.h"
#include "lcu/runtime.h"
#include "lcu/state.h"
#include "modes/aram/shared/balance.h"
#include "support/fake_lcu.h"
#include "support/test_app.h"

namespace vorn::lcu::game::testing {

using nlohmann::json;
using vorn::testing::FakeLcu;

// The current summoner of the fake's built-in answers.
inline constexpr std::int64_t kOwnId = 98123456;

inline std::string profile_path(std::int64_t id) {
  return "/lol-summoner/v1/summoners/" + std::to_string(id);
}
inline std::string puuid_of(std::int64_t id) {
  return "puuid-" + std::to_string(id);
}
inline std::string rank_path(const std::string& puuid) {
  return "/lol-ranked/v1/ranked-stats/" + puuid;
}
inline std::string history_path(const std::string& puuid) {
  return "/lol-match-history/v1/products/lol/" + puuid + "/matches";
}

struct LiveFixture : ::testing::Test {
  LiveFixture() {
    lcu->set_retry_sleep([](auto) {});
    t.states.manage(lcu);
    t.states.manage(rt);
    t.states.manage(cache);
    auto opened = career_store::CareerStore::open(t.dir.path(), t.clock);
    EXPECT_TRUE(opened) << (opened ? "" : opened.error());
    store = *opened;
    t.states.manage(store);
    t.states.manage(aram);
  }

  void connect() {
    ASSERT_TRUE(lcu->select(static_cast<std::uint32_t>(fake.pid())));
    auto status = state::status_round(t.app, *lcu);
    ASSERT_TRUE(status.connected) << status.error.value_or("");
    fake.clear_requests();
  }
  std::string session_key() const { return runtime::session_key_of(*lcu->connection()); }

  // Profile, rank and history routes of one player (history: `games`, newest first).
  void script_player(std::int64_t id, const std::string& puuid, const std::vector<json>& games = {},
                     const std::string& tier = "GOLD") {
    routes["GET " + profile_path(id)] = {
        {"status", 200}, {"json", api::testing::summoner_answer(puuid, "P" + std::to_string(id))}};
    routes["GET " + rank_path(puuid)] = {{"status", 200},
                                         {"json", api::testing::ranked_answer(tier)}};
    routes["GET " + history_path(puuid) + "?begIndex=0&endIndex=19"] = {
        {"status", 200}, {"json", api::testing::history_answer(games)}};
  }
  void apply_routes() { fake.set_routes(routes); }

  // A player already in the career database with `matches` stored matches.
  void store_player(const std::string& puuid, std::size_t matches, std::uint64_t first_id) {
    api::CareerSummaryDto summary;
    summary.profile.puuid = puuid;
    summary.profile.display_name = "stored " + puuid;
    summary.rank.solo.tier = "DIAMOND";
    for (std::size_t i = 0; i < matches; ++i) {
      api::CareerMatchDto m;
      m.game_id = first_id + i;
      m.queue_id = 420;
      m.queue_key = "solo";
      m.game_creation = 1'700'000'000'000 - static_cast<std::int64_t>(i);
      m.win = i % 2 == 0;
      m.kills = 1;
      summary.matches.push_back(m);
    }
    ASSERT_TRUE(store->save_career(summary, false));
  }

  std::size_t count_prefix(const std::string& prefix) const {
    std::size_t n = 0;
    for (const auto& r : fake.requests())
      if (r.path.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  std::size_t count(const std::string& path) const { return fake.count("GET", path); }

  SnapshotDeps deps() { return SnapshotDeps{*lcu, *aram, *cache, *store, t.clock}; }
  Result<GameSnapshotDto> build(const std::optional<runtime::RuntimeSnapshot>& rts = std::nullopt) {
    return build_snapshot(deps(), rts);
  }

  vorn::testing::TrustTestRoot trust;
  FakeLcu fake;
  vorn::testing::TestApp t;
  std::shared_ptr<state::LcuState> lcu =
      std::make_shared<state::LcuState>(std::make_shared<vorn::testing::ChildProcessList>());
  std::shared_ptr<runtime::LcuRuntime> rt = std::make_shared<runtime::LcuRuntime>();
  std::shared_ptr<PlayerDataCache> cache = std::make_shared<PlayerDataCache>();
  std::shared_ptr<career_store::CareerStore> store;
  std::shared_ptr<modes::aram::shared::balance::AramState> aram =
      std::make_shared<modes::aram::shared::balance::AramState>(
          t.dir.path(), t.clock, []() -> Result<modes::aram::shared::balance::BalanceSource> {
            return std::unexpected(modes::aram::shared::balance::kNotConfigured);
          });
  json routes = json::object();
};

}  // namespace vorn::lcu::game::testing
