// Player resolution in champion select against the fake League client: which
// requests each player costs (from the fake's request log), what lands in the
// career database, and what the cache holds back.
#include "db/database.h"
#include "lcu/game/live_fixture.h"

namespace vorn::lcu::game::testing {
namespace {

using namespace std::chrono_literals;
using api::testing::history_game;
using api::testing::history_of;

constexpr std::int64_t kBot = 12, kStored20 = 13, kStored7 = 14;
const std::string kBotPuuid = "00000000-0000-0000-0000-000000000012";

json champ_select_session() {
  return {{"benchEnabled", false},
          {"myTeam",
           {{{"summonerId", 11}, {"cellId", 0}, {"nameVisibilityType", "HIDDEN"}},
            {{"summonerId", kBot}, {"cellId", 1}, {"championId", 22}},
            {{"summonerId", kStored20}, {"cellId", 2}, {"assignedPosition", "top"}},
            {{"summonerId", kStored7},
             {"cellId", 3},
             {"assignedPosition", ""},
             {"selectedPosition", "MIDDLE"}},
            {{"summonerId", kOwnId}, {"cellId", 4}, {"selectedPosition", "MIDDLE"}},
            {{"summonerId", "16"}, {"cellId", 5}},
            {{"summonerId", 1.5}, {"cellId", 6}},
            {{"cellId", 7}},
            {{"summonerId", 0}, {"cellId", 8}},
            {{"summonerId", 18446744073709551615ULL}, {"cellId", 9}}}}};
}

struct ChampSelect : LiveFixture {
  void SetUp() override {
    routes["GET /lol-gameflow/v1/gameflow-phase"] = {{"status", 200}, {"json", "ChampSelect"}};
    routes["GET /lol-champ-select/v1/session"] = {{"status", 200},
                                                  {"json", champ_select_session()}};
    script_player(kBot, kBotPuuid, history_of(3, 500));
    script_player(kStored20, puuid_of(kStored20));
    script_player(kStored7, puuid_of(kStored7), history_of(9, 700));
    script_player(kOwnId, puuid_of(kOwnId), history_of(12, 900));
    apply_routes();
    store_player(puuid_of(kStored20), 20, 100);
    store_player(puuid_of(kStored7), 7, 200);
    connect();
  }
  std::size_t profiles() const { return count_prefix("/lol-summoner/v1/summoners/"); }
  std::size_t ranks() const { return count_prefix("/lol-ranked/v1/ranked-stats/"); }
  std::size_t histories() const { return count_prefix("/lol-match-history/"); }
};

TEST_F(ChampSelect, FirstBuildAsksOnlyForWhatTheDatabaseLacks) {
  auto snap = build();
  ASSERT_TRUE(snap) << snap.error();
  EXPECT_EQ(snap->phase, "ChampSelect");
  EXPECT_FALSE(snap->is_aram);
  ASSERT_EQ(snap->ally.size(), 3u);  // hidden, bot and unusable ids dropped
  EXPECT_EQ(snap->ally[0].summoner_id, kStored20);
  EXPECT_EQ(snap->ally[1].summoner_id, kStored7);
  EXPECT_EQ(snap->ally[2].summoner_id, kOwnId);
  EXPECT_TRUE(snap->enemy.empty());

  // One profile per resolvable player; none for hidden players and bad ids.
  EXPECT_EQ(profiles(), 4u);
  for (auto id : {kBot, kStored20, kStored7, kOwnId}) EXPECT_EQ(count(profile_path(id)), 1u) << id;
  // The stored players need no rank; the one stored with 20 needs no history.
  EXPECT_EQ(ranks(), 2u);
  EXPECT_EQ(count(rank_path(kBotPuuid)), 1u);
  EXPECT_EQ(count(rank_path(puuid_of(kOwnId))), 1u);
  EXPECT_EQ(histories(), 3u);
  EXPECT_EQ(count(history_path(puuid_of(kStored20))), 0u);

  const auto& stored20 = snap->ally[0];
  EXPECT_EQ(stored20.rank.solo.tier, "DIAMOND");  // from the stored page
  EXPECT_EQ(stored20.recent_matches.size(), 20u);
  EXPECT_EQ(stored20.selected_position, "top");
  EXPECT_EQ(stored20.wins + stored20.losses, 10);
  const auto& stored7 = snap->ally[1];
  EXPECT_EQ(stored7.selected_position, "");  // a present assignedPosition decides
  EXPECT_EQ(stored7.rank.solo.tier, "DIAMOND");
  EXPECT_EQ(stored7.recent_matches.size(), 9u);  // the fetched list
  const auto& self = snap->ally[2];
  EXPECT_TRUE(self.is_self);
  EXPECT_FALSE(stored7.is_self);
  EXPECT_EQ(self.selected_position, "MIDDLE");
  EXPECT_EQ(self.rank.solo.tier, "GOLD");
  EXPECT_EQ(self.recent_matches.size(), 12u);
  EXPECT_EQ(self.display_name, "P98123456#EUW");

  // The career database: the new player and the bot stored, not current; the
  // player stored with 7 saved again with the stored rank and the fetched list.
  auto own = store->query_career_page(puuid_of(kOwnId), 1, 20, "all", "all");
  ASSERT_TRUE(own) << own.error();
  EXPECT_EQ(own->matches.size(), 12u);
  EXPECT_EQ(own->rank.solo.tier, "GOLD");
  EXPECT_TRUE(store->query_career_page(kBotPuuid, 1, 20, "all", "all"));
  auto seven = store->query_career_page(puuid_of(kStored7), 1, 20, "all", "all");
  ASSERT_TRUE(seven);
  EXPECT_EQ(seven->matches.size(), 16u);  // 7 stored + 9 fetched, distinct ids
  EXPECT_EQ(seven->rank.solo.tier, "DIAMOND");
  auto current = store->find_cached_player(std::nullopt);
  ASSERT_TRUE(current);
  EXPECT_FALSE(*current);
}

TEST_F(ChampSelect, RebuildsAskAgainOnlyWhenTheCacheRunsStale) {
  ASSERT_TRUE(build());
  fake.clear_requests();
  t.clock.advance(10s);
  auto again = build();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->ally.size(), 3u);
  EXPECT_EQ(profiles() + ranks() + histories(), 0u);
  EXPECT_EQ(again->ally[2].rank.solo.tier, "GOLD");  // from the cache
  EXPECT_EQ(again->ally[2].recent_matches.size(), 12u);

