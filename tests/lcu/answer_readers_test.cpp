#include "lcu/api/answer_readers.h"

#include <gtest/gtest.h>

#include "lcu/api/id_readers.h"

namespace vorn::lcu::api {
namespace {

using nlohmann::json;

TEST(SummonerProfile, DisplayNameFallbacks) {
  struct Case {
    std::string name;
    json answer;
    std::string want;
  };
  const Case cases[] = {
      {"riot id", {{"puuid", "p"}, {"gameName", "Ann"}, {"tagLine", "EUW"}}, "Ann#EUW"},
      {"no tag line", {{"puuid", "p"}, {"gameName", "Ann"}}, "Ann#"},
      {"display name when no game name",
       {{"puuid", "p"}, {"gameName", ""}, {"displayName", "Old"}},
       "Old"},
      {"empty display name", {{"puuid", "p"}, {"gameName", ""}, {"displayName", ""}}, ""},
      {"no names", {{"puuid", "p"}}, "Unknown"},
      {"names of other types",
       {{"puuid", "p"}, {"gameName", 5}, {"displayName", nullptr}},
       "Unknown"},
  };
  for (const auto& c : cases) {
    auto p = parse_summoner_profile(c.answer);
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(p->display_name, c.want) << c.name;
  }
}

TEST(SummonerProfile, PuuidAndNumbers) {
  for (const json& bad : {json{{"puuid", 5}}, json::object(), json::array(), json(nullptr)}) {
    auto p = parse_summoner_profile(bad);
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error(), "puuid missing");
  }
  auto p = parse_summoner_profile(
      json::parse(R"({"puuid":"x","summonerLevel":31,"profileIconId":1.5,"xpSinceLastLevel":"7",)"
                  R"("xpUntilNextLevel":18446744073709551615})"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->summoner_level, 31);
  EXPECT_EQ(p->profile_icon_id, 0);
  EXPECT_EQ(p->xp_since_last_level, 0);
  EXPECT_EQ(p->xp_until_next_level, 0);  // above the signed range: absent
  EXPECT_EQ(nlohmann::ordered_json(*p).dump(),
            R"({"puuid":"x","gameName":"","tagLine":"","displayName":"Unknown","summonerLevel":31,)"
            R"("profileIconId":0,"xpSinceLastLevel":0,"xpUntilNextLevel":0})");
}

TEST(RankedStats, Queues) {
  EXPECT_EQ(parse_ranked_stats(json::object()), RankInfoDto{});
  EXPECT_EQ(parse_ranked_stats(json{{"queueMap", nullptr}}), RankInfoDto{});
  EXPECT_EQ(parse_ranked_stats(json{{"queueMap", json::array()}}), RankInfoDto{});
  auto r = parse_ranked_stats(json::parse(
      R"({"queueMap":{"RANKED_SOLO_5x5":{"tier":"GOLD","division":"NA","leaguePoints":75.0,"wins":3,"losses":"2"},)"
      R"("RANKED_FLEX_SR":{"tier":"SILVER","division":"IV","leaguePoints":12}}})"));
  EXPECT_EQ(r.solo, (RankQueueDto{"GOLD", "", 0, 3, 0}));
  EXPECT_EQ(r.flex, (RankQueueDto{"SILVER", "IV", 12, 0, 0}));
}

TEST(QueueKey, Groups) {
  const std::pair<std::int64_t, std::string_view> cases[] = {
      {420, "solo"},   {440, "flex"},   {450, "aram"},   {2400, "aram"},
      {400, "normal"}, {430, "normal"}, {480, "normal"}, {490, "normal"},
      {1700, "arena"}, {2450, "other"}, {0, "other"},    {-1, "other"}};
  for (auto [id, want] : cases) EXPECT_EQ(queue_key(id), want) << id;
}

json history_game() {
  return json::parse(R"({
    "gameId": 7, "queueId": 420, "gameDuration": 1800, "gameCreation": 1700000000000,
    "participants": [{"championId": 99, "spell1Id": 4, "spell2Id": 14,
      "stats": {"win": true, "kills": 10, "deaths": 2, "assists": 5,
                "totalDamageDealtToChampions": 21000, "goldEarned": 12000,
                "totalMinionsKilled": 180, "neutralMinionsKilled": 20, "visionScore": 24,
                "item0": 3006, "item1": 0, "item2": "1055", "item6": 3340}}]})");
}

TEST(HistoryGame, ReadsAGame) {
  auto m = parse_history_game(history_game());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->game_id, 7u);
  EXPECT_EQ(m->queue_key, "solo");
  EXPECT_EQ(m->cs, 200);
  EXPECT_FALSE(m->remake);
  EXPECT_EQ(m->item_ids, (std::vector<std::int64_t>{3006, 0, 3340}));
  EXPECT_DOUBLE_EQ(m->performance_score, 10.1);
  EXPECT_EQ(m->award, std::nullopt);
}

