// The game-snapshot loop, cycle by cycle on an injected clock against the fake
// League client: the empty snapshot once without a runtime view, one
// "lcu://game" per phase change, rebuilds by revision and age, and failures
// that are logged and retried without ending the loop.
#include "lcu/game/live_fixture.h"
#include "lcu/state/game_snapshot_loop.h"

namespace vorn::lcu::game::testing {
namespace {

using namespace std::chrono_literals;

struct SnapshotLoop : LiveFixture {
  void SetUp() override { connect(); }

  void set_view(const std::string& phase, std::uint64_t revision,
                std::optional<json> champ_select = json{{"myTeam", json::array()}}) {
    rt->write([&](runtime::RuntimeData& d) {
      runtime::RuntimeSnapshot s;
      s.session_key = session_key();
      s.phase = phase;
      s.revision = revision;
      if (phase == "ChampSelect" && champ_select)
        s.champ_select = std::make_shared<const json>(*champ_select);
      s.updated_at = t.clock.steady_now();
      d.snapshot = s;
    });
  }
  void clear_view() {
    rt->write([](runtime::RuntimeData& d) { d.snapshot.reset(); });
  }
  // Runs one cycle after `pause` and gives the number of events it sent.
  std::size_t cycle(std::chrono::milliseconds pause = 800ms) {
    t.clock.advance(pause);
    const auto before = t.shell.events_named("lcu://game").size();
    loop.cycle(t.app);
    return t.shell.events_named("lcu://game").size() - before;
  }
  nlohmann::ordered_json last_payload() const {
    return t.shell.events_named("lcu://game").back().payload;
  }

  state::GameSnapshotLoop loop{t.clock.steady_now()};
};

TEST_F(SnapshotLoop, WithoutARuntimeViewTheEmptySnapshotGoesOutOnce) {
  EXPECT_EQ(cycle(), 1u);
  EXPECT_TRUE(loop.idle());  // sent: the loop may sleep until the runtime stores a view
  EXPECT_EQ(last_payload().dump(),
            R"({"phase":"None","queueId":null,"isAram":false,"skipped":false,)"
            R"("ally":[],"enemy":[],"error":null})");
  EXPECT_EQ(cycle(), 0u);
  EXPECT_EQ(cycle(), 0u);
  // A later view of phase "None" is no change: the page keeps the empty snapshot.
  set_view("None", 1);
  EXPECT_EQ(cycle(), 0u);
  set_view("Lobby", 2);
  EXPECT_EQ(cycle(), 1u);
  EXPECT_EQ(last_payload()["phase"], "Lobby");
  EXPECT_FALSE(loop.idle());
}

TEST_F(SnapshotLoop, ChampSelectRebuildsOnANewRevisionOrAfterFiveSeconds) {
  set_view("ChampSelect", 1);
  EXPECT_EQ(cycle(), 1u);  // the first cycle builds whatever the phase
  EXPECT_EQ(last_payload()["phase"], "ChampSelect");
  EXPECT_EQ(cycle(), 0u);
  set_view("ChampSelect", 3);  // two revisions within one cycle: one build
  EXPECT_EQ(cycle(), 1u);
  EXPECT_EQ(cycle(4000ms), 0u);
  EXPECT_EQ(cycle(1000ms), 1u);  // 5 s since the last build
  EXPECT_EQ(cycle(), 0u);
  // The view disappears: the empty snapshot once more.
  clear_view();
  EXPECT_EQ(cycle(), 1u);
  EXPECT_EQ(last_payload()["phase"], "None");
  EXPECT_EQ(cycle(), 0u);
}

TEST_F(SnapshotLoop, OtherPhasesBuildOncePerChangeAndGamesEveryFifteenSeconds) {
  fake.set_route("GET", "/lol-gameflow/v1/session", 200,
                 json{{"gameData", {{"queue", {{"id", 1700}}}}}});
  set_view("Lobby", 1);
  EXPECT_EQ(cycle(), 1u);
  EXPECT_EQ(cycle(30000ms), 0u);
  set_view("InProgress", 2);
  EXPECT_EQ(cycle(), 1u);
  EXPECT_EQ(last_payload()["skipped"], true);
  EXPECT_EQ(cycle(14000ms), 0u);
  EXPECT_EQ(cycle(1000ms), 1u);
  // The runtime's phase is what the next cycle compares, whatever the build read.
  EXPECT_EQ(loop.last_phase(), "InProgress");
  // A view whose phase was "None" when built disappears: nothing to send.
  set_view("None", 3);
  EXPECT_EQ(cycle(), 1u);
  clear_view();
  EXPECT_EQ(cycle(), 0u);
}

TEST_F(SnapshotLoop, AFailingBuildIsLoggedAndRetriedEachCycle) {
  vorn::testing::LogCapture logs;
  fake.set_route("GET", "/lol-champ-select/v1/session", 500, json::object());
  set_view("ChampSelect", 1, std::nullopt);
  EXPECT_EQ(cycle(), 0u);
  EXPECT_EQ(cycle(), 0u);
  EXPECT_EQ(count("/lol-champ-select/v1/session"), 2u);
  EXPECT_TRUE(logs.contains("game snapshot refresh failed: [http_status] LCU HTTP 500"));
  EXPECT_EQ(loop.last_phase(), "");
  // Answers the builder cannot use are no failure of the loop either.
  fake.set_raw_route("GET", "/lol-champ-select/v1/session", 200, "{not json");
  EXPECT_EQ(cycle(), 0u);
  fake.set_route("GET", "/lol-champ-select/v1/session", 200, json::array());
  EXPECT_EQ(cycle(), 1u);
  EXPECT_EQ(last_payload()["ally"], nlohmann::ordered_json::array());
}

TEST_F(SnapshotLoop, MissingStatesEndNothing) {
  vorn::testing::TestApp bare;
  state::GameSnapshotLoop alone{bare.clock.steady_now()};
  alone.cycle(bare.app);
  EXPECT_TRUE(bare.shell.events_named("lcu://game").empty());
}

}  // namespace
}  // namespace vorn::lcu::game::testing
