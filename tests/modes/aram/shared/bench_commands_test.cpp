// get_mayhem_bench and set_mayhem_swap_target through the program's command
// table and dispatcher. Neither sends a request, so no League client runs here.
#include <gtest/gtest.h>

#include <cerrno>
#include <future>

#include "app/command_table.h"
#include "lcu/config.h"
#include "lcu/runtime.h"
#include "modes/aram/shared/bench_swap.h"
#include "support/files.h"
#include "support/test_app.h"
#include "util/result.h"

namespace vorn::modes::aram::shared::bench_swap {
namespace {

using nlohmann::json;

// The player in cell 1 holds champion 22, which is also on the bench, so one session serves both
// the held and the benched case. The bench mixes objects with the bare number 22, and both forms
// must be read. The gameId 77 ends up in the swap record's key.
json bench_session() {
  return json::parse(R"({"gameId": 77, "localPlayerCellId": 1,
    "myTeam": [{"cellId": 1, "championId": 22}],
    "benchEnabled": false, "benchChampions": [{"championId": 86}, 22, {"championId": 99}],
    "timer": {"phase": "BAN_PICK", "adjustedTimeLeftInPhase": 4200}})");
}

// Tests write the snapshot straight into the runtime, run a command through the dispatcher, then
// look at the reply, the swap record and the settings. The fixture keeps its own pointers to the
// three managed states, so it sees what the handlers change.
class BenchCommands : public ::testing::Test {
 protected:
  BenchCommands() {
    t.states.manage(runtime);
    t.states.manage(swap);
    t.states.manage(config);
  }
  // Turns the reply callback into a plain return value. The callback holds the promise by
  // reference, which works because get() blocks until the reply has come; a handler that never
  // replied would hang the test here. The command table is built on the first call and then shared
  // by later tests.
  host::Reply call(const std::string& cmd, json args = json::object()) {
    static const auto table = app::build_command_table();
    std::promise<host::Reply> promise;
    auto future = promise.get_future();
    host::invoke_handler(t.app, table, host::Call{cmd, std::move(args), "main", [&](host::Reply r) {
                                                    promise.set_value(std::move(r));
                                                  }});
    return future.get();
  }
  // Replaces the whole snapshot. The age is subtracted from the fixture's clock, so a stale
  // snapshot needs no waiting, and a session of nullopt leaves champ_select null. The session key
  // "10:20:EUW1" and the session's gameId 77 together give the record key "10:20:EUW1:77" expected
  // below.
  void put(std::string phase, std::optional<std::int64_t> queue, std::optional<json> session,
           std::chrono::nanoseconds age = {}) {
    lcu::runtime::RuntimeSnapshot s;
    s.session_key = "10:20:EUW1";
    s.phase = std::move(phase);
    s.queue_id = queue;
    if (session) s.champ_select = std::make_shared<const json>(std::move(*session));
    s.updated_at = t.clock.steady_now() - age;
    runtime->write([&](lcu::runtime::RuntimeData& d) { d.snapshot = std::move(s); });
  }

