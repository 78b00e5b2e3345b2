// Premade groups from party keys and shared games, the lane order, and the
// snapshot records' exact JSON.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lcu/game/premade.h"
#include "lcu/game/snapshot_records.h"

namespace vorn::lcu::game {
namespace {

using nlohmann::json;

TEST(PartyIdOf, ReadsTheFirstUsablePartyKey) {
  struct Case {
    const char* name;
    const char* entry;
    const char* want;
  };
  const Case cases[] = {
      {"integer", R"({"partyId":77})", "partyId:77"},
      {"negative integer", R"({"partyId":-3})", "partyId:-3"},
      {"text trimmed", R"({"partyId":" abc "})", "partyId:abc"},
      {"unicode space trimmed", "{\"partyId\":\"\\u3000abc\\u00a0\"}", "partyId:abc"},
      {"text 0 falls through", R"({"partyId":"0","premadeId":5})", "premadeId:5"},
      {"white space falls through", R"({"partyId":"  ","groupId":"g"})", "groupId:g"},
      {"number 0 falls through", R"({"partyId":0,"premadeId":"x"})", "premadeId:x"},
      {"fraction", R"({"partyId":1.5})", ""},
      {"beyond the signed range", R"({"partyId":18446744073709551615})", ""},
      {"boolean, null, array", R"({"partyId":true,"premadeId":null,"groupId":[1]})", ""},
      {"text 00 is a party", R"({"partyId":"00"})", "partyId:00"},
      {"the client's team number", R"({"teamParticipantId":3})", "teamParticipantId:3"},
      {"the three keys before the team number", R"({"groupId":"g","teamParticipantId":3})",
       "groupId:g"},
      {"team number 0", R"({"partyId":"0","teamParticipantId":0})", ""},
      {"team number as text", R"({"teamParticipantId":"3"})", ""},
      {"team number as fraction", R"({"teamParticipantId":3.5})", ""},
      {"none", R"({})", ""},
      {"not an object", R"(7)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(party_id_of(json::parse(c.entry)), c.want);
  }
}

LivePlayerDto player(std::string party, std::vector<std::uint64_t> games = {}) {
  LivePlayerDto p;
  p.party_id = std::move(party);
  for (auto id : games) {
    api::CareerMatchDto m;
    m.game_id = id;
    p.recent_matches.push_back(m);
  }
  p.premade_group = 9;  // overwritten
  return p;
}

std::vector<std::int64_t> groups(const std::vector<LivePlayerDto>& players) {
  std::vector<std::int64_t> out;
  for (const auto& p : players) out.push_back(p.premade_group);
  return out;
}

TEST(AssignPremadeGroups, NumbersPartyGroupsThenSharedGameGroups) {
  struct Case {
    const char* name;
    std::vector<LivePlayerDto> players;
    std::vector<std::int64_t> want;
  };
  std::vector<Case> cases = {
      {"three share a key, a fourth alone",
       {player("partyId:1"), player("partyId:1"), player("partyId:2"), player("partyId:1")},
       {1, 1, 0, 1}},
      {"same value under different keys is no party",
       {player("partyId:77"), player("premadeId:77")},
       {0, 0}},
      {"two shared games link; chains link through a member",
       {player("", {1, 2, 3}), player("", {2, 3, 4, 5}), player("", {4, 5}), player("", {9})},
       {1, 1, 1, 0}},
      {"one shared game with each is no group",
       {player("", {1, 2}), player("", {1, 3}), player("", {2, 3})},
       {0, 0, 0}},
      {"a repeated game counts once; game id 0 never counts",
       {player("", {5, 5, 0, 0}), player("", {5, 0, 0})},
       {0, 0}},
      {"only the first ten matches count",
       {player("", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), player("", {11, 12})},
       {0, 0}},
      {"party groups come first, shared games after, numbered without gaps",
       {player("", {1, 2}), player("groupId:a"), player("", {1, 2}), player("groupId:a")},
       {2, 1, 2, 1}},
      {"players already grouped by key are not linked again",
       {player("partyId:x", {1, 2}), player("partyId:x", {1, 2}), player("", {1, 2})},
       {1, 1, 0}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    assign_premade_groups(c.players);
    EXPECT_EQ(groups(c.players), c.want);
  }
}

TEST(LaneOrder, RanksLanesCaseInsensitivelyWithoutTrimming) {
  struct Case {
    const char* lane;
    int want;
  };
  const Case cases[] = {{"top", 0},    {"TOP", 0},    {"Top", 0},      {"jungle", 1},
                        {"MIDDLE", 2}, {"bottom", 3}, {"UTILITY", 4},  {"", 99},
                        {" top", 99},  {"mid", 99},   {"SUPPORT", 99}, {"top ", 99}};
  for (const auto& c : cases) EXPECT_EQ(lane_order(c.lane), c.want) << '"' << c.lane << '"';
}

TEST(SortByLane, IsStableAndPutsUnknownLanesLast) {
  std::vector<LivePlayerDto> players(6);
  const char* lanes[] = {"", "UTILITY", "x", "TOP", "MIDDLE", "jungle"};
  for (std::size_t i = 0; i < players.size(); ++i) {
    players[i].selected_position = lanes[i];
    players[i].cell_id = static_cast<std::int64_t>(i);
  }
  sort_by_lane(players);
  std::vector<std::int64_t> cells;
  for (const auto& p : players) cells.push_back(p.cell_id);
  EXPECT_EQ(cells, (std::vector<std::int64_t>{3, 5, 4, 1, 0, 2}));
}

TEST(SnapshotRecords, TheEmptySnapshotHasTheSevenKeysInOrder) {
  EXPECT_EQ(nlohmann::ordered_json(empty_snapshot()).dump(),
            R"({"phase":"None","queueId":null,"isAram":false,"skipped":false,)"
            R"("ally":[],"enemy":[],"error":null})");
}

TEST(SnapshotRecords, APlayerHasSixteenKeysAndNoPartyId) {
  GameSnapshotDto s;
  s.phase = "InProgress";
  s.queue_id = -1;
  LivePlayerDto p;
  p.summoner_id = -5;
  p.puuid = "p";
  p.display_name = "D#1";
  p.champion_id = -2;
  p.party_id = "partyId:1";
  s.enemy.push_back(p);
  p.aram_buff = modes::aram::shared::balance::parse_buff_entry("1", json::parse(R"({"buff":"b"})"));
  p.premade_group = 2;
  s.ally.push_back(p);
  const auto text = nlohmann::ordered_json(s).dump();
  const std::string rank = R"({"solo":{"tier":"","division":"","lp":0,"wins":0,"losses":0},)"
                           R"("flex":{"tier":"","division":"","lp":0,"wins":0,"losses":0}})";
  const std::string head =
      R"({"summonerId":-5,"puuid":"p","displayName":"D#1","championId":-2,"cellId":0,)"
      R"("selectedPosition":"","isSelf":false,"rank":)" +
      rank + R"(,"wins":0,"losses":0,"kills":0,"deaths":0,"assists":0,"recentMatches":[],)";
  EXPECT_EQ(text, R"({"phase":"InProgress","queueId":-1,"isAram":false,"skipped":false,"ally":[)" +
                      head +
                      R"("aramBuff":{"championId":"1","title":"","winRate":"","pickRate":"",)"
                      R"("buff":"b","raw":{"buff":"b"}},"premadeGroup":2}],"enemy":[)" +
                      head + R"("aramBuff":null,"premadeGroup":0}],"error":null})");
  EXPECT_EQ(text.find("party"), std::string::npos);
}

}  // namespace
}  // namespace vorn::lcu::game
