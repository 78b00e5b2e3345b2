#include "lcu/ranked_rift/apply.h"

#include <gtest/gtest.h>

#include "app/command_table.h"
#include "lcu/commands.h"
#include "lcu/loadouts/helpers.h"
#include "lcu/ranked_rift/ranked_fixtures.h"
#include "support/build_paths.h"
#include "support/fake_lcu.h"
#include "support/files.h"
#include "support/test_app.h"

namespace vorn::lcu::ranked_rift {
namespace {

using nlohmann::json;

constexpr const char* kSetsPath = "/lol-item-sets/v1/item-sets/98123456/sets";

RankedItemVariantDto variant(std::vector<std::int64_t> ids) {
  return RankedItemVariantDto{std::move(ids), 0, 0, 0};
}

TEST(RankedApply, BlockItemLists) {
  RankedItemBuildDto build;
  build.starter = {variant({1055, 1055, 0}), variant({2003})};
  build.boots = {variant({3006, 3020}), variant({3006, 0}), variant({3111}), variant({3047})};
  build.core = {variant({6655, -1, 3020}), variant({1})};
  build.fourth = {variant({3071}), variant({3071, 3026})};
  build.fifth = {variant({3026})};
  const auto lists = block_item_lists(build);
  EXPECT_EQ(lists.starter,
            (std::vector<std::int64_t>{1055, 1055}));  // below 1 dropped, repeats kept
  EXPECT_EQ(lists.boots, (std::vector<std::int64_t>{3006, 3020, 3111}));
  EXPECT_EQ(lists.core, (std::vector<std::int64_t>{6655, 3020}));
  EXPECT_EQ(lists.late, (std::vector<std::int64_t>{3071, 3026}));
  RankedItemBuildDto zeros;
  zeros.core = {variant({0, -5})};
  EXPECT_TRUE(block_item_lists(zeros).core.empty());
}

class RankedApplyCommands : public ::testing::Test {
 protected:
  RankedApplyCommands() {
    lcu->set_retry_sleep([](auto) {});
    t.states.manage(lcu);
    t.states.manage(runtime);
    t.clock.set_wall_ms(1'750'000'001'000);  // the fixture build is fresh
    const auto dir = t.app.data_dir() / "ranked-rift";
    std::filesystem::create_directories(dir);
    for (const char* slug : {"mid", "support"})
      testing::write_text(dir / ("build-ahri-" + std::string(slug) + ".json"),
                          vorn::testing::ranked_fixture("build-ahri-mid.json"));
    fake.set_raw_route("GET", "/lol-gameflow/v1/gameflow-phase", 200, "\"ChampSelect\"");
    fake.set_raw_route("GET", "/lol-gameflow/v1/session", 200, "{}");
    in_select(103, "middle");
    fake.set_raw_route("GET", "/lol-perks/v1/pages", 200,
                       R"([{"id":51,"name":"VORN · 峡谷 · 老页"},{"id":9,"name":"Mine"}])");
    fake.set_raw_route("PUT", "/lol-perks/v1/pages/51", 200, "{}");
    fake.set_raw_route("POST", "/lol-perks/v1/pages", 200, R"({"id":77})");
    fake.set_raw_route("PUT", "/lol-perks/v1/currentpage", 204, "");
    fake.set_raw_route(
        "GET", kSetsPath, 200,
        R"({"itemSets":[{"uid":"quor-rift-103","title":"VORN · 旧"}],"timestamp":1})");
    fake.set_raw_route("PUT", kSetsPath, 201, "");
    auto status = state::status_round(t.app, *lcu);
    EXPECT_TRUE(status.connected) << status.error.value_or("");
    round();
  }
  void in_select(std::int64_t champion, std::string lane) {
    fake.set_route(
        "GET", "/lol-champ-select/v1/session", 200,
        {{"localPlayerCellId", 3},
         {"myTeam",
          json::array({{{"cellId", 3}, {"championId", champion}, {"assignedPosition", lane}}})}});
  }
  void round() {
    run_runtime_round(t.app);
    fake.clear_requests();
  }
  host::Reply call(const std::string& cmd, json args) {
    static const auto table = app::build_command_table();
    return testing::invoke_async(t, table, cmd, std::move(args)).get();
  }
  std::vector<testing::RecordedRequest> writes() const {
    std::vector<testing::RecordedRequest> out;
    for (auto& r : fake.requests())
      if (r.method != "GET") out.push_back(r);
    return out;
  }
  json args(std::int64_t champion = 103, std::string name = "阿狸") {
    return {{"championId", champion},
            {"championName", name},
            {"championKey", "ahri"},
            {"recommendationIndex", 0}};
  }

  testing::TrustTestRoot trust;
  testing::TestApp t;
  testing::FakeLcu fake;
  std::shared_ptr<state::LcuState> lcu =
      std::make_shared<state::LcuState>(std::make_shared<testing::ChildProcessList>());
  std::shared_ptr<runtime::LcuRuntime> runtime = std::make_shared<runtime::LcuRuntime>();
};

TEST_F(RankedApplyCommands, RunesReplaceTheRiftPage) {
  json a = args();
  a["recommendationIndex"] = 7;  // past the list: the first build
  auto r = call("apply_ranked_rift_runes", a);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, R"({"applied":true,"label":"VORN · 峡谷 · 阿狸"})");
  auto sent = writes();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method + " " + sent[0].path, "PUT /lol-perks/v1/pages/51");
  const auto page = json::parse(sent[0].body);
  EXPECT_EQ(page["name"], "VORN · 峡谷 · 阿狸");
  EXPECT_EQ(page["primaryStyleId"], 8100);
  EXPECT_EQ(page["selectedPerkIds"],
            json::array({8112, 8139, 8138, 8135, 8226, 8210, 5008, 5008, 5001}));
  EXPECT_EQ(sent[1].path, "/lol-perks/v1/currentpage");