  // Must stay ahead of config, whose initializer takes its folder from t.dir; members are
  // initialized in the order they are declared.
  testing::TestApp t;
  std::shared_ptr<lcu::runtime::LcuRuntime> runtime = std::make_shared<lcu::runtime::LcuRuntime>();
  std::shared_ptr<MayhemSwapState> swap = MayhemSwapState::create();
  std::shared_ptr<lcu::config::ConfigState> config =
      lcu::config::ConfigState::load(t.dir.path() / "data");
};

// Replies are compared as exact text, so the order of keys counts as well as their values. No
// target is set here, which is why the swap half is the same in each case.
TEST_F(BenchCommands, Views) {
  const std::string idle_swap =
      R"("swapStatus":"waiting_for_queue","targetChampionId":0,"activeTargetId":0,"attemptCount":0,"retryIntervalMs":0,"lastError":""})";
  struct Case {
    const char* name;
    std::function<void()> put;
    std::string want;
  };
  // At 3 s the snapshot is active; at 5 s phase and queue are still reported, but bench and timer
  // are emptied. Queue 420 is inactive too, yet it keeps its timer and hides just the champions. A
  // disabled bench still lists its champions.
  const Case cases[] = {
      {"no snapshot", [&] { runtime->write([](auto& d) { d.snapshot.reset(); }); },
       R"({"phase":"None","queueId":null,"active":false,"benchEnabled":false,"championIds":[],"localChampionId":0,"timerPhase":"","timeLeftMs":0,)" +
           idle_swap},
      {"fresh ARAM", [&] { put("ChampSelect", 450, bench_session(), std::chrono::seconds(3)); },
       R"({"phase":"ChampSelect","queueId":450,"active":true,"benchEnabled":false,"championIds":[86,22,99],"localChampionId":22,"timerPhase":"BAN_PICK","timeLeftMs":4200,)" +
           idle_swap},
      {"5 s old", [&] { put("ChampSelect", 2400, bench_session(), std::chrono::seconds(5)); },
       R"({"phase":"ChampSelect","queueId":2400,"active":false,"benchEnabled":false,"championIds":[],"localChampionId":0,"timerPhase":"","timeLeftMs":0,)" +
           idle_swap},
      {"no session", [&] { put("ChampSelect", 450, std::nullopt); },
       R"({"phase":"ChampSelect","queueId":450,"active":true,"benchEnabled":false,"championIds":[],"localChampionId":0,"timerPhase":"","timeLeftMs":0,)" +
           idle_swap},
      {"queue 420", [&] { put("ChampSelect", 420, bench_session()); },
       R"({"phase":"ChampSelect","queueId":420,"active":false,"benchEnabled":false,"championIds":[],"localChampionId":0,"timerPhase":"BAN_PICK","timeLeftMs":4200,)" +
           idle_swap},
      {"wrong shapes",
       [&] {
         // Members of the wrong type fall back one at a time instead of failing the command: the
         // phase 3 reads as "", the time "9" as 0 and the bench "x" as an empty list.
         put("ChampSelect", 450,
             json::parse(
                 R"({"timer":{"phase":3,"adjustedTimeLeftInPhase":"9"},"benchChampions":"x"})"));
       },
       R"({"phase":"ChampSelect","queueId":450,"active":true,"benchEnabled":false,"championIds":[],"localChampionId":0,"timerPhase":"","timeLeftMs":0,)" +
           idle_swap},
  };
  for (const auto& c : cases) {
    c.put();
    auto reply = call("get_mayhem_bench");
    ASSERT_TRUE(reply) << c.name;
    EXPECT_EQ(*reply, c.want) << c.name;
  }
}

TEST_F(BenchCommands, SetTargetErrors) {
  struct Case {
    const char* name;
    std::function<void()> put;
    json champion;
    std::string want;
  };
  // The cases also fix the order of the checks. The range comes before the snapshot, since 100001
  // and -1 are refused with none present. 100000 passes the range and fails at the bench, so it is
  // the highest id allowed. Champion 22 is on the bench but held, and the held error wins.
  const Case cases[] = {
      {"above the range", [] {}, 100001, "invalid champion target"},
      {"negative", [] {}, -1, "invalid champion target"},
      {"no snapshot", [] {}, 86, "League client runtime is unavailable"},
      {"other phase", [&] { put("InProgress", 450, bench_session()); }, 86,
       "ARAM champion select is not active"},
      {"other queue", [&] { put("ChampSelect", 420, bench_session()); }, 86,
       "ARAM champion select is not active"},
      {"no queue", [&] { put("ChampSelect", std::nullopt, bench_session()); }, 86,
       "ARAM champion select is not active"},
      {"no session", [&] { put("ChampSelect", 450, std::nullopt); }, 86,
       "champion select session is unavailable"},
      {"held by the player, also on the bench", [&] { put("ChampSelect", 450, bench_session()); },
       22, "当前持有的英雄不能设为交换目标"},
      {"not on the bench", [&] { put("ChampSelect", 2400, bench_session()); }, 100000,
       "该英雄已不在候选席中"},
      {"id as text", [] {}, "86",
       "invalid args `championId` for command `set_mayhem_swap_target`: invalid type: string "
       "\"86\", expected i64"},
  };
  for (const auto& c : cases) {
    // Cases with an empty put rely on there being no snapshot, so the one left by the case before
    // has to go.
    runtime->write([](auto& d) { d.snapshot.reset(); });
    c.put();
    auto reply = call("set_mayhem_swap_target", {{"championId", c.champion}});
    ASSERT_FALSE(reply) << c.name;
    EXPECT_EQ(reply.error(), c.want) << c.name;
    // A refused command leaves the record at its defaults and the automatic swap off, so nothing
    // may be changed before the last check has passed.
    EXPECT_EQ(swap->copy(), SwapRecord{}) << c.name;
    EXPECT_FALSE(config->aux_config().auto_mayhem_bench_swap) << c.name;
  }
}

TEST_F(BenchCommands, ReserveReplaceAndClear) {
  // 5 s old and the bench not enabled: still accepted.
  put("ChampSelect", 450, bench_session(), std::chrono::seconds(5));
  ASSERT_EQ(call("set_mayhem_swap_target", {{"championId", 86}}), host::Reply("null"));
  EXPECT_EQ(swap->copy(), (SwapRecord{"10:20:EUW1:77", "armed", "", 86, 86, 0, 0}));
  EXPECT_TRUE(config->aux_config().auto_mayhem_bench_swap);
  auto stored = config->aux_config();
  // The settings store just the switch; the reserved champion lives in the swap record and this id
  // stays 0.
  EXPECT_EQ(stored.mayhem_bench_swap_champion_id, 0);

  // Fills the record with a report, numbers and the text "x", so the check after 99 is reserved
  // can tell a fresh record from one where just the target changed.
  update_status(*swap, "10:20:EUW1:77", 86, kArmed, 86, 180, 4, "x");
  ASSERT_TRUE(call("set_mayhem_swap_target", {{"championId", 99}}));
  EXPECT_EQ(swap->copy(), (SwapRecord{"10:20:EUW1:77", "armed", "", 99, 99, 0, 0}));

  // Clearing needs no League client at all; the key stays.
  runtime->write([](auto& d) { d.snapshot.reset(); });
  ASSERT_EQ(call("set_mayhem_swap_target", {{"championId", 0}}), host::Reply("null"));
  EXPECT_EQ(swap->copy(), (SwapRecord{"10:20:EUW1:77", "disabled", "", 0, 0, 0, 0}));
  EXPECT_FALSE(config->aux_config().auto_mayhem_bench_swap);
}

// Settings that cannot be stored fail the command with the writer's text, and
// the swap record and the settings (in memory and on disk) stay as they were:
// for a first reservation, a new target and a clear alike.
TEST_F(BenchCommands, AFailedSettingsWriteChangesNothing) {
  struct Case {
    const char* name;
    bool reserved;  // 86 reserved before, with a report of the loop
    std::int64_t champion;
  };
  // In the second case the switch is already on, and still the failure is expected: a new target
  // has to write the settings again even when their values do not change.
  const Case cases[] = {
      {"first reservation", false, 86},
      {"another target", true, 99},
      {"clear", true, 0},
  };
  const auto data = t.dir.path() / "data";
  for (const auto& c : cases) {
    // The cases share one record and one settings file, so both go back to their defaults first.
    // Storing the default settings also puts config.json on disk for the comparison below.
    reset(*swap, kWaitingForQueue);
    ASSERT_TRUE(config->update_aux_config(lcu::config::AuxConfig{}));
    put("ChampSelect", 450, bench_session());
    if (c.reserved) {
      ASSERT_TRUE(call("set_mayhem_swap_target", {{"championId", 86}})) << c.name;
      update_status(*swap, "10:20:EUW1:77", 86, kArmed, 86, 180, 4, "x");
    }
    // Taken after the setup and before the failing call, so in the reserved cases the report's
    // numbers and text must survive as well.
    const SwapRecord record = swap->copy();
    const auto settings = config->aux_config();
    const std::string file = testing::read_text(data / "config.json");

    host::Reply reply;
    {
      testing::FileSizeLimit full_disk(4);  // the settings write is cut short, then refused
      reply = call("set_mayhem_swap_target", {{"championId", c.champion}});
    }
    ASSERT_FALSE(reply) << c.name;
    // EFBIG is the error a write gets when it would pass the file size limit; its text must reach
    // the reply unchanged.
    EXPECT_EQ(reply.error(), util::os_error_text(EFBIG)) << c.name;
    EXPECT_EQ(swap->copy(), record) << c.name;
    EXPECT_EQ(config->aux_config(), settings) << c.name;
    // The old file must still be whole, not cut to the 4 bytes that could be written.
    EXPECT_EQ(testing::read_text(data / "config.json"), file) << c.name;
  }
}

}  // namespace
}  // namespace vorn::modes::aram::shared::bench_swap
