// The loadout commands through the built vorn-invoke: this test's fake client
// in champion select on champion 103, the fake web server as the statistics
// site; a second run replaces the page and the set the first one wrote.
#include <gtest/gtest.h>

#include "support/fake_lcu.h"
#include "support/fake_web.h"
#include "support/invoke.h"
#include "support/test_app.h"

namespace vorn {
namespace {

// Builds the client's answer as text: three recommendations, r0 to r2, all for MIDDLE and each
// with nine perks. A comma goes before every element except the first, which keeps the array valid
// JSON.
std::string recs() {
  std::string out = "[";
  for (int r = 0; r < 3; ++r) {
    out +=
        std::string(r ? "," : "") + R"({"recommendationId":"r)" + std::to_string(r) +
        R"(","position":"MIDDLE","primaryPerkStyleId":8100,"secondaryPerkStyleId":8200,"perks":[)";
    // The perk ids run from 8001 to 8009, the same nine in each recommendation.
    for (int i = 0; i < 9; ++i)
      out += std::string(i ? "," : "") + R"({"id":)" + std::to_string(8001 + i) +
             R"(,"name":"P","slotType":"kKeyStone"})";
    out += "]}";
  }
  return out + "]";
}

// The fake client doesn't store what is written to it. The test feeds the first run's writes back
// as the answers the second run reads, and that makes the second run replace instead of add.
TEST(LoadoutsInvoke, LoadoutThenBothWritesThenASecondRunReplacesThem) {
  testing::TrustTestRoot trust;
  testing::TempDir dir;
  testing::FakeWeb web;
  // Item ids are taken from the image file names, and the caption tells the tables apart: 6672
  // under Builds Table becomes the core list, while 1055 under Items Table must stay out of it.
  web.set_route("GET /lol/champions/ahri/build",
                {{"status", 200},
                 {"body",
                  "<table><caption>Items Table</caption><img src=\"/i/1055.png\"></table>"
                  "<table><caption>Builds Table</caption><img src=\"/i/6672.png\"></table>"}});
  testing::FakeLcu fake;
  fake.set_route("GET", "/lol-gameflow/v1/gameflow-phase", 200, "ChampSelect");
  // localPlayerCellId 3 points at the member with cellId 3. That gives champion 103 and the
  // position middle, which the reply spells MIDDLE.
  fake.set_route(
      "GET", "/lol-champ-select/v1/session", 200,
      {{"localPlayerCellId", 3},
       {"myTeam", {{{"cellId", 3}, {"championId", 103}, {"assignedPosition", "middle"}}}}});
  fake.set_raw_route("GET", "/lol-perks/v1/recommended-champion-positions", 200,
                     R"({"103":{"recommendedPositions":["MIDDLE"]}})");
  fake.set_raw_route("GET", "/lol-perks/v1/recommended-pages/champion/103/position/MIDDLE/map/11",
                     200, recs());
  // The client starts with no rune pages, so the first run has nothing to replace and must create
  // one.
  fake.set_raw_route("GET", "/lol-perks/v1/pages", 200, "[]");
  // The id in this answer links the steps: 51 is what the tool must then send as the current page.
  fake.set_raw_route("POST", "/lol-perks/v1/pages", 200, R"({"id":51})");
  fake.set_raw_route("PUT", "/lol-perks/v1/pages/51", 200, "{}");
  fake.set_raw_route("PUT", "/lol-perks/v1/currentpage", 204, "");
  const std::string sets_path = "/lol-item-sets/v1/item-sets/98123456/sets";
  // The player already has a set of their own. The PUT carries the whole document, so a set left
  // out of it would be lost.
  fake.set_raw_route("GET", sets_path, 200, R"({"itemSets":[{"uid":"mine"}]})");
  fake.set_raw_route("PUT", sets_path, 201, "");

  const std::vector<std::string> env = {"VORN_WEB_ALLOW_HTTP=1",
                                        "VORN_STATS_SITE_URL=" + web.base_url()};
  // Each call starts a new process. Only the data folder and the answers of the fake carry over
  // from one call to the next.
  auto invoke = [&](std::string cmd, std::string args) {
    return testing::run_vorn_invoke({"--data-dir", (dir.path() / "data").string(), "--lcu-pid",
                                     std::to_string(fake.pid()), cmd, args},
                                    env);
  };
  // Keeps the requests that change something, in the order they arrived. The reads are dropped
  // because the checks below go by position.
  auto writes = [&] {
    std::vector<testing::RecordedRequest> out;
    for (auto& r : fake.requests())
      if (r.method != "GET") out.push_back(r);
    return out;
  };

  auto loadout = invoke("get_mode_loadout", R"({"mode":"rift","championKey":"ahri"})");
  ASSERT_EQ(loadout.exit_code, 0) << loadout.out;
  auto got = nlohmann::json::parse(loadout.out);
  EXPECT_EQ(got["detected"], true);
  EXPECT_EQ(got["championId"], 103);
  EXPECT_EQ(got["position"], "MIDDLE");
  EXPECT_EQ(got["runeRecommendations"].size(), 3u);
  EXPECT_EQ(got["itemBuild"]["core"], nlohmann::json::parse("[6672]"));
  EXPECT_EQ(got["itemBuild"]["quality"], "current");

  const std::string runes_args =
      R"({"mode":"rift","championId":103,"championName":"阿狸","position":"MIDDLE","recommendationIndex":0})";
  const std::string items_args =
      R"({"championId":103,"championName":"阿狸","championKey":"ahri","position":"MIDDLE"})";
  // Both runs send the same arguments, so a difference in their writes can come only from what the
  // client holds.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "second run");
    // Without this the second run would see the first run's writes too and count six instead of
    // three.
    fake.clear_requests();
    auto runes = invoke("apply_mode_runes", runes_args);
    EXPECT_EQ(runes.out, "{\"applied\":true,\"label\":\"VORN · 峡谷 · 阿狸\"}\n");
    auto items = invoke("apply_rift_item_set", items_args);
    EXPECT_EQ(items.out, "{\"applied\":true,\"label\":\"VORN · 阿狸\"}\n");
    auto sent = writes();
    ASSERT_EQ(sent.size(), 3u);
    // In the second run the page list holds a page whose name equals the label, so that page is
    // overwritten under its id 51 instead of a second one being created.
    EXPECT_EQ(sent[0].method + " " + sent[0].path,
              run == 0 ? "POST /lol-perks/v1/pages" : "PUT /lol-perks/v1/pages/51");
    EXPECT_EQ(sent[1].path, "/lol-perks/v1/currentpage");
    // The body is the bare number. In the second run the PUT answers {}, so the id has to come
    // from the page list.
    EXPECT_EQ(sent[1].body, "51");
    EXPECT_EQ(sent[2].path, sets_path);
    auto doc = nlohmann::json::parse(sent[2].body);
    // Still two in the second run, although the set list served then already holds quor-rift-103:
    // the set with that uid is replaced, and appending it would give three.
    ASSERT_EQ(doc["itemSets"].size(), 2u);
    EXPECT_EQ(doc["itemSets"][0]["uid"], "mine");
    EXPECT_EQ(doc["itemSets"][1]["uid"], "quor-rift-103");
    // The client now holds what this run wrote.
    fake.set_raw_route("GET", "/lol-perks/v1/pages", 200,
                       R"([{"id":51,"name":"VORN · 峡谷 · 阿狸"}])");
    fake.set_raw_route("GET", sets_path, 200, sent[2].body);
  }
}

}  // namespace
}  // namespace vorn
