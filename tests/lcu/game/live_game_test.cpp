// The snapshot in game against the fake League client: both teams, lane order
// in ranked queues, premade groups from party keys and shared games, ARAM
// balance entries, skipped queues, the permit bound, and the exact JSON of one
// snapshot against a checked-in file.
#include <algorithm>
#include <fstream>

#include "app/command_table.h"
#include "lcu/game/live_fixture.h"
#include "lcu/game/resolve.h"
#include "support/build_paths.h"

namespace vorn::lcu::game::testing {
namespace {

using namespace std::chrono_literals;
using api::testing::history_game;

// Games with these ids, newest first.
std::vector<json> games(std::initializer_list<std::uint64_t> ids) {
  std::vector<json> out;
  std::int64_t creation = 1'800'000'000'000;
  for (auto id : ids) out.push_back(history_game(id, creation -= 60'000, id % 2 == 0));
  return out;
}

json entry(std::int64_t id, const char* lane, std::int64_t champion, json extra = json::object()) {
  json e = {{"summonerId", id}, {"selectedPosition", lane}, {"championId", champion}};
  e.update(extra);
  return e;
}

// The client's party key on a gameflow team entry.
json party(std::int64_t team_participant_id) {
  return {{"teamParticipantId", team_participant_id}};
}

json game_session(std::int64_t queue, json team_one, json team_two) {
  return {{"phase", "InProgress"},
          {"gameData",
           {{"queue", {{"id", queue}}},
            {"teamOne", std::move(team_one)},
            {"teamTwo", std::move(team_two)}}}};
}

struct InGame : LiveFixture {
  void SetUp() override {
    routes["GET /lol-gameflow/v1/gameflow-phase"] = {{"status", 200}, {"json", "InProgress"}};
    // Own team (teamTwo holds the own id): the client's team numbers group 21
    // and the own player; 22 and 24 share two games; 25 is alone with its own
    // number. On the other team 31 and 32 carry number 1 too: another party.
    script_player(21, puuid_of(21), games({1, 2}));
    script_player(22, puuid_of(22), games({300, 301, 302}));
    script_player(kOwnId, puuid_of(kOwnId), games({5}));
    script_player(24, puuid_of(24), games({302, 301}));
    script_player(25, puuid_of(25), games({9}));
    for (std::int64_t id = 31; id <= 35; ++id) script_player(id, puuid_of(id), games({}));
    apply_routes();
    connect();
  }
  void set_session(std::int64_t queue) {
    const json ours = {entry(21, "UTILITY", 1, party(1)), entry(22, "TOP", 22, party(2)),
                       entry(kOwnId, "jungle", 103, party(1)), entry(24, "MIDDLE", 4, party(4)),
                       entry(25, "", 5, party(5))};
    const json theirs = {entry(31, "BOTTOM", 31, party(1)), entry(32, "middle", 32, party(1)),
                         entry(33, "TOP", 33, party(3)), entry(34, "JUNGLE", 34, party(4)),
                         entry(35, "UTILITY", 35, party(5))};
    fake.set_route("GET", "/lol-gameflow/v1/session", 200, game_session(queue, theirs, ours));
  }
  static std::vector<std::int64_t> ids(const std::vector<LivePlayerDto>& players) {
    std::vector<std::int64_t> out;
    for (const auto& p : players) out.push_back(p.summoner_id);
    return out;
  }
};

TEST_F(InGame, RankedTeamsAreGroupedThenSortedByLane) {
  set_session(420);
  auto snap = build();
  ASSERT_TRUE(snap) << snap.error();
  EXPECT_EQ(snap->queue_id, 420);
  EXPECT_FALSE(snap->is_aram);
  EXPECT_EQ(ids(snap->ally), (std::vector<std::int64_t>{22, kOwnId, 24, 21, 25}));
  EXPECT_EQ(ids(snap->enemy), (std::vector<std::int64_t>{33, 34, 32, 31, 35}));
  std::vector<std::int64_t> groups;
  for (const auto& p : snap->ally) groups.push_back(p.premade_group);
  // Numbered in roster order before the lane sort: the party (21, own) first,
  // then the pair with two shared games (22, 24).
  EXPECT_EQ(groups, (std::vector<std::int64_t>{2, 1, 2, 1, 0}));
  // Lane order 33, 34, 32, 31, 35: the other team's party of 31 and 32.
  groups.clear();
  for (const auto& p : snap->enemy) groups.push_back(p.premade_group);
  EXPECT_EQ(groups, (std::vector<std::int64_t>{0, 0, 1, 1, 0}));
  for (const auto& p : snap->ally) EXPECT_EQ(p.is_self, p.summoner_id == kOwnId);
  for (const auto& p : snap->ally) EXPECT_FALSE(p.aram_buff);

  // The command's whole reply, byte for byte (the file holds it indented for review).
  fake.clear_requests();
  static const auto table = app::build_command_table();
  auto reply = vorn::testing::invoke_async(t, table, "get_game_snapshot").get();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(count_prefix("/lol-summoner/v1/summoners/"), 0u);  // all cached by now
  const auto file = vorn::testing::source_dir() / "tests/data/game_snapshot_ranked.json";
  if (std::getenv("VORN_UPDATE_FIXTURES"))
    std::ofstream(file, std::ios::binary) << nlohmann::ordered_json::parse(*reply).dump(2) << "\n";
  std::ifstream in(file, std::ios::binary);
  const std::string want((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(*reply, nlohmann::ordered_json::parse(want).dump())
      << "rerun with VORN_UPDATE_FIXTURES=1 to rewrite " << file;
}

TEST_F(InGame, ANormalQueueKeepsRosterOrder) {
  set_session(430);
  auto snap = build();
  ASSERT_TRUE(snap);
  EXPECT_EQ(ids(snap->ally), (std::vector<std::int64_t>{21, 22, kOwnId, 24, 25}));
  EXPECT_EQ(ids(snap->enemy), (std::vector<std::int64_t>{31, 32, 33, 34, 35}));
}

TEST_F(InGame, AramPlayersCarryTheirChampionsBalanceEntry) {
  {
    std::ofstream out(aram->path(), std::ios::binary);
    out << R"({"version":"v","champions":{"103":{"title":"Ahri","buff":"+5%"}}})";
  }
  set_session(450);
  auto snap = build();
  ASSERT_TRUE(snap);
  EXPECT_TRUE(snap->is_aram);
  for (const auto& p : snap->ally) {
    if (p.champion_id == 103) {
      ASSERT_TRUE(p.aram_buff);
      EXPECT_EQ(p.aram_buff->buff, "+5%");
    } else {
      EXPECT_FALSE(p.aram_buff) << p.summoner_id;
    }
  }
  set_session(2400);
  auto mayhem = build();
  ASSERT_TRUE(mayhem);
  EXPECT_FALSE(mayhem->is_aram);
}

TEST_F(InGame, ASkippedQueueResolvesNobody) {
  set_session(1700);
  auto snap = build();
  ASSERT_TRUE(snap);
  EXPECT_TRUE(snap->skipped);
  EXPECT_FALSE(snap->is_aram);
  EXPECT_TRUE(snap->ally.empty());
  EXPECT_TRUE(snap->enemy.empty());
  EXPECT_EQ(count("/lol-summoner/v1/current-summoner"), 0u);
  EXPECT_EQ(count_prefix("/lol-summoner/v1/summoners/"), 0u);
}

TEST_F(InGame, TheCurrentSummonerIsRequiredInGame) {
  set_session(420);
  fake.set_route("GET", "/lol-summoner/v1/current-summoner", 503, json::object());
  auto snap = build();
  ASSERT_FALSE(snap);
  EXPECT_EQ(snap.error(), "[http_status] LCU HTTP 503");
  fake.set_route("GET", "/lol-gameflow/v1/session", 404, json::object());
  auto no_session = build();
  ASSERT_FALSE(no_session);
  EXPECT_EQ(no_session.error(), "[http_status] LCU HTTP 404");
}

TEST_F(InGame, NeverMoreThanFourPlayersLoadAtOnce) {
  set_session(430);
  json slow = json::object();
  for (std::int64_t id :
       {std::int64_t{21}, std::int64_t{22}, kOwnId, std::int64_t{24}, std::int64_t{25},
        std::int64_t{31}, std::int64_t{32}, std::int64_t{33}, std::int64_t{34}, std::int64_t{35}}) {
    slow["GET " + profile_path(id)] = routes["GET " + profile_path(id)];
    slow["GET " + profile_path(id)]["delayMs"] = 400;
  }
  fake.set_routes(slow);
  auto snap = build();
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->ally.size() + snap->enemy.size(), 10u);
  std::vector<std::chrono::steady_clock::time_point> arrivals;
  for (const auto& r : fake.requests())
    if (r.path.rfind("/lol-summoner/v1/summoners/", 0) == 0) arrivals.push_back(r.arrived);
  ASSERT_EQ(arrivals.size(), 10u);
  std::sort(arrivals.begin(), arrivals.end());
  // Each slow profile holds its permit for 400 ms, so a fifth load can only
  // start once one of the four before it has ended.
  for (std::size_t i = 0; i + 4 < arrivals.size(); ++i)
    EXPECT_GE(arrivals[i + 4] - arrivals[i], 350ms) << i;
}

TEST(SplitSessionTeams, TheTeamWithTheOwnIdIsTheAllyList) {
  struct Case {
    const char* name;
    json session;
    std::int64_t own;
    std::size_t ally_size;
    std::int64_t ally_first;  // summonerId of the ally list's first entry
  };
  const json one = {{{"summonerId", 1}}, {{"summonerId", 2}}};
  const json two = {{{"summonerId", 3}}};
  const Case cases[] = {
      {"own in teamOne", {{"gameData", {{"teamOne", one}, {"teamTwo", two}}}}, 2, 2, 1},
      {"own in teamTwo", {{"gameData", {{"teamOne", one}, {"teamTwo", two}}}}, 3, 1, 3},
      {"own nowhere", {{"gameData", {{"teamOne", one}, {"teamTwo", two}}}}, 9, 1, 3},
      {"teamOne empty", {{"gameData", {{"teamOne", json::array()}, {"teamTwo", two}}}}, 3, 1, 3},
      {"own id 0 matches an unusable id",
       {{"gameData", {{"teamOne", {{{"summonerId", "1"}}}}, {"teamTwo", two}}}},
       0,
       1,
       0},
      {"no gameData", json::object(), 1, 0, 0},
      {"teams not arrays", {{"gameData", {{"teamOne", 1}, {"teamTwo", "x"}}}}, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [ally, enemy] = split_session_teams(c.session, c.own);
    ASSERT_EQ(ally.size(), c.ally_size);
    if (!ally.empty()) {
      EXPECT_EQ(roster_i64(ally[0], "summonerId"), c.ally_first);
    }
  }
}

TEST(RosterReaders, IdsAndLanes) {
  struct Case {
    const char* entry;
    std::int64_t id;
    const char* lane;
  };
  const Case cases[] = {
      {R"({"summonerId":-5,"selectedPosition":"MIDDLE"})", -5, "MIDDLE"},
      {R"({"summonerId":"123","assignedPosition":null,"selectedPosition":"MIDDLE"})", 0, ""},
      {R"({"summonerId":12.0,"assignedPosition":"top","selectedPosition":"MIDDLE"})", 0, "top"},
      {R"({"summonerId":9223372036854775808,"selectedPosition":7})", 0, ""},
      {R"({"summonerId":9223372036854775807})", 9223372036854775807, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const auto e = json::parse(c.entry);
    EXPECT_EQ(roster_i64(e, "summonerId"), c.id);
    EXPECT_EQ(lane_of(e), c.lane);
  }
  EXPECT_TRUE(is_roster_skipped_queue(1700));
  EXPECT_TRUE(is_roster_skipped_queue(1090));
  EXPECT_FALSE(is_roster_skipped_queue(450));
  EXPECT_TRUE(is_bot_puuid(""));
  EXPECT_TRUE(is_bot_puuid("00000000"));
  EXPECT_FALSE(is_bot_puuid("0000000"));
  EXPECT_FALSE(is_bot_puuid("10000000-x"));
}

}  // namespace
}  // namespace vorn::lcu::game::testing