  t.clock.advance(21s);  // 31 s after the first load: the lists are stale
  fake.clear_requests();
  ASSERT_TRUE(build());
  EXPECT_EQ(profiles(), 0u);
  EXPECT_EQ(ranks(), 0u);  // stored players are never asked for ranks
  EXPECT_EQ(histories(), 3u);
}

TEST_F(ChampSelect, ANewConnectionStartsAnEmptyCache) {
  ASSERT_TRUE(build());
  fake.clear_requests();
  cache->ensure_session("another:1:");
  t.clock.advance(1s);
  ASSERT_TRUE(build());
  EXPECT_EQ(profiles(), 4u);
}

TEST_F(ChampSelect, AFailingProfileIsHeldBackFiveSeconds) {
  routes["GET /lol-champ-select/v1/session"] = {
      {"status", 200},
      {"json",
       {{"myTeam", {{{"summonerId", 17}, {"cellId", 0}}, {{"summonerId", -5}, {"cellId", 1}}}}}}};
  routes["GET " + profile_path(17)] = {{"status", 404}, {"json", {{"errorCode", "x"}}}};
  apply_routes();
  auto first = build();
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(first->ally.empty());
  EXPECT_EQ(count(profile_path(17)), 1u);
  EXPECT_EQ(count(profile_path(-5)), 1u);  // negative ids are asked for as they are
  t.clock.advance(4900ms);
  ASSERT_TRUE(build());
  EXPECT_EQ(count(profile_path(17)), 1u);
  EXPECT_EQ(count(profile_path(-5)), 1u);
  t.clock.advance(100ms);
  ASSERT_TRUE(build());
  EXPECT_EQ(count(profile_path(17)), 2u);
}

TEST_F(ChampSelect, AnEmptyPuuidIsNeverStored) {
  routes["GET /lol-champ-select/v1/session"] = {
      {"status", 200}, {"json", {{"myTeam", {{{"summonerId", 31}}, {{"summonerId", 32}}}}}}};
  script_player(31, "");
  script_player(32, "");
  apply_routes();
  auto snap = build();
  ASSERT_TRUE(snap);
  EXPECT_TRUE(snap->ally.empty());  // both count as bots
  EXPECT_EQ(count(profile_path(31)), 1u);
  auto status = store->cache_status();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->players, 2) << "only the two stored players";
}

