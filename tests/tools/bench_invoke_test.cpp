// The bench commands through the built vorn-invoke against the fake League
// client: its status and runtime rounds read the fake's ARAM champion select.
#include <gtest/gtest.h>

#include "support/fake_lcu.h"
#include "support/files.h"
#include "support/invoke.h"
#include "support/test_app.h"

namespace vorn {
namespace {

using nlohmann::json;

using testing::InvokeOutcome;

TEST(BenchInvoke, BenchAndSwapTargetAgainstTheFakeClient) {
  testing::TrustTestRoot trust;
  testing::TempDir dir;
  const auto data = dir.path() / "data";
  testing::FakeLcu fake;
  fake.set_routes(
      {{"GET /lol-gameflow/v1/gameflow-phase", {{"status", 200}, {"json", "ChampSelect"}}},
       {"GET /lol-gameflow/v1/session",
        {{"status", 200},
         {"json",
          {{"gameData", {{"gameId", 77}, {"queue", {{"id", 450}}}}}, {"map", {{"id", 12}}}}}}},
       {"GET /lol-champ-select/v1/session",
        {{"status", 200}, {"json", json::parse(R"({"gameId":77,"localPlayerCellId":1,
           "myTeam":[{"cellId":1,"championId":22}],"benchEnabled":true,
           "benchChampions":[{"championId":86},{"championId":22}],
           "timer":{"phase":"BAN_PICK","adjustedTimeLeftInPhase":30000}})")}}}});
  auto run = [&](std::string cmd, std::string args = "{}") {
    return testing::run_vorn_invoke(
        {"--data-dir", data.string(), "--lcu-pid", std::to_string(fake.pid()), cmd, args});
  };

  auto bench = run("get_mayhem_bench");
  ASSERT_EQ(bench.exit_code, 0) << bench.out;
  auto view = json::parse(bench.out);
  EXPECT_EQ(view["phase"], "ChampSelect");
  EXPECT_EQ(view["queueId"], 450);
  EXPECT_EQ(view["active"], true);
  EXPECT_EQ(view["championIds"], json::array({86, 22}));
  EXPECT_EQ(view["localChampionId"], 22);
  EXPECT_EQ(view["swapStatus"], "waiting_for_queue");

  struct Case {
    const char* name;
    std::string args;
    InvokeOutcome want;
  };
  const Case cases[] = {
      {"held", R"({"championId":22})", {1, "当前持有的英雄不能设为交换目标\n"}},
      {"not on the bench", R"({"championId":5})", {1, "该英雄已不在候选席中\n"}},
      {"out of range", R"({"championId":-1})", {1, "invalid champion target\n"}},
      {"missing",
       R"({})",
       {1,
        "invalid args `championId` for command `set_mayhem_swap_target`: command "
        "set_mayhem_swap_target missing required key championId\n"}},
      {"reserved", R"({"championId":86})", {0, "null\n"}},
  };
  for (const auto& c : cases) {
    auto r = run("set_mayhem_swap_target", c.args);
    EXPECT_EQ(r.exit_code, c.want.exit_code) << c.name;
    EXPECT_EQ(r.out, c.want.out) << c.name;
  }
  // The reservation switched the setting on in config.json.
  auto stored = json::parse(testing::read_text(data / "config.json"));
  EXPECT_EQ(stored["autoMayhemBenchSwap"], true);

  fake.set_routes({{"GET /lol-champ-select/v1/session", {{"status", 404}}}});
  auto no_session = run("set_mayhem_swap_target", R"({"championId":86})");
  EXPECT_EQ(no_session.out, "champion select session is unavailable\n");
  fake.set_routes({{"GET /lol-gameflow/v1/gameflow-phase", {{"status", 200}, {"json", "Lobby"}}}});
  auto lobby = run("set_mayhem_swap_target", R"({"championId":86})");
  EXPECT_EQ(lobby.out, "ARAM champion select is not active\n");
  // Clearing works in any phase and switches the setting off.
  auto cleared = run("set_mayhem_swap_target", R"({"championId":0})");
  EXPECT_EQ(cleared.out, "null\n");
  stored = json::parse(testing::read_text(data / "config.json"));
  EXPECT_EQ(stored["autoMayhemBenchSwap"], false);
  // The commands sent nothing but the rounds' reads.
  for (const auto& r : fake.requests()) EXPECT_EQ(r.method, "GET") << r.path;
}

}  // namespace
}  // namespace vorn
