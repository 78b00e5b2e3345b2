// League-client answers nested far too deep, on each road an answer takes:
// every one is a read failure of its own request ("[invalid_response] ..."),
// and nothing that deep reaches the runtime's snapshot, a command or a reply.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>

#include "app/command_table.h"
#include "lcu/config.h"
#include "lcu/game/live_fixture.h"
#include "lcu/tools/practice_lobby.h"
#include "modes/aram/shared/bench_swap.h"
#include "support/deep_json.h"

namespace vorn::lcu {
namespace {

using game::testing::LiveFixture;
using nlohmann::json;
using vorn::testing::kDeep;
using vorn::testing::nested_arrays;

// The text has no line break, so the column counts opening brackets: 127 levels are read, and the
// 128th is where parsing stops.
constexpr const char* kTooDeep = "[invalid_response] recursion limit exceeded at line 1 column 128";

struct DeepAnswers : LiveFixture {
  // Member initializers run before this body, so both states already exist when they are handed
  // over. A state has to be registered before a command that uses it is called.
  DeepAnswers() {
    t.states.manage(swap);
    t.states.manage(config);
  }
  void SetUp() override { connect(); }

  host::Reply call(const std::string& cmd) {
    // Built once and shared by later calls; get() then blocks until the command has replied.
    static const auto table = app::build_command_table();
    return vorn::testing::invoke_async(t, table, cmd).get();
  }

  std::shared_ptr<modes::aram::shared::bench_swap::MayhemSwapState> swap =
      modes::aram::shared::bench_swap::MayhemSwapState::create();
  // The path lies in the test's own directory, so no real settings are read.
  std::shared_ptr<config::ConfigState> config = config::ConfigState::load(t.dir.path() / "data");
};

TEST_F(DeepAnswers, EveryRequestFailsWithItsOwnText) {
  const std::string deep = nested_arrays(kDeep);
  fake.set_routes({
      {"GET /deep", {{"status", 200}, {"raw", deep}}},
      {"POST /deep", {{"status", 200}, {"raw", deep}}},
      {"GET /deepest-read", {{"status", 200}, {"raw", nested_arrays(127)}}},
      {"GET /lol-gameflow/v1/gameflow-phase", {{"status", 200}, {"json", "None"}}},
      {"POST /lol-lobby/v2/lobby", {{"status", 200}, {"raw", deep}}},
  });
  auto league = lcu->client();
  ASSERT_TRUE(league) << league.error().text();
  // The factory's error type is plain text, so the client's structured error is converted with
  // text() before it is passed on.
  const tools::ClientFactory connect_league = [&]() -> Result<client::LcuClient> {
    auto c = lcu->client();
    if (!c) return std::unexpected(c.error().text());
    return std::move(*c);
  };
  const auto settings = [] { return tools::LobbySettings{"VORN", "pw-Deep-1"}; };

  struct Case {
    const char* name;
    std::function<std::string()> error;
    std::string want;
  };
  // The direct requests give the bare parse error. The practice lobby puts its own tag in front
  // and keeps the original text behind it.
  const Case cases[] = {
      {"GET", [&] { return league->get_json("/deep").error().text(); }, kTooDeep},
      {"POST", [&] { return league->post_json("/deep", json::object()).error().text(); }, kTooDeep},
      {"practice lobby",
       [&] { return tools::create_practice_lobby(connect_league, settings).error(); },
       std::string("[practice_create] ") + kTooDeep},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error(), c.want) << c.name;

  // The counterpart at the limit: 127 levels must be read, and the dump must give back the same
  // text, so nothing was cut off.
  auto deepest = league->get_json("/deepest-read");
  ASSERT_TRUE(deepest) << deepest.error().text();
  EXPECT_EQ(deepest->dump(), nested_arrays(127));
}

TEST_F(DeepAnswers, AChampionSelectSessionThatDeepNeverReachesTheRuntime) {
  fake.set_routes({
      {"GET /lol-gameflow/v1/gameflow-phase", {{"status", 200}, {"json", "ChampSelect"}}},
      {"GET /lol-gameflow/v1/session",
       {{"status", 200}, {"json", {{"gameData", {{"queue", {{"id", 450}}}}}}}}},
      {"GET /lol-champ-select/v1/session", {{"status", 200}, {"raw", nested_arrays(kDeep)}}},
  });
  runtime::RuntimeLoop loop([](auto) {});
  loop.round(t.app);
  auto snap = rt->snapshot();
  ASSERT_TRUE(snap);
  // Phase and queue id come from other answers of the same round. They must survive although the
  // session could not be read.
  EXPECT_EQ(snap->phase, "ChampSelect");
  EXPECT_EQ(snap->queue_id, 450);
  EXPECT_FALSE(snap->champ_select);

  // The live board asks the client for the session the runtime lacks.
  auto board = call("get_game_snapshot");
  ASSERT_FALSE(board);
  EXPECT_EQ(board.error(), kTooDeep);
  // One request came from the round and one from the board command. The count is taken before the
  // bench command runs, so it says nothing about that one.
  EXPECT_EQ(count("/lol-champ-select/v1/session"), 2u);

  auto bench = call("get_mayhem_bench");
  ASSERT_TRUE(bench) << bench.error();
  // With no session in the snapshot the bench still replies, using empty values but the real phase
  // and queue. The comparison stops at timeLeftMs and leaves the rest of the reply open.
  EXPECT_TRUE(bench->starts_with(
      R"({"phase":"ChampSelect","queueId":450,"active":true,"benchEnabled":false,)"
      R"("championIds":[],"localChampionId":0,"timerPhase":"","timeLeftMs":0,)"))
      << *bench;
}

}  // namespace
}  // namespace vorn::lcu
