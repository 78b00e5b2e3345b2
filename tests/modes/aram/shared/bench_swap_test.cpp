// The bench-swap record, its session readers and the loop's rounds against
// the fake League client (real HTTPS), on the injected clock.
#include "modes/aram/shared/bench_swap.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "lcu/automation/fixture.h"
#include "lcu/root_ca.h"
#include "support/env_guard.h"

namespace vorn::modes::aram::shared::bench_swap {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

// Each step builds on the record the step before it left, so the order of the calls matters. The
// free functions take the session key and the target with each report, and the record uses both to
// decide whether that report still applies.
TEST(MayhemSwapRecord, Operations) {
  MayhemSwapState state;
  // A fresh state equals a default SwapRecord, which is also what reset() has to bring back at the
  // end of this test.
  EXPECT_EQ(state.copy(), SwapRecord{});
  EXPECT_EQ(state.copy().status, "waiting_for_queue");

  auto entered = enter_session(state, "1:2:EUW1:7");
  EXPECT_EQ(entered.session_key, "1:2:EUW1:7");
  EXPECT_EQ(entered.status, "disabled");
  set_target(state, "1:2:EUW1:7", 86);
  // The report repeats the key and the target it was made for, so one that arrives after the
  // player chose another champion can be told apart from a current one.
  update_status(state, "1:2:EUW1:7", 86, kArmed, 86, 180, 3, "[http_status] LCU HTTP 500");
  // The record's fields run: key, status, error text, two champion ids, retry interval in ms,
  // attempt count. Here the report fills in 180 ms and 3 attempts.
  EXPECT_EQ(state.copy(),
            (SwapRecord{"1:2:EUW1:7", "armed", "[http_status] LCU HTTP 500", 86, 86, 180, 3}));
  // The same key keeps the record; a report for another key or target is dropped.
  EXPECT_EQ(enter_session(state, "1:2:EUW1:7").attempt_count, 3u);
  // Had this report been accepted, the status would be "success" with 9 attempts. The target is
  // still 86, so 99 does not match.
  update_status(state, "1:2:EUW1:7", 99, kSuccess, 99, 0, 9, "");
  update_status(state, "1:2:EUW1:8", 86, kSuccess, 86, 0, 9, "");
  EXPECT_EQ(state.copy().status, "armed");
  // A new target on the same key starts at 0 attempts.
  set_target(state, "1:2:EUW1:7", 99);
  // Choosing 99 after 86 keeps "armed" but clears the error text and takes the interval from 180
  // to 0 and the count from 3 to 0, so nothing of the old target's history is shown for the new
  // one.
  EXPECT_EQ(state.copy(), (SwapRecord{"1:2:EUW1:7", "armed", "", 99, 99, 0, 0}));
  clear_target(state);
  // Clearing the target keeps the session key: the record still belongs to the same champion
  // select and waits there as "disabled".
  EXPECT_EQ(state.copy(), (SwapRecord{"1:2:EUW1:7", "disabled", "", 0, 0, 0, 0}));
  // set_target on a record of another key takes the new key.
  set_target(state, "1:2:EUW1:9", 5);
  EXPECT_EQ(state.copy().session_key, "1:2:EUW1:9");
  // Unlike clear_target(), reset() drops the session key as well.
  reset(state, kWaitingForQueue);
  EXPECT_EQ(state.copy(), SwapRecord{});
}

// The reader accepts bare integers and objects with an integer championId, keeps those above 0,
// and returns each id once in the order of first appearance.
TEST(MayhemSwapReaders, BenchChampionIds) {
  struct Case {
    const char* name;
    const char* session;
    std::vector<std::int64_t> want;
  };
  // In the mixed case 22 comes from an object and 33 from a bare number; the second 22 is a
  // duplicate, -5 and 0 are not positive, and 1.5 is no integer, which leaves {22, 33}. A key
  // whose value is not an array is passed over, but the first array found ends the search: [1]
  // wins over the nested [2]. The value 145.0 is refused too, because JSON parsing makes it a
  // floating-point number.
  const Case cases[] = {
      {"mixed elements",
       R"({"benchChampions":[{"championId":22},33,{"championId":22},-5,0,{"championId":1.5}]})",
       {22, 33}},
      {"first key not an array: championIds",
       R"({"benchChampions":{"x":1},"benchState":{"championIds":[145]}})",
       {145}},
      {"benchState list", R"({"benchState":{"benchChampions":[{"championId":7}]}})", {7}},
      {"championBench list", R"({"championBench":{"benchChampions":[8,"9"]}})", {8}},
      {"championBench ids", R"({"championBench":{"championIds":[10,10,11]}})", {10, 11}},
      {"first present decides",
       R"({"benchChampions":[1],"benchState":{"benchChampions":[2]}})",
       {1}},
      {"ids not an array", R"({"benchState":{"championIds":"145"}})", {}},
      {"ids as texts and fractions", R"({"benchChampions":["145",145.0,{"championId":"3"}]})", {}},
      {"nothing", R"({})", {}},
      {"not an object", R"([1,2])", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bench_champion_ids(json::parse(c.session)), c.want) << c.name;
}

// These readers turn malformed input into a neutral value (false, 0, or a game id of 0) instead of
// failing, so a round needs no checks of its own.
TEST(MayhemSwapReaders, BenchEnabledLocalChampionAndKey) {
  struct Case {
    const char* name;
    const char* session;
    bool want;
  };
  // The place searched first wins by being present, not by being valid: a top-level null gives
  // false even though benchState says true. The text "true" is not a boolean and also gives false.
  const Case cases[] = {
      {"top-level true", R"({"benchEnabled":true})", true},
      {"top-level null decides", R"({"benchEnabled":null,"benchState":{"benchEnabled":true}})",
       false},
      {"benchState", R"({"benchState":{"benchEnabled":true}})", true},
      {"championBench", R"({"championBench":{"benchEnabled":true}})", true},
      {"text", R"({"benchEnabled":"true"})", false},
      {"none", R"({})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(bench_enabled(json::parse(c.session)), c.want) << c.name;

  auto me = [](const char* s) { return local_champion(json::parse(s)); };
  EXPECT_EQ(me(R"({"localPlayerCellId":2,"myTeam":[{"cellId":2,"championId":86}]})"), 86);
  // The cell id "2" is text and does not match the number 2, so no team member is found and the
  // result is 0, which stands for no champion.
  EXPECT_EQ(me(R"({"localPlayerCellId":2,"myTeam":[{"cellId":"2","championId":86}]})"), 0);
  EXPECT_EQ(me(R"({"myTeam":[{"cellId":-1,"championId":5}]})"), 5);  // cell absent is -1
  EXPECT_EQ(me(R"({"localPlayerCellId":2,"myTeam":{"cellId":2}})"), 0);
  // A matching cell is not enough: 86.5 is no integer, so the champion reads as 0 and is not
  // rounded.
  EXPECT_EQ(me(R"({"localPlayerCellId":2,"myTeam":[{"cellId":2,"championId":86.5}]})"), 0);

  // The key is the client's key, a colon and the integer gameId. A text or absent id counts as 0,
  // so "1:2:" becomes "1:2::0" in the next two lines.
  EXPECT_EQ(session_key("1:2:EUW1", json::parse(R"({"gameId":77})")), "1:2:EUW1:77");
  EXPECT_EQ(session_key("1:2:", json::parse(R"({"gameId":"77"})")), "1:2::0");
  EXPECT_EQ(session_key("1:2:", json::parse(R"({})")), "1:2::0");
}

// Builds a well-formed session: the local player sits in cell 0 with champion `mine`, and the
// bench is open. With the defaults the player holds 22 while 86 and 99 can be swapped for.
// `time_left` is what opens or closes the racing window.
json aram_session(std::int64_t time_left, std::vector<std::int64_t> bench = {86, 99},
                  std::int64_t mine = 22) {
  // The gameId 9001 must agree with the suffix in SwapRounds::swap_key(), or the targets set by
  // the tests would belong to another session. json::array states the list type outright instead
  // of leaving the library to infer it from the braces.
  json s = {{"gameId", 9001},
            {"localPlayerCellId", 0},
            {"myTeam", json::array({{{"cellId", 0}, {"championId", mine}}})},
            {"benchEnabled", true},
            {"benchChampions", json::array()},
            {"timer", {{"phase", "BAN_PICK"}, {"adjustedTimeLeftInPhase", time_left}}}};
  for (auto id : bench) s["benchChampions"].push_back({{"championId", id}, {"isPriority", false}});
  return s;
}

// Drives the loop by hand. A test writes a champion-select snapshot with aram(), reserves a
// champion with set_target(), and calls round(), which runs one pass and returns the resulting
// record. Nothing runs between rounds, so the interval the loop asks for can be checked without
// waiting.
class SwapRounds : public testing::LeagueFixture {
 protected:
  // The loop is handed nothing but the app, so registering the state with the app's states is what
  // lets a round reach the same record the tests read. The member initialiser of `swap` has
  // already run when this body starts.
  SwapRounds() {
    t.states.manage(swap);
    lcu::config::AuxConfig s;
    s.auto_mayhem_bench_swap = true;
    set_settings(s);
  }
  std::string swap_key() const { return key() + ":9001"; }
  // `age` makes the snapshot older than the test clock's present, for the staleness checks. Queue
  // 450 is one the loop accepts.
  void aram(json session, std::chrono::nanoseconds age = {}, std::int64_t queue = 450) {
    put_snapshot("ChampSelect", std::move(session), queue, age);
  }
  SwapRecord round() {
    loop.round(t.app);
    return swap->copy();
  }
  // Counts the POSTs the fake has logged for one champion, which shows whether a round really sent
  // a request or merely changed the record.
  std::size_t swaps(std::int64_t id) const {
    return fake.count("POST", "/lol-champ-select/v1/session/bench/swap/" + std::to_string(id));
  }

  // Declared before the loop, so it is destroyed after it.
  testing::LogCapture log;
  std::shared_ptr<MayhemSwapState> swap = MayhemSwapState::create();
  SwapLoop loop;
};

// Follows one reservation through its whole life: refused with 180 ms between tries, refused again
// with 30 ms in the racing window, accepted, and finally confirmed by the session itself.
TEST_F(SwapRounds, ArmedThroughRacingToSuccess) {
  fake.set_routes({{"POST /lol-champ-select/v1/session/bench/swap/86", {{"status", 500}}}});
  aram(aram_session(10000));
  EXPECT_EQ(round().status, "disabled");  // the new key, no target yet
  EXPECT_EQ(loop.interval(), milliseconds(250));
  set_target(*swap, swap_key(), 86);

  auto r = round();
  // A refused swap keeps the reservation: the status stays "armed", the error text is shown, and
  // the attempt is counted.
  EXPECT_EQ(r, (SwapRecord{swap_key(), "armed", "[http_status] LCU HTTP 500", 86, 86, 180, 1}));
  EXPECT_EQ(loop.interval(), milliseconds(180));
  EXPECT_TRUE(log.contains(
      "DEBUG LCU: ARAM bench swap attempt 1 for 86 failed: [http_status] LCU HTTP 500"));

  aram(aram_session(2500));  // the racing window opens
  r = round();
  EXPECT_EQ(r, (SwapRecord{swap_key(), "racing", "[http_status] LCU HTTP 500", 86, 86, 30, 2}));
  EXPECT_EQ(loop.interval(), milliseconds(30));

  // With the route now answering 204, the third POST succeeds. The new snapshot has 2400 ms left,
  // so the record keeps the racing interval of 30.
  fake.set_routes({{"POST /lol-champ-select/v1/session/bench/swap/86", {{"status", 204}}}});
  aram(aram_session(2400));
  r = round();
  EXPECT_EQ(r, (SwapRecord{swap_key(), "success", "", 86, 86, 30, 3}));
  // After a success the loop waits 80 ms, not the 30 ms noted in the record.
  EXPECT_EQ(loop.interval(), milliseconds(80));
  EXPECT_TRUE(
      log.contains("INFO VORN: ARAM bench swap completed for champion 86 after 3 attempts"));
  EXPECT_EQ(swaps(86), 3u);

  // The client gave the player the target: success without a request.
  aram(aram_session(2000, {99, 22}, 86));
  // The session now shows 86 as the player's own champion, so the round ends before any POST. The
  // count stays at 3 from the earlier attempts, and the interval in the record falls to 0.
  r = round();
  EXPECT_EQ(r, (SwapRecord{swap_key(), "success", "", 86, 86, 0, 3}));
  EXPECT_EQ(loop.interval(), milliseconds(120));
  EXPECT_EQ(swaps(86), 3u);
  // Only the swap POSTs reached the client (the test wrote the snapshots).
  for (const auto& req : fake.requests()) {
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, "/lol-champ-select/v1/session/bench/swap/86");
    // The champion id travels in the path, so the request has an empty body.
    EXPECT_EQ(req.body, "");
  }
}

// A target that is no longer on offer must not be requested, yet the reservation stays in the
// record with its count.
TEST_F(SwapRounds, TargetTakenWhenItLeavesTheBench) {
  aram(aram_session(20000));
  (void)round();
  set_target(*swap, swap_key(), 99);
  fake.set_routes({{"POST /lol-champ-select/v1/session/bench/swap/99", {{"status", 500}}}});
  EXPECT_EQ(round().status, "armed");
  aram(aram_session(19000, {86}));  // someone else took 99
  auto r = round();
  // The error text of the earlier 500 is cleared, and the single attempt made before 99 vanished
  // remains counted.
  EXPECT_EQ(r, (SwapRecord{swap_key(), "target_taken", "", 99, 99, 0, 1}));
  EXPECT_EQ(loop.interval(), milliseconds(80));
  // Here 99 is back on the bench but the bench is switched off, which has the same result: the ids
  // alone do not make a swap possible.
  json disabled = aram_session(18000, {86, 99});
  disabled["benchEnabled"] = false;
  aram(disabled);
  EXPECT_EQ(round().status, "target_taken");
  // The one POST comes from the round in which 99 was on offer; neither of the later rounds sent
  // another.
  EXPECT_EQ(swaps(99), 1u);
}

TEST_F(SwapRounds, RacingWindowBounds) {
  fake.set_routes({{"POST /lol-champ-select/v1/session/bench/swap/86", {{"status", 500}}}});
  struct Case {
    const char* name;
    // Held as json so that a case can carry a fraction or a text as well as an integer.
    json time_left;
    std::uint64_t want_retry;
  };
  // The window takes integers from 0 to 2500. So 2500 and 0 give 30 ms, while 2501, -1, 2000.5 and
  // the text "2000" are treated as outside it and give 180 ms.
  const Case cases[] = {
      {"2501", 2501, 180},   {"negative", -1, 180}, {"fraction", 2000.5, 180},
      {"text", "2000", 180}, {"2500", 2500, 30},    {"0", 0, 30},
  };
  for (const auto& c : cases) {
    // The loop remembers an open window for a while. With a shared loop the case "0" would pass
    // merely because "2500" had opened the window just before it, as the test clock does not move
    // here.
    SwapLoop fresh;
    json s = aram_session(0);
    s["timer"]["adjustedTimeLeftInPhase"] = c.time_left;
    aram(s);
    set_target(*swap, swap_key(), 86);
    fresh.round(t.app);
    EXPECT_EQ(swap->copy().retry_interval_ms, c.want_retry) << c.name;
  }
  // The window stays open 4 s after the last round that saw at most 2500 ms.
  aram(aram_session(2500));
  (void)round();
  // At exactly 4 s the window still holds, although the session now shows 9000 ms left.
  t.clock.advance(std::chrono::seconds(4));
  aram(aram_session(9000));
  EXPECT_EQ(round().status, "racing");
  // One nanosecond more than 4 s, on top of the first 4 s, puts the round past the end of the
  // window, so the status falls back to "armed".
  t.clock.advance(std::chrono::seconds(4) + std::chrono::nanoseconds(1));
  aram(aram_session(9000));
  EXPECT_EQ(round().status, "armed");
}

// An old snapshot of the same client says nothing new, so the round is skipped and the reservation
// survives. The cases below show what does end it.
TEST_F(SwapRounds, AStaleSnapshotKeepsTheReservation) {
  aram(aram_session(20000));
  (void)round();
  set_target(*swap, swap_key(), 86);
  fake.set_routes({{"POST /lol-champ-select/v1/session/bench/swap/86", {{"status", 500}}}});
  aram(aram_session(20000), std::chrono::seconds(2));  // exactly 2 s: used
  EXPECT_EQ(round().attempt_count, 1u);
  // One nanosecond past the 2 s limit is enough to make the snapshot stale.
  aram(aram_session(20000), std::chrono::seconds(2) + std::chrono::nanoseconds(1));
  auto before = swap->copy();
  EXPECT_EQ(round(), before);  // skipped, reservation kept
  EXPECT_EQ(loop.interval(), milliseconds(80));
  EXPECT_EQ(swaps(86), 1u);
  aram(aram_session(20000));
  EXPECT_EQ(round().attempt_count, 2u);  // the counter went on

  // Another client's stale snapshot, another queue, another phase, no snapshot: reset.
  struct Case {
    const char* name;
    std::function<void()> put;
  };
  // The first case is stale as well, but its last argument gives it another client's key, so its
  // age does not protect the reservation. The other three say that this champion select no longer
  // applies.
  const Case cases[] = {
      {"stale of another client",
       [&] {
         put_snapshot("ChampSelect", aram_session(1), 450, std::chrono::seconds(5), "1:1:X");
       }},
      {"queue 420", [&] { aram(aram_session(20000), {}, 420); }},
      {"phase over", [&] { put_snapshot("InProgress", std::nullopt, 450); }},
      {"no snapshot", [&] { clear_snapshot(); }},
  };
  for (const auto& c : cases) {
    // Every case starts from a running reservation again, because the case before it has reset the
    // record.
    aram(aram_session(20000));
    (void)round();
    set_target(*swap, swap_key(), 86);
    c.put();
    EXPECT_EQ(round(), SwapRecord{}) << c.name;
    EXPECT_EQ(loop.interval(), milliseconds(250)) << c.name;
  }
}

TEST_F(SwapRounds, DisabledNoSessionAndNoClient) {
  aram(aram_session(20000));
  (void)round();
  set_target(*swap, swap_key(), 86);
  lcu::config::AuxConfig off;
  set_settings(off);
  auto r = round();
  // Switching the setting off reports "disabled" but leaves 86 reserved, and no attempt is made.
  EXPECT_EQ(r, (SwapRecord{swap_key(), "disabled", "", 86, 86, 0, 0}));
  EXPECT_EQ(loop.interval(), milliseconds(250));
  EXPECT_FALSE(loop.idle());

  // A champion select without session data is a gap, not an end: the record stays as it is and the
  // loop looks again after 80 ms. Queue 2400 passes here, while 420 resets the record in the test
  // above.
  put_snapshot("ChampSelect", std::nullopt, 2400);
  auto before = swap->copy();
  EXPECT_EQ(round(), before);
  EXPECT_EQ(loop.interval(), milliseconds(80));
  EXPECT_FALSE(loop.idle());

  // Only a round without a client or a snapshot may let the loop sleep until the
  // runtime stores one: it has reset the record already.
  runtime->write([](lcu::runtime::RuntimeData& d) { d.snapshot.reset(); });
  // Puts a target back first, so that the reset done by the next round can be seen.
  set_target(*swap, swap_key(), 86);
  EXPECT_EQ(round(), SwapRecord{});
  EXPECT_TRUE(loop.idle());

  // Empties the table and runs a status round, so the runtime no longer has a client when the loop
  // looks.
  table->set({});
  (void)lcu::state::status_round(t.app, *lcu);
  EXPECT_EQ(round(), SwapRecord{});
  EXPECT_TRUE(loop.idle());
  // Covers the whole test: with the setting off, no session or no client, no round may send
  // anything.
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(SwapRounds, ANewTargetCountsAgainAndTheClientIsKept) {
  fake.set_routes({{"POST /lol-champ-select/v1/session/bench/swap/86", {{"status", 500}}},
                   {"POST /lol-champ-select/v1/session/bench/swap/99", {{"status", 500}}}});
  aram(aram_session(20000));
  (void)round();
  set_target(*swap, swap_key(), 86);
  (void)round();
  // The address is kept to prove that later rounds use the same client object. The assertion below
  // must stop the test on null, since the pointer is dereferenced at the end.
  const auto* client = loop.client();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(round().attempt_count, 2u);
  set_target(*swap, swap_key(), 99);
  EXPECT_EQ(swap->copy().attempt_count, 0u);
  EXPECT_EQ(round().attempt_count, 1u);
  EXPECT_EQ(loop.client(), client);
  // Three POSTs for two champions went over one connection, so a change of target costs no new TLS
  // handshake.
  EXPECT_EQ(client->stats().new_connections, 1u);
}

// A client that cannot be built (here: the trusted root file is missing) is
// reported as "client_error" with the round's retry interval and no attempt
// counted; the next round builds the client and sends the first request.
TEST_F(SwapRounds, AClientThatCannotBeBuiltIsAClientError) {
  fake.set_routes({{"POST /lol-champ-select/v1/session/bench/swap/86", {{"status", 204}}}});
  struct Case {
    const char* name;
    std::int64_t time_left;
    std::uint64_t want_retry;
  };
  const Case cases[] = {{"outside the racing window", 20000, 180}, {"racing", 2000, 30}};
  for (const auto& c : cases) {
    // A new loop has no client yet, so each case goes through building one.
    SwapLoop fresh;
    reset(*swap, kWaitingForQueue);
    aram(aram_session(c.time_left));
    // This round has no target and only enters the session. The client is built later, when there
    // is something to send, which is why the missing root can still take effect.
    fresh.round(t.app);
    set_target(*swap, swap_key(), 86);
    {
      const auto missing = (t.dir.path() / "no-root.pem").string();
      // The guard covers this block alone. Once it closes, the variable is restored and the next
      // round can build the client.
      testing::EnvGuard no_root{lcu::client::kRootCaEnv, missing.c_str()};
      fresh.round(t.app);
    }
    EXPECT_EQ(swap->copy(), (SwapRecord{swap_key(), "client_error", "LCU HTTP client unavailable",
                                        86, 86, c.want_retry, 0}))
        << c.name;
    // The loop waits 180 ms in both cases, even where the record shows the racing interval of 30.
    EXPECT_EQ(fresh.interval(), milliseconds(180)) << c.name;
    EXPECT_EQ(fresh.client(), nullptr) << c.name;
    EXPECT_EQ(swaps(86), 0u) << c.name;

    fresh.round(t.app);
    // The count is 1, not 2, because the failed build was not counted as an attempt.
    EXPECT_EQ(swap->copy(), (SwapRecord{swap_key(), "success", "", 86, 86, c.want_retry, 1}))
        << c.name;
    EXPECT_NE(fresh.client(), nullptr) << c.name;
    EXPECT_EQ(swaps(86), 1u) << c.name;
    // Empties the fake's log, so that the next case can again expect 0 swaps before its client is
    // built.
    fake.clear_requests();
  }
}

// The test clock, broken for one reading on request.
class BreakingClock final : public util::Clock {
 public:
  // Holds a reference, so the wrapped clock must outlive this object.
  explicit BreakingClock(const util::Clock& inner) : inner_(inner) {}
  SteadyTime steady_now() const override {
    // The flag is cleared before the throw, so just one reading fails and the following ones pass
    // through.
    if (broken_) {
      broken_ = false;
      throw std::runtime_error("clock broke");
    }
    return inner_.steady_now();
  }
  std::int64_t wall_ms() const override { return inner_.wall_ms(); }
  void break_once() { broken_ = true; }

 private:
  const util::Clock& inner_;
  // Mutable because steady_now() is const yet has to use up the request to fail.
  mutable bool broken_ = false;
};

// A round that throws part-way leaves the record as it was, waits the idle
// interval and keeps the loop's memory: the next round goes on counting.
TEST_F(SwapRounds, ARoundThatThrowsLeavesTheLoopWorking) {
  BreakingClock clock(t.clock);
  // A second app over the same shell, states and runtime, differing in its clock. The loop
  // therefore still works on the record that `swap` points to.
  host::App app(t.shell, t.states, t.runtime, clock, t.app.paths());
  fake.set_routes({{"POST /lol-champ-select/v1/session/bench/swap/86", {{"status", 500}}}});
  aram(aram_session(20000));
  loop.round(app);
  set_target(*swap, swap_key(), 86);
  loop.round(app);
  const SwapRecord before = swap->copy();
  ASSERT_EQ(before.attempt_count, 1u);

  clock.break_once();
  // round() catches the exception itself; if it got out, it would end whatever drives the loop.
  EXPECT_NO_THROW(loop.round(app));
  EXPECT_EQ(swap->copy(), before);
  EXPECT_EQ(loop.interval(), milliseconds(250));
  EXPECT_FALSE(loop.idle());
  // No POST was added, so the failed reading came before the request was sent.
  EXPECT_EQ(swaps(86), 1u);

  loop.round(app);
  // The count goes from 1 to 2, which shows that the target and its attempts outlived the
  // exception.
  EXPECT_EQ(swap->copy(),
            (SwapRecord{swap_key(), "armed", "[http_status] LCU HTTP 500", 86, 86, 180, 2}));
  EXPECT_EQ(swaps(86), 2u);
}

TEST_F(SwapRounds, BadSessionsNeverCrash) {
  // Sessions that are no object, and objects whose fields have the wrong types. The last one
  // offers 86 on the bench but has an array as its timer, so no time left can be read from it.
  const json sessions[] = {
      json::array(), json("x"), json(nullptr),
      json::parse(R"({"gameId":"1","myTeam":5,"benchChampions":7})"),
      json::parse(R"({"timer":[],"benchEnabled":true,"benchChampions":[86]})")};
  for (const auto& s : sessions) {
    aram(s);
    auto entered = round();
    // The key is taken from the record because these sessions have no usable gameId, and
    // swap_key() assumes 9001.
    set_target(*swap, entered.session_key, 86);
    auto r = round();
    EXPECT_TRUE(r.status == "target_taken" || r.status == "armed") << s.dump();
  }
}

}  // namespace
}  // namespace vorn::modes::aram::shared::bench_swap
