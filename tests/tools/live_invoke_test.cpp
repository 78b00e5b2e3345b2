// The live game and ARAM balance commands through the built vorn-invoke: the
// balance table from the fake content server into AramBuff.json and back, and
// the champion-select roster of this test's fake League client.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "lcu/league_answers.h"
#include "support/fake_lcu.h"
#include "support/fake_web.h"
#include "support/invoke.h"
#include "support/test_app.h"

namespace vorn {
namespace {

using nlohmann::json;

// The tests hand this value over as the app secret, then look for it where it must not appear: in
// the written AramBuff.json and in the message of a failed refresh.
constexpr const char* kSecret = "K3H1AD4B8NQ6V9A0ZD6";

// The runs share one data folder and one request counter, so their order matters. The counter
// stands at 1 after the first refresh, stays there through three reads, and ends at 2 after the
// refresh that gets status 500.
TEST(LiveInvoke, RefreshAramBuffsFillsTheFileThatGetAramBuffReads) {
  testing::FakeWeb web;
  // The entry sits under the key x and carries heroid 103. The later lookup of 103 finds it, so
  // heroid decides the match and the key does not.
  web.set_route("GET /index.php", {{"json", json::parse(R"({"code":1,"data":{"banben":"v2",
                   "x":{"heroid":103,"title":"Ahri","win":52.0,"pickrate":"8%","miaoshu":"m"}}})")}});
  testing::TempDir dir;
  const auto data = dir.path() / "data";
  const std::vector<std::string> env = {"VORN_WEB_ALLOW_HTTP=1",
                                        "VORN_ARAM_BALANCE_URL=" + web.url("/index.php"),
                                        std::string("VORN_ARAM_APPSECRET=") + kSecret};
  auto refresh = testing::run_vorn_invoke({"--data-dir", data.string(), "refresh_aram_buffs"}, env);
  ASSERT_EQ(refresh.exit_code, 0) << refresh.out;
  EXPECT_EQ(refresh.out, "null\n");
  ASSERT_EQ(web.count("GET", "/index.php"), 1u);
  std::ifstream in(data / "AramBuff.json", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), {});
  // The closing quote directly after /index.php is part of the match: the recorded source ends
  // with the path and carries no query.
  EXPECT_NE(file.find(R"({"version":"v2","source":")" + web.base_url() + R"(/index.php")"),
            std::string::npos)
      << file;
  EXPECT_EQ(file.find(kSecret), std::string::npos);

  // A later run reads the file: no fetch, even without the settings.
  auto buff = testing::run_vorn_invoke(
      {"--data-dir", data.string(), "get_aram_buff", R"({"championId":103})"});
  ASSERT_EQ(buff.exit_code, 0) << buff.out;
  // Numbers are turned into text at the top level (103 to "103", 52.0 to "52.0"), while raw keeps
  // the JSON types the server sent, with its keys sorted.
  EXPECT_EQ(buff.out,
            R"({"championId":"103","title":"Ahri","winRate":"52.0","pickRate":"8%","buff":"m",)"
            R"("raw":{"heroid":103,"miaoshu":"m","pickrate":"8%","title":"Ahri","win":52.0}})"
            "\n");
  // A champion the table lacks is answered with null. The call after it passes the id as a string
  // and is an error instead.
  auto missing = testing::run_vorn_invoke(
      {"--data-dir", data.string(), "get_aram_buff", R"({"championId":7})"});
  EXPECT_EQ(missing.out, "null\n");
  auto bad = testing::run_vorn_invoke(
      {"--data-dir", data.string(), "get_aram_buff", R"({"championId":"7"})"});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(web.count("GET", "/index.php"), 1u);

  // The error answer has the secret as its body. The exact comparison below allows the status into
  // the message, but nothing from the body.
  web.set_route("GET /index.php", {{"status", 500}, {"body", kSecret}});
  auto failed = testing::run_vorn_invoke({"--data-dir", data.string(), "refresh_aram_buffs"}, env);
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.out,
            "[external_source] ARAM HTTPS status failed: HTTP status 500 Internal Server Error\n");

  // The address is set and only the secret is left out. The command stops before it sends a
  // request, which the final count of 2 confirms.
  auto unset = testing::run_vorn_invoke(
      {"--data-dir", data.string(), "refresh_aram_buffs"},
      {"VORN_WEB_ALLOW_HTTP=1", "VORN_ARAM_BALANCE_URL=" + web.url("/index.php")});
  EXPECT_EQ(unset.exit_code, 1);
  EXPECT_EQ(unset.out, "ARAM balance source not configured\n");
  EXPECT_EQ(web.count("GET", "/index.php"), 2u);
}

TEST(LiveInvoke, GetGameSnapshotAnswersTheChampSelectRoster) {
  testing::TrustTestRoot trust;
  testing::FakeLcu fake;
  using lcu::api::testing::summoner_answer;
  // nlohmann makes an object of a brace list whose elements are all pairs starting with a string,
  // and an array of other lists. So myTeam becomes an array of three objects.
  json routes = {
      {"GET /lol-gameflow/v1/gameflow-phase", {{"status", 200}, {"json", "ChampSelect"}}},
      {"GET /lol-champ-select/v1/session",
       {{"status", 200},
        {"json",
         {{"benchEnabled", false},
          {"myTeam",
           {{{"summonerId", 98123456}, {"cellId", 1}, {"assignedPosition", "top"}},
            {{"summonerId", 41}, {"cellId", 0}, {"partyId", "p"}},
            {{"summonerId", 42}, {"cellId", 2}, {"nameVisibilityType", "HIDDEN"}}}}}}}},
      {"GET /lol-summoner/v1/summoners/98123456",
       {{"status", 200}, {"json", summoner_answer("puuid-self", "Me")}}},
      {"GET /lol-summoner/v1/summoners/41",
       {{"status", 200}, {"json", summoner_answer("puuid-41", "Mate")}}},
  };
  fake.set_routes(routes);
  testing::TempDir dir;
  auto out = testing::run_vorn_invoke({"--data-dir", (dir.path() / "data").string(), "--lcu-pid",
                                       std::to_string(fake.pid()), "get_game_snapshot"});
  ASSERT_EQ(out.exit_code, 0) << out.out;
  auto snap = json::parse(out.out);
  EXPECT_EQ(snap["phase"], "ChampSelect");
  // Three members go in and two come out: the one marked HIDDEN is left out, and its summoner is
  // not even requested (the zero count at the end).
  ASSERT_EQ(snap["ally"].size(), 2u);
  // The roster is ordered by cellId, not as the session lists it: Mate in cell 0 comes before the
  // player in cell 1.
  EXPECT_EQ(snap["ally"][0]["displayName"], "Mate#EUW");
  EXPECT_EQ(snap["ally"][1]["isSelf"], true);
  EXPECT_EQ(snap["ally"][1]["selectedPosition"], "top");
  // The session names no enemy team, yet the key must hold an empty array; a missing key would
  // read as null and fail here.
  EXPECT_EQ(snap["enemy"], json::array());
  EXPECT_EQ(fake.count("GET", "/lol-summoner/v1/summoners/42"), 0u);
}

}  // namespace
}  // namespace vorn
