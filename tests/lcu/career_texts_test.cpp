// The error texts of the career commands, with and without a League client,
// and names and puuids that try to be more than a name or a puuid.
#include <gtest/gtest.h>

#include "lcu/career_session.h"
#include "support/test_app.h"

namespace vorn::lcu::api::testing {
namespace {

using vorn::testing::FakeLcu;
using vorn::testing::TempDir;
using vorn::testing::TrustTestRoot;

struct Case {
  std::string name;
  std::string cmd;
  nlohmann::json args;
  std::string want;
};

void expect_errors(CareerSession& s, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = s.call(c.cmd, c.args);
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error(), c.want);
  }
}

constexpr const char* kDisconnected = "[disconnected] LCU is not connected";

TEST(CareerTexts, WithoutAClient) {
  TempDir dir;
  CareerSession s(dir.path());
  ASSERT_FALSE(s.connect());
  expect_errors(
      s,
      {
          {"current summoner, none stored", "get_career_page", {}, kDisconnected},
          {"unknown name", "get_career_page", {{"name", "Somebody"}}, kDisconnected},
          {"blank name", "get_career_page", {{"name", " \u3000"}}, kDisconnected},
          {"unknown puuid",
           "get_career_page",
           {{"targetPuuid", "nobody"}},
           "cached player not found"},
          {"blank refresh target",
           "refresh_career",
           {{"targetPuuid", "\u00a0 "}},
           "career target missing"},
          {"refresh needs a client", "refresh_career", {{"targetPuuid", "nobody"}}, kDisconnected},
          {"detail never stored", "get_match_detail", {{"gameId", 1}}, kDisconnected},
          {"career", "get_career", {}, kDisconnected},
          {"search before the name", "search_summoner", {{"name", " "}}, kDisconnected},
      });

  // A stored current player is served without a client.
  CareerSummaryDto me;
  me.profile.puuid = "me";
  me.profile.display_name = "Me#1";
  ASSERT_TRUE(s.store->save_career(me, true));
  EXPECT_EQ(s.call_json("get_career_page")["profile"]["puuid"], "me");
  EXPECT_EQ(s.call_json("get_career_page", {{"name", "ME#1"}})["profile"]["puuid"], "me");
}

TEST(CareerTexts, WithAClient) {
  TrustTestRoot trust;
  TempDir dir;
  FakeLcu fake;
  fake.set_route("GET", "/lol-summoner/v1/summoners?name=Ghost", 200,
                 {{"errorCode", "RPC_ERROR"}, {"httpStatus", 404}});
  fake.set_route("GET", "/lol-summoner/v1/summoners?name=NoId", 200, {{"gameName", "NoId"}});
  fake.set_raw_route("GET", "/lol-match-history/v1/products/lol/broken/matches", 200,
                     R"({"games":[]})");
  fake.set_route("GET", "/lol-summoner/v1/summoners?name=Broken", 200,
                 summoner_answer("broken", "Broken"));
  CareerSession s(dir.path());
  ASSERT_TRUE(s.connect());
  expect_errors(
      s,
      {
          {"blank name", "get_career_page", {{"name", "\u3000\u00a0\t"}}, "empty summoner name"},
          {"lookup fails",
           "get_career_page",
           {{"name", "Nobody"}},
           "summoner not found: [http_status] LCU HTTP 404"},
          {"lookup answers an error", "get_career_page", {{"name", "Ghost"}}, "summoner not found"},
          {"answer without puuid", "get_career_page", {{"name", "NoId"}}, "puuid missing"},
          {"history unusable", "get_career_page", {{"name", "Broken"}}, "match history missing"},
          {"unknown puuid",
           "refresh_career",
           {{"targetPuuid", "nobody"}},
           "cached player not found"},
          {"search blank", "search_summoner", {{"name", " \u2003"}}, "empty summoner name"},
          {"search unknown",
           "search_summoner",
           {{"name", "Nobody"}},
           "summoner not found: [http_status] LCU HTTP 404"},
          {"detail unknown", "get_match_detail", {{"gameId", 9}}, "[http_status] LCU HTTP 404"},
      });
  // A player whose history could not be read is not stored.
  EXPECT_EQ(s.store->get_player("broken").value(), std::nullopt);

  fake.set_raw_route("GET", "/lol-summoner/v1/current-summoner", 500, "{}");
  auto stored_me = s.call("get_career_page");
  EXPECT_EQ(stored_me.error(), "[http_status] LCU HTTP 500");
}

