// The connection as the program runs it: discovery through /proc finding the
// fake League client process, the status and runtime loops, the commands.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/command_table.h"
#include "lcu/commands.h"
#include "lcu/runtime.h"
#include "lcu/state.h"
#include "support/fake_lcu.h"
#include "support/test_app.h"

namespace vorn::lcu {
namespace {

using testing::FakeLcu;
using testing::FakeLcuOptions;

host::Reply call(testing::TestApp& t, const std::string& cmd) {
  static const auto table = app::build_command_table();
  std::promise<host::Reply> promise;
  auto future = promise.get_future();
  host::invoke_handler(t.app, table,
                       host::Call{cmd, nlohmann::json::object(), "main",
                                  [&](host::Reply r) { promise.set_value(std::move(r)); }});
  return future.get();
}

// Waits (a bounded number of short polls) until `pred` holds.
template <class F>
bool eventually(F pred) {
  for (int i = 0; i < 500; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pred();
}

class LcuIntegration : public ::testing::Test {
 protected:
  LcuIntegration() {
    state->set_retry_sleep([](auto) {});
    t.states.manage(state);
    t.states.manage(runtime);
  }
  testing::TrustTestRoot trust;
  testing::LogCapture log;
  testing::TestApp t;
  std::shared_ptr<state::LcuState> state =
      std::make_shared<state::LcuState>(std::make_shared<testing::ChildProcessList>());
  std::shared_ptr<runtime::LcuRuntime> runtime = std::make_shared<runtime::LcuRuntime>();
};

TEST_F(LcuIntegration, StatusLoopFindsTheProcessAndSeesItDie) {
  FakeLcu fake;
  state::spawn_status_loop(t.app);
  // The pass sets the status, then emits it: wait for the event, not the state.
  ASSERT_TRUE(eventually([&] {
    auto sent = t.shell.events_named("lcu://status");
    return !sent.empty() && sent.back().payload.value("connected", false);
  }));
  auto s = state->status();
  EXPECT_EQ(s.pid, static_cast<std::uint32_t>(fake.pid()));
  EXPECT_EQ(s.port, fake.port());
  EXPECT_EQ(s.summoner_name, "Fake Player#EUW");
  auto events = t.shell.events_named("lcu://status");
  EXPECT_EQ(events.back().payload.at("summonerName"), "Fake Player#EUW");
  t.runtime.stop();

  fake.kill();
  auto after = state::status_round(t.app, *state);
  EXPECT_FALSE(after.connected);
  EXPECT_FALSE(after.pid);
  EXPECT_FALSE(state->connection());
  for (const auto& line : log.lines())
    EXPECT_EQ(line.find(fake.token()), std::string::npos) << line;
}

TEST_F(LcuIntegration, SpaceFormFlagsAndTwoProcesses) {
  FakeLcu a(FakeLcuOptions{.token = "tok-a",
                           .platform = std::nullopt,
                           .region = "NA",
                           .cert = nullptr,
                           .space_form = true});
  FakeLcu b(FakeLcuOptions{
      .token = "tok-b", .platform = "KR", .region = "EUW", .cert = nullptr, .space_form = false});
  auto list = nlohmann::json::parse(call(t, "list_lcu_clients").value());
  ASSERT_EQ(list.size(), 2u);
  auto lower = std::min(a.pid(), b.pid());
  EXPECT_EQ(list[0]["pid"], lower);
  EXPECT_EQ(list.dump().find("tok-"), std::string::npos);
  auto first = state::status_round(t.app, *state);
  EXPECT_EQ(first.pid, static_cast<std::uint32_t>(lower));
  const FakeLcu& other = lower == a.pid() ? b : a;
  ASSERT_TRUE(state->select(static_cast<std::uint32_t>(other.pid())));
  auto second = state::status_round(t.app, *state);
  EXPECT_TRUE(second.connected);
  EXPECT_EQ(second.pid, static_cast<std::uint32_t>(other.pid()));
  EXPECT_EQ(second.platform, &other == &a ? std::optional<std::string>("NA") : "KR");
}

TEST_F(LcuIntegration, CertificateOfAnotherRootIsReportedInTheStatus) {
  FakeLcu fake(FakeLcuOptions{.token = "tok-x",
                              .platform = "EUW1",
                              .region = std::nullopt,
                              .cert = &testing::test_pki().other_leaf,
                              .space_form = false});
  auto s = state::status_round(t.app, *state);
  EXPECT_FALSE(s.connected);
  EXPECT_EQ(s.pid, static_cast<std::uint32_t>(fake.pid()));
  ASSERT_TRUE(s.error);
  EXPECT_TRUE(s.error->starts_with("[transport] LCU request failed: ")) << *s.error;
  EXPECT_EQ(fake.count("GET", "/lol-summoner/v1/current-summoner"), 0u) << "nothing was sent";
}

// Without a client the loops block instead of waking on their periods: a round that
// connects ends the wait for a connection, and the runtime round that stores a snapshot
// ends the wait for one. A stop ends either wait.
TEST_F(LcuIntegration, LoopsWithoutAClientWaitUntilOneConnects) {
  using namespace std::chrono_literals;
  runtime::RuntimeLoop loop([](auto) {});
  loop.round(t.app);
  EXPECT_TRUE(loop.idle());
  EXPECT_FALSE(runtime->snapshot());

  std::stop_source stop;
  auto connected =
      std::async(std::launch::async, [&] { return state->wait_connected(stop.get_token()); });
  auto stored =
      std::async(std::launch::async, [&] { return runtime->wait_for_snapshot(stop.get_token()); });
  (void)state::status_round(t.app, *state);  // no client yet
  runtime->write([](runtime::RuntimeData& d) { d.snapshot.reset(); });
  EXPECT_EQ(connected.wait_for(50ms), std::future_status::timeout);
  EXPECT_EQ(stored.wait_for(0ms), std::future_status::timeout);

  FakeLcu fake;
  ASSERT_TRUE(state::status_round(t.app, *state).connected);
  ASSERT_EQ(connected.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(connected.get());
  EXPECT_EQ(stored.wait_for(50ms), std::future_status::timeout);
  loop.round(t.app);
  EXPECT_FALSE(loop.idle());
  ASSERT_EQ(stored.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(stored.get());

  state::LcuState unconnected(std::make_shared<platform::FakeProcessList>());
  runtime::LcuRuntime empty;
  auto stopped =
      std::async(std::launch::async, [&] { return unconnected.wait_connected(stop.get_token()); });
  auto stopped_runtime =
      std::async(std::launch::async, [&] { return empty.wait_for_snapshot(stop.get_token()); });
  stop.request_stop();
  ASSERT_EQ(stopped.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(stopped.get());
  ASSERT_EQ(stopped_runtime.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(stopped_runtime.get());
}

TEST_F(LcuIntegration, ChampSelectAramResolvesTheMode) {
  FakeLcu fake;
  ASSERT_TRUE(state::status_round(t.app, *state).connected);
  runtime::RuntimeLoop loop([](auto) {});

  // Outside a game: a snapshot without context, no event.
  loop.round(t.app);
  auto idle = runtime->snapshot();
  ASSERT_TRUE(idle);
  EXPECT_EQ(idle->phase, "None");
  EXPECT_FALSE(idle->context);
  EXPECT_EQ(loop.interval_ms(), 800u);
  EXPECT_EQ(call(t, "get_game_session_context").value(), "null");

  nlohmann::json champ_select = {
      {"myTeam", {{{"cellId", 0}, {"championId", 0}, {"summonerId", 98123456}}}},
      {"actions", nlohmann::json::array()},
      {"bans",
       {{"myTeamBans", nlohmann::json::array()}, {"theirTeamBans", nlohmann::json::array()}}},
      {"benchEnabled", true},
      {"benchChampions", {{{"championId", 22}}}},
      {"timer", {{"phase", "BAN_PICK"}, {"adjustedTimeLeftInPhase", 59000}}},
      {"localPlayerCellId", 0}};
  fake.set_route("GET", "/lol-gameflow/v1/gameflow-phase", 200, "ChampSelect");
  fake.set_route("GET", "/lol-gameflow/v1/session", 200,
                 {{"phase", "ChampSelect"},
                  {"gameData",
                   {{"gameId", 6402911},
                    {"queue", {{"id", 450}, {"gameMode", "ARAM"}, {"type", "ARAM_UNRANKED_5x5"}}}}},
                  {"map", {{"id", 12}}}});
  fake.set_route("GET", "/lol-champ-select/v1/session", 200, champ_select);
  loop.round(t.app);
  auto snap = runtime->snapshot();
  ASSERT_TRUE(snap && snap->context);
  EXPECT_EQ(snap->phase, "ChampSelect");
  EXPECT_EQ(snap->queue_id, 450);
  ASSERT_TRUE(snap->champ_select);
  EXPECT_EQ(*snap->champ_select, nlohmann::json(champ_select));
  EXPECT_EQ(loop.interval_ms(), 120u);
  auto events = t.shell.events_named("game-session://mode-resolved");
  ASSERT_EQ(events.size(), 1u);
  const auto& payload = events[0].payload;
  EXPECT_EQ(payload["mode"], "aram");
  EXPECT_EQ(payload["variant"], "standard");
  EXPECT_EQ(payload["queueId"], 450);
  EXPECT_EQ(payload["mapId"], 12);
  EXPECT_EQ(
      payload["capabilities"],
      nlohmann::ordered_json::parse(
          R"(["match_history","match_detail","live_roster","party_detection","bench_swap","aram_balance"])"));
  EXPECT_EQ(call(t, "get_game_session_context").value(), payload.dump());

  // Only the timer moved: same revision, no request for the session, no event.
  auto revision = snap->revision;
  champ_select["timer"]["adjustedTimeLeftInPhase"] = 30000;
  fake.set_route("GET", "/lol-champ-select/v1/session", 200, champ_select);
  loop.round(t.app);
  EXPECT_EQ(runtime->snapshot()->revision, revision);
  EXPECT_EQ(fake.count("GET", "/lol-gameflow/v1/session"), 1u);
  // A ban: the revision moves.
  champ_select["bans"]["myTeamBans"].push_back(157);
  fake.set_route("GET", "/lol-champ-select/v1/session", 200, champ_select);
  loop.round(t.app);
  EXPECT_EQ(runtime->snapshot()->revision, revision + 1);
  EXPECT_EQ(t.shell.events_named("game-session://mode-resolved").size(), 1u);
  ASSERT_NE(loop.client(), nullptr);
  EXPECT_EQ(loop.client()->stats().new_connections, 1u) << "rounds reuse one connection";
}

TEST_F(LcuIntegration, BadAnswersKeepTheLoopGoing) {
  FakeLcu fake;
  ASSERT_TRUE(state::status_round(t.app, *state).connected);
  runtime::RuntimeLoop loop([](auto) {});
  fake.set_route("GET", "/lol-gameflow/v1/gameflow-phase", 200, "InProgress");
  fake.set_raw_route("GET", "/lol-gameflow/v1/session", 200, "{not json");
  loop.round(t.app);
  auto snap = runtime->snapshot();
  ASSERT_TRUE(snap && snap->context);
  EXPECT_FALSE(snap->queue_id);
  EXPECT_EQ(snap->context->mode, game_mode::ModeKind::Unknown);
  EXPECT_TRUE(log.contains("DEBUG LCU: game metadata refresh failed: [invalid_response] "));
  // The queue id is still absent, so the next round asks again.
  fake.set_route("GET", "/lol-gameflow/v1/session", 200,
                 {{"gameData", {{"queue", {{"id", "2400"}}}}}});
  loop.round(t.app);
  EXPECT_EQ(runtime->snapshot()->context->variant, game_mode::ModeVariant::Mayhem);
  EXPECT_EQ(fake.count("GET", "/lol-gameflow/v1/session"), 2u);

  // A phase that is not a text is "None"; a failing phase request leaves the snapshot.
  fake.set_route("GET", "/lol-gameflow/v1/gameflow-phase", 200, 42);
  loop.round(t.app);
  EXPECT_EQ(runtime->snapshot()->phase, "None");
  EXPECT_FALSE(runtime->snapshot()->context);
  auto before = runtime->snapshot()->updated_at;
  t.clock.advance(std::chrono::seconds(1));
  fake.set_raw_route("GET", "/lol-gameflow/v1/gameflow-phase", 500, "");
  loop.round(t.app);
  EXPECT_EQ(runtime->snapshot()->updated_at, before);
  EXPECT_TRUE(log.contains("DEBUG LCU: phase refresh failed: [http_status] LCU HTTP 500"));

  // Connection gone: the snapshot goes.
  fake.kill();
  state::status_round(t.app, *state);
  loop.round(t.app);
  EXPECT_FALSE(runtime->snapshot());
  for (const auto& line : log.lines())
    EXPECT_EQ(line.find(fake.token()), std::string::npos) << line;
}

}  // namespace
}  // namespace vorn::lcu