TEST(HistoryGame, DropsGamesItCannotRead) {
  struct Case {
    std::string name;
    std::string pointer;  // member to change
    json value;           // nullptr with erase
    bool erase;
    bool kept;
  };
  const Case cases[] = {
      {"negative game id", "/gameId", -1, false, false},
      {"game id as text", "/gameId", "7", false, false},
      {"game id at u64 max", "/gameId", json::parse("18446744073709551615"), false, true},
      {"game id too large", "/gameId", json::parse("18446744073709551616"), false, false},
      {"missing win", "/participants/0/stats/win", nullptr, true, false},
      {"win as 1", "/participants/0/stats/win", 1, false, false},
      {"empty participants", "/participants", json::array(), false, false},
      {"participants as object", "/participants", json::object(), false, false},
      {"participant without stats", "/participants/0/stats", nullptr, true, false},
      {"stats of another type", "/participants/0/stats", 5, false, false},
      {"kills as float", "/participants/0/stats/kills", 1.0, false, false},
      {"queue id missing", "/queueId", nullptr, true, false},
      {"no spell", "/participants/0/spell1Id", nullptr, true, true},
      {"remake flag", "/participants/0/stats/gameEndedInEarlySurrender", true, false, true},
  };
  for (const auto& c : cases) {
    json game = history_game();
    json::json_pointer ptr(c.pointer);
    if (c.erase)
      game[ptr.parent_pointer()].erase(ptr.back());
    else
      game[ptr] = c.value;
    auto m = parse_history_game(game);
    EXPECT_EQ(m.has_value(), c.kept) << c.name;
  }
  json game = history_game();
  game["participants"][0].erase("spell1Id");
  game["participants"][0]["stats"]["gameEndedInEarlySurrender"] = true;
  auto m = parse_history_game(game);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->spell1_id, 0);
  EXPECT_TRUE(m->remake);
  EXPECT_EQ(m->performance_score, 0.0);
}

TEST(HistoryGames, KeepsOrderAndLeavesOutUnreadable) {
  json second = history_game();
  second["gameId"] = 8;
  json games = json::array({history_game(), json("junk"), json::object(), second});
  auto list = parse_history_games(games);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].game_id, 7u);
  EXPECT_EQ(list[1].game_id, 8u);
  EXPECT_TRUE(parse_history_games(json::object()).empty());
}

TEST(AugmentIds, KeysAndOrder) {
  json p = json::parse(R"({"playerAugment2": 7, "playerAugment1": "12", "augments": [7, [30, -1]],
                            "stats": {"PlayerAugment1Id": 12}})");
  EXPECT_EQ(collect_augment_ids(p), (std::vector<std::int64_t>{7, 30, 12}));
  json ignored = json::parse(R"({"augment0": 5, "augment9": 6, "augmentid": 7, "playeraugment": 8,
                                  "augment+3": 9, "augment03": 10, "augment_ids": ["+11", "-2", "1.5", "x"],
                                  "Augment-Ids": [12], "stats": [1]})");
  EXPECT_EQ(collect_augment_ids(ignored), (std::vector<std::int64_t>{12, 11, 9, 10}));
  EXPECT_TRUE(collect_augment_ids(json("x")).empty());
}

TEST(IdValues, Candidates) {
  std::vector<std::int64_t> list{3};
  collect_id_values(
      json::parse(
          R"([3, "4", "+5", "-6", 0, 2.0, [[[7]]], {"a": 8}, "9223372036854775808", true])"),
      list);
  EXPECT_EQ(list, (std::vector<std::int64_t>{3, 4, 5, 7}));
  json deep = json::array();
  json* at = &deep;
  for (int i = 0; i < 10000; ++i) {
    (*at)[0] = json::array();
    at = &(*at)[0];
  }
  std::vector<std::int64_t> none;
  collect_id_values(deep, none);
  EXPECT_TRUE(none.empty());
}

