// The ranked commands through the built vorn-invoke, on this test's fake
// League client (in champion select) and fake statistics site.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lcu/ranked_rift/ranked_fixtures.h"
#include "support/build_paths.h"
#include "support/fake_lcu.h"
#include "support/fake_web.h"
#include "support/files.h"
#include "support/invoke.h"
#include "support/test_app.h"

namespace vorn {
namespace {

using nlohmann::json;

// The first run fetches the build page and the later runs live on what it left in the data folder.
// The build page counter therefore has to stay at 1 to the end.
TEST(RankedInvoke, LoadoutTiersAndItemsOnTheFakes) {
  testing::TrustTestRoot trust;
  testing::TempDir dir;
  const auto data = dir.path() / "data";
  testing::FakeWeb web;
  web.add_fixture("build.html", vorn::testing::ranked_fixture("build-ahri-mid.html"));
  web.add_fixture("tiers.html", vorn::testing::ranked_fixture("ranked-champions.html"));
  // Routes name a fixture registered above. The query is part of the route, whereas build_requests
  // counts by the path alone.
  web.set_route("GET /zh-cn/lol/champions/ahri/build/mid?type=ranked",
                {{"body_file", "build.html"}});
  web.set_route("GET /zh-cn/lol/champions?type=ranked", {{"body_file", "tiers.html"}});
  testing::FakeLcu fake;
  // A raw route sends its text as it is, so a JSON string needs its own quotes here.
  fake.set_raw_route("GET", "/lol-gameflow/v1/gameflow-phase", 200, "\"ChampSelect\"");
  fake.set_raw_route("GET", "/lol-gameflow/v1/session", 200, "{}");
  fake.set_route(
      "GET", "/lol-champ-select/v1/session", 200,
      {{"localPlayerCellId", 0},
       {"myTeam",
        json::array({{{"cellId", 0}, {"championId", 103}, {"assignedPosition", "middle"}}})}});
  // The loadout command gets no champion argument. The session gives 103 and middle, this asset
  // gives the alias Ahri, and the page asked for is ahri/build/mid in lower case.
  fake.set_route("GET", "/lol-game-data/assets/v1/champions/103.json", 200,
                 {{"id", 103}, {"alias", "Ahri"}});
  // A set with the uid the tool uses is already there under another title. Applying the items must
  // replace it, leaving one set with the new title.
  fake.set_raw_route("GET", "/lol-item-sets/v1/item-sets/98123456/sets", 200,
                     R"({"itemSets":[{"uid":"quor-rift-103","title":"old"}],"timestamp":1})");
  fake.set_raw_route("PUT", "/lol-item-sets/v1/item-sets/98123456/sets", 201, "");
  const std::vector<std::string> env = {"VORN_WEB_ALLOW_HTTP=1",
                                        "VORN_STATS_SITE_URL=" + web.base_url(),
                                        "VORN_STATS_IMAGE_URL=https://img.test"};
  auto invoke = [&](std::vector<std::string> words) {
    words.insert(words.begin(),
                 {"--data-dir", data.string(), "--lcu-pid", std::to_string(fake.pid())});
    return testing::run_vorn_invoke(words, env);
  };
  auto build_requests = [&] { return web.count("GET", "/zh-cn/lol/champions/ahri/build/mid"); };

  auto first = invoke({"get_ranked_rift_loadout"});
  ASSERT_EQ(first.exit_code, 0) << first.out;
  const auto reply = json::parse(first.out);
  EXPECT_EQ(reply["canApply"], true);
  EXPECT_EQ(reply["detected"], true);
  EXPECT_EQ(reply["previewPosition"], "MIDDLE");
  // reply is const, and nlohmann's operator[] needs the key to exist in a const object. So error
  // has to be sent as null, not left out.
  EXPECT_EQ(reply["error"], nullptr);
  auto want = json::parse(vorn::testing::ranked_fixture("build-ahri-mid.json"));
  EXPECT_EQ(reply["runeBuilds"], want["runeBuilds"]);
  EXPECT_EQ(reply["itemBuild"], want["itemBuild"]);
  EXPECT_EQ(build_requests(), 1u);

  // A new process with no memory of the first run, so equal rune builds without another request
  // must come from disk.
  auto second = invoke({"get_ranked_rift_loadout"});
  ASSERT_EQ(second.exit_code, 0) << second.out;
  EXPECT_EQ(json::parse(second.out)["runeBuilds"], want["runeBuilds"]);
  EXPECT_EQ(build_requests(), 1u);  // served from the file

  auto tiers = invoke({"get_ranked_rift_tiers"});
  ASSERT_EQ(tiers.exit_code, 0) << tiers.out;
  EXPECT_EQ(json::parse(tiers.out)["champions"].size(), 150u);

  // Drops the requests of the earlier runs, so the loop below sees only what applying the items
  // sent.
  fake.clear_requests();
  auto items = invoke({"apply_ranked_rift_items",
                       R"({"championId":103,"championName":"阿狸","championKey":"ahri"})"});
  ASSERT_EQ(items.exit_code, 0) << items.out;
  EXPECT_EQ(items.out, "{\"applied\":true,\"label\":\"VORN · 阿狸\"}\n");
  // The checks in the loop run only when there is a PUT. The counter makes a run that sent none
  // fail, and one that sent two as well.
  std::size_t puts = 0;
  for (const auto& r : fake.requests()) {
    if (r.method != "PUT") continue;
    ++puts;
    const auto doc = json::parse(r.body);
    ASSERT_EQ(doc["itemSets"].size(), 1u);
    EXPECT_EQ(doc["itemSets"][0]["title"], "VORN · 阿狸");
  }
  EXPECT_EQ(puts, 1u);
  // The arguments name the champion but no items, and no page was fetched for them: the items come
  // from the stored build.
  EXPECT_EQ(build_requests(), 1u);
}

}  // namespace
}  // namespace vorn