TEST(CareerTexts, SummariesReadLive) {
  TrustTestRoot trust;
  TempDir dir;
  FakeLcu fake;
  std::vector<nlohmann::json> games = {history_game(1, 30, true), history_game(2, 20, false),
                                       history_game(3, 10, true, 420, true),
                                       history_game(4, 5, true, 0)};
  fake.set_route("GET", history_path(kFakePuuid) + "?begIndex=0&endIndex=19", 200,
                 history_answer(games));
  fake.set_route("GET", history_path(kFakePuuid) + "?begIndex=5&endIndex=19", 200,
                 history_answer({}));
  fake.set_route("GET", history_path("other") + "?begIndex=0&endIndex=4", 200,
                 history_answer(games));
  fake.set_route("GET", "/lol-summoner/v1/summoners?name=Other#KR", 200,
                 summoner_answer("other", "Other", "KR"));
  fake.set_raw_route("GET", "/lol-ranked/v1/ranked-stats/other", 500, "{}");
  CareerSession s(dir.path());
  ASSERT_TRUE(s.connect());

  auto career = s.call_json("get_career");
  EXPECT_EQ(career["profile"]["puuid"], kFakePuuid);
  EXPECT_EQ(career["matches"].size(), 4u);  // remake and queue 0 listed, not counted
  EXPECT_EQ(career["wins"], 1);
  EXPECT_EQ(career["losses"], 1);
  EXPECT_EQ(career["kills"], 10);
  EXPECT_EQ(s.call_json("get_career", {{"beginIndex", 5}})["matches"].size(), 0u);

  auto other = s.call_json("search_summoner", {{"name", " Other#KR\u3000"}, {"endIndex", 4}});
  EXPECT_EQ(other["profile"]["puuid"], "other");
  EXPECT_EQ(other["rank"]["solo"]["tier"], "");
  // Neither command stores anything.
  EXPECT_EQ(s.store->get_player("other").value(), std::nullopt);
  EXPECT_EQ(s.store->get_player(kFakePuuid).value(), std::nullopt);
}

// Names and puuids reach the client only as one query value or one path
// segment, and the database only as bound values.
TEST(CareerTexts, HostileNamesAndPuuids) {
  TrustTestRoot trust;
  TempDir dir;
  FakeLcu fake;
  const std::string hostile_puuid = "x/../../lol-summoner/v1/current-summoner?a=1";
  const std::string hostile_name = "a&name=b' OR '1'='1 --#/..";
  fake.set_route("GET", "/lol-summoner/v1/summoners?name=" + hostile_name, 200,
                 summoner_answer(hostile_puuid, "a&name=b' OR '1'='1 --", "/.."));
  CareerSession s(dir.path());
  ASSERT_TRUE(s.connect());

  // The lookup went out as one encoded value, found the scripted answer, and the
  // player's own requests kept the puuid inside one path segment: the
  // current-summoner route was asked only by the status round.
  auto r = s.call("get_career_page", {{"name", hostile_name}});
  EXPECT_FALSE(r);  // its history is not scripted: a 404 from the client
  EXPECT_EQ(r.error(), "[http_status] LCU HTTP 404");
  std::size_t summoner_reads = 0, lookups = 0;
  for (const auto& req : fake.requests()) {
    summoner_reads += req.path == "/lol-summoner/v1/current-summoner";
    lookups += req.path == "/lol-summoner/v1/summoners" && req.query == "name=" + hostile_name;
  }
  EXPECT_EQ(summoner_reads, 1u);
  EXPECT_EQ(lookups, 1u);

  expect_errors(s, {
                       {"puuid with a path",
                        "get_career_page",
                        {{"targetPuuid", hostile_puuid}},
                        "cached player not found"},
                       {"puuid like SQL",
                        "refresh_career",
                        {{"targetPuuid", "' OR 1=1 --"}},
                        "cached player not found"},
                       {"name like SQL, stored nowhere",
                        "get_career_page",
                        {{"name", "' OR 1=1 --"}},
                        "summoner not found: [http_status] LCU HTTP 404"},
                       {"name not UTF-8",
                        "get_career_page",
                        {{"name", "\xff\xfe"}},
                        "text for parameter ?1 is not valid UTF-8"},
                   });
}

}  // namespace
}  // namespace vorn::lcu::api::testing