TEST(ItemIds, Slots) {
  struct Case {
    std::string name;
    json stats;
    std::vector<std::int64_t> want;
  };
  const Case cases[] = {
      {"slots with empty", {{"item0", 0}, {"item1", 3078}, {"item6", 3340}}, {0, 3078, 3340}},
      {"text slot skipped", {{"item0", 1}, {"item2", "3078"}, {"item3", 2}}, {1, 2}},
      {"item7 never read", {{"item7", 5}}, {}},
      {"negative kept", {{"item0", -4}}, {-4}},
      {"null stats", nullptr, {}},
      {"number stats", 5, {}},
      {"array stats", json::array({1}), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(collect_item_ids(c.stats), c.want) << c.name;
}

TEST(LowercaseKey, KeepsAsciiLettersAndDigits) {
  const std::pair<std::string, std::string> cases[] = {{"playerAugment1", "playeraugment1"},
                                                       {"augment_ids", "augmentids"},
                                                       {"Augment-Ids", "augmentids"},
                                                       {"ITEM_7", "item7"},
                                                       {"", ""},
                                                       {"_-é ", ""}};
  for (const auto& [key, want] : cases) EXPECT_EQ(lowercase_key(key), want) << key;
}

TEST(MatchTeams, Reading) {
  auto teams = parse_match_teams(json::parse(R"([
    {"teamId": 100, "towerKills": 3, "dragonKills": 2, "baronKills": 1, "inhibitorKills": 0},
    {"teamId": 100.0}, {"teamId": "100"}, {"teamId": null}, 5, "x", null,
    {"teamId": 200, "towerKills": 3.5, "dragonKills": "3", "baronKills": -1}])"));
  ASSERT_EQ(teams.size(), 2u);
  EXPECT_EQ(teams[0], (MatchTeamDto{100, 3, 2, 1, 0}));
  EXPECT_EQ(teams[1], (MatchTeamDto{200, std::nullopt, std::nullopt, -1, std::nullopt}));
  EXPECT_EQ(
      nlohmann::ordered_json(teams[1]).dump(),
      R"({"teamId":200,"towerKills":null,"dragonKills":null,"baronKills":-1,"inhibitorKills":null})");
}

json detail_answer() {
  return json::parse(R"({
    "gameId": 9, "queueId": 450, "gameDuration": 1200, "gameCreation": 5,
    "participantIdentities": [
      {"participantId": 1, "player": {"puuid": "a", "gameName": "Ann", "tagLine": "EUW"}},
      {"participantId": 2, "player": {"puuid": "b", "gameName": "", "summonerName": "Old"}},
      {"participantId": "3", "player": {"puuid": "c"}}],
    "participants": [
      {"participantId": 1, "teamId": 100, "championId": 1, "stats": {"win": true, "kills": 1}},
      {"participantId": 2, "teamId": 200, "stats": {}},
      {"participantId": 3, "teamId": 200, "stats": {"win": "yes"}}],
    "teams": [{"teamId": 100}, {"towerKills": 1}]})");
}

TEST(MatchDetail, Reads) {
  auto d = parse_match_detail(detail_answer());
  ASSERT_TRUE(d) << d.error();
  ASSERT_EQ(d->participants.size(), 3u);
  EXPECT_EQ(d->participants[0].riot_id, "Ann#EUW");
  EXPECT_EQ(d->participants[0].puuid, "a");
  EXPECT_TRUE(d->participants[0].win);
  EXPECT_EQ(d->participants[1].riot_id, "Old");
  EXPECT_EQ(d->participants[2].riot_id, "Unknown");  // identity id is not an integer
  EXPECT_EQ(d->participants[2].puuid, "");
  EXPECT_FALSE(d->participants[2].win);
  ASSERT_EQ(d->teams.size(), 1u);
  EXPECT_TRUE(d->has_augment_data);
  EXPECT_EQ(d->queue_key, "aram");
}

TEST(MatchDetail, Errors) {
  struct Case {
    std::string name;
    std::function<void(json&)> change;
    std::string want;  // empty: reads
  };
  const Case cases[] = {
      {"no queue id", [](json& g) { g.erase("queueId"); }, "queueId missing"},
      {"queue id as float", [](json& g) { g["queueId"] = 450.0; }, "queueId missing"},
      {"participants not an array", [](json& g) { g["participants"] = "x"; },
       "participants missing"},
      {"participant without stats, game id missing too",
       [](json& g) {
         g["participants"][1].erase("stats");
         g.erase("gameId");
       },
       "participant stats missing"},
      {"participant that is no object", [](json& g) { g["participants"][0] = 5; },
       "participant stats missing"},
      {"no game id", [](json& g) { g.erase("gameId"); }, "gameId missing"},
      {"negative game id", [](json& g) { g["gameId"] = -9; }, "gameId missing"},
      {"no teams", [](json& g) { g.erase("teams"); }, ""},
      {"no identities", [](json& g) { g.erase("participantIdentities"); }, ""},
      {"identity without player", [](json& g) { g["participantIdentities"][0].erase("player"); },
       ""},
  };
  for (const auto& c : cases) {
    json game = detail_answer();
    c.change(game);
    auto d = parse_match_detail(game);
    if (c.want.empty()) {
      ASSERT_TRUE(d) << c.name << ": " << d.error();
    } else {
      ASSERT_FALSE(d) << c.name;
      EXPECT_EQ(d.error(), c.want) << c.name;
    }
  }
  json game = detail_answer();
  game["participantIdentities"][0].erase("player");
  auto d = parse_match_detail(game);
  EXPECT_EQ(d->participants[0].riot_id, "Unknown");
  EXPECT_EQ(d->participants[0].puuid, "");
  game.erase("teams");
  EXPECT_TRUE(parse_match_detail(game)->teams.empty());
}

}  // namespace
}  // namespace vorn::lcu::api
