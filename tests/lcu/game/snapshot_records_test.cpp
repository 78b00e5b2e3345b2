// The live view's records in the form the page receives them: every key in
// its order, null where a value is missing, the premade party id left out.
#include "lcu/game/snapshot_records.h"

#include <gtest/gtest.h>

#include <string>

#include "json/compact.h"

namespace vorn::lcu::game {
namespace {

constexpr const char* kNoRank = R"({"solo":{"tier":"","division":"","lp":0,"wins":0,"losses":0},)"
                                R"("flex":{"tier":"","division":"","lp":0,"wins":0,"losses":0}})";

LivePlayerDto player_with_buff() {
  LivePlayerDto p;
  p.summoner_id = -7;
  p.puuid = "p-1";
  p.display_name = "Tab\there";
  p.champion_id = 103;
  p.cell_id = 2;
  p.selected_position = "MIDDLE";
  p.is_self = true;
  p.rank.solo = {"GOLD", "II", 42, 10, 9};
  p.wins = 3;
  p.losses = 4;
  p.kills = 5;
  p.deaths = 6;
  p.assists = 7;
  p.aram_buff = modes::aram::shared::balance::AramBuffDto{
      "103", "Ahri", "52.0", "", "+5%", nlohmann::json{{"buff", "+5%"}, {"a", 1.5e-7}}};
  p.premade_group = 2;
  p.party_id = "never written";
  return p;
}

TEST(SnapshotRecords, WriteEveryKeyInOrderWithTheirNulls) {
  GameSnapshotDto in_game;
  in_game.phase = "InProgress";
  in_game.queue_id = 450;
  in_game.is_aram = true;
  in_game.ally = {player_with_buff()};
  in_game.enemy = {LivePlayerDto{}};
  GameSnapshotDto failed;
  failed.skipped = true;
  failed.error = "no session";

  const std::string buffed =
      R"({"summonerId":-7,"puuid":"p-1","displayName":"Tab\there","championId":103,"cellId":2,)"
      R"("selectedPosition":"MIDDLE","isSelf":true,)"
      R"("rank":{"solo":{"tier":"GOLD","division":"II","lp":42,"wins":10,"losses":9},)"
      R"("flex":{"tier":"","division":"","lp":0,"wins":0,"losses":0}},)"
      R"("wins":3,"losses":4,"kills":5,"deaths":6,"assists":7,"recentMatches":[],)"
      R"("aramBuff":{"championId":"103","title":"Ahri","winRate":"52.0","pickRate":"",)"
      R"("buff":"+5%","raw":{"a":1.5e-7,"buff":"+5%"}},"premadeGroup":2})";
  const std::string plain =
      R"({"summonerId":0,"puuid":"","displayName":"","championId":0,"cellId":0,)"
      R"("selectedPosition":"","isSelf":false,"rank":)" +
      std::string(kNoRank) +
      R"(,"wins":0,"losses":0,"kills":0,"deaths":0,"assists":0,"recentMatches":[],)"
      R"("aramBuff":null,"premadeGroup":0})";
  struct Case {
    std::string name;
    GameSnapshotDto snapshot;
    std::string want;
  };
  const Case cases[] = {
      {"empty", empty_snapshot(),
       R"({"phase":"None","queueId":null,"isAram":false,"skipped":false,"ally":[],"enemy":[],)"
       R"("error":null})"},
      {"players with and without a balance entry", in_game,
       R"({"phase":"InProgress","queueId":450,"isAram":true,"skipped":false,"ally":[)" + buffed +
           R"(],"enemy":[)" + plain + R"(],"error":null})"},
      {"error and no queue", failed,
       R"({"phase":"None","queueId":null,"isAram":false,"skipped":true,"ally":[],"enemy":[],)"
       R"("error":"no session"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(json::compact_text(nlohmann::ordered_json(c.snapshot)), c.want);
  }
}

}  // namespace
}  // namespace vorn::lcu::game
