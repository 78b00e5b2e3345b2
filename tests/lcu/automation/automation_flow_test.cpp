// The automation as the program runs it: the runtime loop and the automation
// loop on their own threads, on the real clock, against the fake League
// client playing a champion select from the ready check to a locked pick.
#include <gtest/gtest.h>

#include <thread>

#include "lcu/automation.h"
#include "lcu/automation/fixture.h"
#include "modes/aram/shared/bench_swap.h"

namespace vorn::lcu::automation {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using Strings = std::vector<std::string>;

class AutomationFlow : public testing::LeagueFixture {
 protected:
  // Waits (short polls, bounded) until the fake recorded `n` writes.
  bool writes_reach(std::size_t n, milliseconds limit = milliseconds(15000)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (writes().size() >= n) return true;
      std::this_thread::sleep_for(milliseconds(20));
    }
    return writes().size() >= n;
  }
  std::optional<testing::RecordedRequest> last_write() const {
    std::optional<testing::RecordedRequest> out;
    for (const auto& r : fake.requests())
      if (r.method != "GET") out = r;
    return out;
  }

  host::App real{t.shell, t.states, t.runtime, util::SystemClock::instance(), t.app.paths()};
};

json session(bool pick_turn) {
  json s = json::parse(R"({"gameId": 6001, "localPlayerCellId": 3,
    "myTeam": [{"cellId": 3, "championId": 0, "championPickIntent": 0, "assignedPosition": ""}],
    "actions": [[{"id": 11, "actorCellId": 3, "type": "ban", "isInProgress": true, "completed": false, "championId": 0}],
                [{"id": 21, "actorCellId": 3, "type": "pick", "isInProgress": false, "completed": false, "championId": 0}]],
    "bans": {"myTeamBans": [], "theirTeamBans": [157]},
    "timer": {"phase": "BAN_PICK", "adjustedTimeLeftInPhase": 27000}})");
  if (pick_turn) {
    s["actions"][0][0]["completed"] = true;
    s["actions"][0][0]["isInProgress"] = false;
    s["actions"][0][0]["championId"] = 30;
    s["actions"][1][0]["isInProgress"] = true;
    s["actions"][1][0]["championId"] = 64;
    s["myTeam"][0]["championPickIntent"] = 64;
    s["bans"]["myTeamBans"] = json::array({30});
    s["timer"]["adjustedTimeLeftInPhase"] = 3000;
  }
  return s;
}

TEST_F(AutomationFlow, ReadyCheckToALockedPick) {
  config::AuxConfig s;
  s.auto_accept = true;
  s.auto_accept_delay = 2;
  s.auto_ban = true;
  s.auto_ban_delay = 1;
  s.auto_ban_default = {157, 30};  // 157 is banned by the other team
  s.auto_pick = true;
  s.auto_pick_default = {64};
  s.auto_complete = true;
  set_settings(s);
  t.states.manage(modes::aram::shared::bench_swap::MayhemSwapState::create());
  json ok = {{"status", 204}};
  fake.set_routes(
      {{"GET /lol-gameflow/v1/gameflow-phase", {{"status", 200}, {"json", "ReadyCheck"}}},
       {"GET /lol-gameflow/v1/session",
        {{"status", 200}, {"json", {{"gameData", {{"gameId", 6001}, {"queue", {{"id", 420}}}}}}}}},
       {"GET /lol-matchmaking/v1/ready-check",
        {{"status", 200}, {"json", {{"playerResponse", "None"}, {"state", "InProgress"}}}}},
       {"POST /lol-matchmaking/v1/ready-check/accept", ok},
       {"PATCH /lol-champ-select/v1/session/actions/11", ok},
       {"PATCH /lol-champ-select/v1/session/actions/21", ok}});
  runtime::spawn_runtime_loop(real);
  spawn_tasks(real);

  ASSERT_TRUE(writes_reach(2)) << ::testing::PrintToString(writes());
  fake.set_routes(
      {{"GET /lol-gameflow/v1/gameflow-phase", {{"status", 200}, {"json", "ChampSelect"}}},
       {"GET /lol-champ-select/v1/session", {{"status", 200}, {"json", session(false)}}}});
  ASSERT_TRUE(writes_reach(4)) << ::testing::PrintToString(writes());  // ban, hover

  // The pick turn with 3000 ms left, the timer counting down in the fake's
  // answers as the client's does (30 ms steps).
  const auto turn_on = std::chrono::steady_clock::now();
  for (auto left = milliseconds(3000); writes().size() < 5 && left > milliseconds(-1000);) {
    json turn = session(true);
    turn["timer"]["adjustedTimeLeftInPhase"] = std::max<std::int64_t>(left.count(), 0);
    fake.set_routes({{"GET /lol-champ-select/v1/session", {{"status", 200}, {"json", turn}}}});
    std::this_thread::sleep_for(milliseconds(30));
    left = milliseconds(3000) -
           std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - turn_on);
  }
  ASSERT_TRUE(writes_reach(5)) << ::testing::PrintToString(writes());
  // The lock-in waits for the timer (due 2000 ms after the turn came, 1 s
  // before its end) rather than going with the first pass that saw the turn,
  // and reaches the client before the timer runs out at 3000 ms. A busy
  // machine only makes it later: the 1 s before the end leaves room for a
  // loaded run under a sanitizer (seen up to 300 ms late).
  auto locked = last_write();
  ASSERT_TRUE(locked);
  auto after = std::chrono::duration_cast<milliseconds>(locked->arrived - turn_on);
  EXPECT_GE(after.count(), 1900);
  EXPECT_LT(after.count(), 3000);

  std::this_thread::sleep_for(milliseconds(1200));  // nothing more follows
  t.runtime.stop();
  EXPECT_EQ(
      writes(),
      (Strings{
          "GET /lol-matchmaking/v1/ready-check", "POST /lol-matchmaking/v1/ready-check/accept",
          R"(PATCH /lol-champ-select/v1/session/actions/11 {"championId":30,"completed":true,"type":"ban"})",
          R"(PATCH /lol-champ-select/v1/session/actions/21 {"championId":64,"type":"pick"})",
          R"(PATCH /lol-champ-select/v1/session/actions/21 {"championId":64,"completed":true,"type":"pick"})"}));
}

}  // namespace
}  // namespace vorn::lcu::automation