  // The mode command finds and rewrites the same page.
  fake.clear_requests();
  fake.set_raw_route("GET", "/lol-perks/v1/pages", 200,
                     R"([{"id":51,"name":"VORN · 峡谷 · 阿狸"}])");
  fake.set_raw_route("GET", "/lol-perks/v1/recommended-pages/champion/103/position/MIDDLE/map/11",
                     200,
                     R"([{"primaryPerkStyleId":8000,"secondaryPerkStyleId":8100,"perks":[)"
                     R"({"id":1},{"id":2},{"id":3},{"id":4},{"id":5},{"id":6},{"id":7},{"id":8},)"
                     R"({"id":9}]}])");
  auto mode = call("apply_mode_runes", {{"mode", "rift"},
                                        {"championId", 103},
                                        {"championName", "阿狸"},
                                        {"position", "MIDDLE"},
                                        {"recommendationIndex", 0}});
  ASSERT_TRUE(mode) << mode.error();
  {
    ASSERT_FALSE(writes().empty());
    EXPECT_EQ(writes()[0].path, "/lol-perks/v1/pages/51");
    EXPECT_EQ(json::parse(writes()[0].body)["primaryStyleId"], 8000);
  }
}

TEST_F(RankedApplyCommands, ItemsReplaceTheChampionsSet) {
  auto r = call("apply_ranked_rift_items", args(103, std::string(40, 'x')));
  ASSERT_TRUE(r) << r.error();
  const std::string title = "VORN · " + std::string(32, 'x');
  EXPECT_EQ(*r, json({{"applied", true}, {"label", title}}).dump());
  auto sent = writes();
  ASSERT_EQ(sent.size(), 1u);
  const auto doc = json::parse(sent[0].body);
  ASSERT_EQ(doc["itemSets"].size(), 1u);
  const auto& set = doc["itemSets"][0];
  EXPECT_EQ(set["uid"], "quor-rift-103");
  EXPECT_EQ(set["title"], title);
  std::vector<std::string> blocks;
  for (const auto& b : set["blocks"]) blocks.push_back(b["type"]);
  EXPECT_EQ(blocks, (std::vector<std::string>{"出门装", "鞋子选择", "核心路线", "后期可选"}));
  EXPECT_EQ(
      set["blocks"][2]["items"],
      json::parse(R"([{"count":1,"id":"6655"},{"count":1,"id":"3020"},{"count":1,"id":"4645"}])"));
}

TEST_F(RankedApplyCommands, GuardsRefuseBeforeAnyWrite) {
  struct Case {
    const char* name;
    std::int64_t live;
    std::string lane;
    json args;
    std::string cmd;
    std::string want;
  };
  const Case cases[] = {
      {"not in select", 0, "mid", {}, "apply_ranked_rift_runes", "当前不在可应用的选人阶段"},
      {"not in select, id 0",
       0,
       "mid",
       {{"championId", 0}},
       "apply_ranked_rift_items",
       "当前不在可应用的选人阶段"},
      {"previewed champion",
       103,
       "",
       {{"championId", 22}},
       "apply_ranked_rift_items",
       "预览英雄与客户端当前英雄不一致，已停止写入"},
      {"no lane", 103, " ", {}, "apply_ranked_rift_runes", "客户端尚未分配位置，请稍后再试"},
      {"unknown lane",
       103,
       "NONE",
       {},
       "apply_ranked_rift_items",
       "客户端尚未分配位置，请稍后再试"},
      {"blank name",
       103,
       "sup",
       {{"championName", " \t\x01"}},
       "apply_ranked_rift_runes",
       "英雄名称无效"},
      {"blank name, items",
       103,
       "sup",
       {{"championName", "  "}},
       "apply_ranked_rift_items",
       "英雄名称无效"},
  };
  for (const auto& c : cases) {
    in_select(c.live, c.lane);
    round();
    json a = args();
    if (c.args.is_object()) a.update(c.args);
    EXPECT_EQ(call(c.cmd, a), host::reply_error(c.want)) << c.name;
    EXPECT_TRUE(writes().empty()) << c.name;
  }
}

TEST_F(RankedApplyCommands, IncompleteBuildsWriteNothing) {
  auto record = json::parse(vorn::testing::ranked_fixture("build-ahri-mid.json"));
  record["runeBuilds"][0]["selectedPerkIds"][3] = 0;
  record["itemBuild"]["core"][0]["itemIds"] = json::array({0});
  testing::write_text(t.app.data_dir() / "ranked-rift/build-ahri-mid.json", record.dump());
  EXPECT_EQ(call("apply_ranked_rift_runes", args()),
            host::reply_error("推荐符文数据不完整，已停止写入"));
  EXPECT_EQ(call("apply_ranked_rift_items", args()),
            host::reply_error("推荐装备数据不完整，已停止写入"));
  record["runeBuilds"] = json::array();
  testing::write_text(t.app.data_dir() / "ranked-rift/build-ahri-mid.json", record.dump());
  EXPECT_EQ(call("apply_ranked_rift_runes", args()),
            host::reply_error("当前英雄没有可应用的符文数据"));
  EXPECT_TRUE(writes().empty());
}

}  // namespace
}  // namespace vorn::lcu::ranked_rift