TEST_F(ChampSelect, AFailedDatabaseWriteIsLoggedAndThePlayerStillShown) {
  vorn::testing::LogCapture logs;
  {
    auto db = db::Database::open(store->db_path(), db::Database::kDefaultFlags);
    ASSERT_TRUE(db) << db.error();
    ASSERT_TRUE(db->exec("DROP TABLE player_matches"));
  }
  auto snap = build();
  ASSERT_TRUE(snap) << snap.error();
  EXPECT_EQ(snap->ally.size(), 3u);
  EXPECT_TRUE(logs.contains("live player cache write failed: "));
  // The cache took the fetched data all the same: no second fetch at once.
  fake.clear_requests();
  ASSERT_TRUE(build());
  EXPECT_EQ(profiles() + ranks(), 0u);
}

TEST_F(ChampSelect, ARuntimeSnapshotOfThisConnectionSavesRequests) {
  runtime::RuntimeSnapshot rts;
  rts.session_key = session_key();
  rts.phase = "ChampSelect";
  rts.queue_id = 430;
  rts.champ_select =
      std::make_shared<const json>(json{{"benchEnabled", true}, {"myTeam", json::array()}});
  rts.updated_at = t.clock.steady_now() - 2999ms;
  auto used = build(rts);
  ASSERT_TRUE(used);
  EXPECT_TRUE(used->is_aram);
  EXPECT_EQ(used->queue_id, 430);
  EXPECT_EQ(count("/lol-gameflow/v1/gameflow-phase"), 0u);
  EXPECT_EQ(count("/lol-champ-select/v1/session"), 0u);

  struct Case {
    const char* name;
    std::string key;
    std::chrono::milliseconds age;
  };
  const Case cases[] = {{"3 s old", session_key(), 3000ms},
                        {"another connection", "1:2:EUW1", 0ms}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.clear_requests();
    rts.session_key = c.key;
    rts.updated_at = t.clock.steady_now() - c.age;
    auto asked = build(rts);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->queue_id, std::nullopt);
    EXPECT_FALSE(asked->is_aram);
    EXPECT_EQ(count("/lol-gameflow/v1/gameflow-phase"), 1u);
    EXPECT_EQ(count("/lol-champ-select/v1/session"), 1u);
  }
  // A used snapshot without a champion-select session asks for it.
  fake.clear_requests();
  rts.session_key = session_key();
  rts.updated_at = t.clock.steady_now();
  rts.champ_select.reset();
  ASSERT_TRUE(build(rts));
  EXPECT_EQ(count("/lol-gameflow/v1/gameflow-phase"), 0u);
  EXPECT_EQ(count("/lol-champ-select/v1/session"), 1u);
}

TEST_F(ChampSelect, FailuresOfTheBuild) {
  fake.set_route("GET", "/lol-champ-select/v1/session", 500, json::object());
  auto failed = build();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "[http_status] LCU HTTP 500");

  fake.set_route("GET", "/lol-gameflow/v1/gameflow-phase", 200, json{{"phase", "Lobby"}});
  auto none = build();
  ASSERT_TRUE(none);
  EXPECT_EQ(none->phase, "None");

  fake.set_route("GET", "/lol-gameflow/v1/gameflow-phase", 200, "Lobby");
  auto lobby = build();
  ASSERT_TRUE(lobby);
  EXPECT_EQ(nlohmann::ordered_json(*lobby).dump(),
            R"({"phase":"Lobby","queueId":null,"isAram":false,"skipped":false,)"
            R"("ally":[],"enemy":[],"error":null})");

  fake.kill();
  lcu = std::make_shared<state::LcuState>(std::make_shared<vorn::testing::ChildProcessList>());
  auto off = build();
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error(), kNotConnected);
}

}  // namespace
}  // namespace vorn::lcu::game::testing
