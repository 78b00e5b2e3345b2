// The automation loop's passes against the fake League client: the exact
// requests (paths and PATCH bodies) the fake recorded, with the waits taken
// on an injected clock.
#include "lcu/automation.h"

#include <gtest/gtest.h>

#include <thread>

#include "lcu/automation/fixture.h"

namespace vorn::lcu::automation {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using Strings = std::vector<std::string>;

json ok(int status = 204) {
  return {{"status", status}};
}

// A champion select in which the player (cell 2, top) bans with action 11 and
// then picks with action 21.
json base_session() {
  return json::parse(R"({
    "gameId": 5001, "localPlayerCellId": 2,
    "myTeam": [{"cellId": 1, "championId": 0, "assignedPosition": "jungle"},
               {"cellId": 2, "championId": 0, "championPickIntent": 0, "assignedPosition": "top"}],
    "actions": [[{"id": 11, "actorCellId": 2, "type": "ban", "isInProgress": true, "completed": false, "championId": 0}],
                [{"id": 21, "actorCellId": 2, "type": "pick", "isInProgress": false, "completed": false, "championId": 0}]],
    "bans": {"myTeamBans": [], "theirTeamBans": []},
    "timer": {"phase": "BAN_PICK", "adjustedTimeLeftInPhase": 30000}})");
}

// The session when the player's pick turn is on with `champion` hovered.
json pick_turn(std::int64_t champion, std::int64_t time_left = 30000) {
  json s = base_session();
  s["actions"][0][0]["isInProgress"] = false;
  s["actions"][0][0]["completed"] = true;
  s["actions"][1][0]["isInProgress"] = true;
  s["actions"][1][0]["championId"] = champion;
  s["timer"]["adjustedTimeLeftInPhase"] = time_left;
  return s;
}

class AutomationPass : public testing::LeagueFixture {
 protected:
  AutomationPass() {
    auto built =
        client::LcuClient::create(fake.port(), fake.token(), kClientTimeoutSeconds, [](auto) {});
    if (!built) throw std::runtime_error(built.error());
    client.emplace(std::move(*built));
  }

  // One pass on the stored snapshot with the stored settings.
  void pass() {
    auto s = runtime->snapshot();
    ASSERT_TRUE(s);
    loop.run_on(*s, *client, settings, *runtime, key(), t.clock);
  }

  // The pass's settings copy, handed in directly: the loop must also cope with
  // values the settings' validation would refuse (a file edited by hand).
  config::AuxConfig settings;

  std::vector<milliseconds> waits;
  std::function<void()> during_wait;  // what happens in the League client meanwhile
  bool stopped = false;
  Wait wait = [this](milliseconds d) {
    waits.push_back(d);
    t.clock.advance(d);
    if (during_wait) during_wait();
    return !stopped;
  };
  AutomationLoop loop{std::make_shared<AutomationState>(), wait};
  std::optional<client::LcuClient> client;
};

TEST_F(AutomationPass, SnapshotFreshnessAndOwner) {
  config::AuxConfig s;
  s.auto_reconnect = true;
  settings = s;
  fake.set_routes({{"POST /lol-gameflow/v1/reconnect", ok()}});
  struct Case {
    const char* name;
    std::chrono::nanoseconds age;
    std::string session_key;
    std::size_t want_posts;
  };
  const Case cases[] = {
      {"exactly 3 s old is fresh", std::chrono::seconds(3), key(), 1},
      {"3 s and 1 ns is stale", std::chrono::seconds(3) + std::chrono::nanoseconds(1), key(), 0},
      {"another process id", {}, "4243:" + std::to_string(fake.port()) + ":EUW1", 0},
      {"another port", {}, "4242:1:EUW1", 0},
      {"another platform", {}, "4242:" + std::to_string(fake.port()) + ":", 0},
  };
  for (const auto& c : cases) {
    AutomationLoop fresh_loop{std::make_shared<AutomationState>(), wait};
    fake.clear_requests();
    put_snapshot("Reconnect", std::nullopt, std::nullopt, c.age, c.session_key);
    fresh_loop.run_on(snapshot(), *client, settings, *runtime, key(), t.clock);
    EXPECT_EQ(fake.count("POST", "/lol-gameflow/v1/reconnect"), c.want_posts) << c.name;
  }
}

TEST_F(AutomationPass, ReconnectOncePerPhaseAndOnlyWhenOn) {
  fake.set_routes({{"POST /lol-gameflow/v1/reconnect", ok(500)}});
  put_snapshot("Reconnect");
  pass();  // setting off
  EXPECT_TRUE(writes().empty());
  config::AuxConfig s;
  s.auto_reconnect = true;
  settings = s;
  pass();  // turned on during the phase: sent once, a failure is not repeated
  pass();
  pass();
  EXPECT_EQ(writes(), Strings{"POST /lol-gameflow/v1/reconnect"});
  put_snapshot("None");
  pass();
  put_snapshot("Reconnect");
  pass();  // a new phase: once more
  EXPECT_EQ(fake.count("POST", "/lol-gameflow/v1/reconnect"), 2u);
}

TEST_F(AutomationPass, ReadyCheckAcceptedAfterTheDelayDeclinedLeftAlone) {
  config::AuxConfig s;
  s.auto_accept = true;
  s.auto_accept_delay = 30;  // more than the 11 s the step waits at most
  settings = s;
  fake.set_routes(
      {{"GET /lol-matchmaking/v1/ready-check",
        {{"status", 200}, {"json", {{"playerResponse", "None"}, {"state", "InProgress"}}}}},
       {"POST /lol-matchmaking/v1/ready-check/accept", ok()}});
  put_snapshot("ReadyCheck");
  pass();
  EXPECT_EQ(waits, std::vector<milliseconds>{milliseconds(11000)});
  EXPECT_EQ(writes(), (Strings{"GET /lol-matchmaking/v1/ready-check",
                               "POST /lol-matchmaking/v1/ready-check/accept"}));
  EXPECT_FALSE(loop.state().copy().ready_check_busy);

  // Already accepted: answered again in the next pass of the phase.
  fake.set_routes({{"GET /lol-matchmaking/v1/ready-check",
                    {{"status", 200}, {"json", {{"playerResponse", "Accepted"}}}}}});
  fake.clear_requests();
  put_snapshot("ReadyCheck");
  pass();
  EXPECT_EQ(fake.count("POST", "/lol-matchmaking/v1/ready-check/accept"), 1u);

  // Declined by the player: read, never answered.
  fake.set_routes({{"GET /lol-matchmaking/v1/ready-check",
                    {{"status", 200}, {"json", {{"playerResponse", "Declined"}}}}}});
  fake.clear_requests();
  put_snapshot("ReadyCheck");
  pass();
  put_snapshot("ReadyCheck");  // the runtime's next snapshot (the wait aged the first)
  pass();
  EXPECT_EQ(writes(), (Strings{"GET /lol-matchmaking/v1/ready-check",
                               "GET /lol-matchmaking/v1/ready-check"}));
}

TEST_F(AutomationPass, ReadyCheckEndingDuringTheDelaySendsNothing) {
  config::AuxConfig s;
  s.auto_accept = true;
  settings = s;
  fake.set_routes({{"POST /lol-matchmaking/v1/ready-check/accept", ok()}});
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
  };
  const Case cases[] = {
      {"phase moved on", [&] { put_snapshot("Matchmaking"); }},
      {"another client", [&] { put_snapshot("ReadyCheck", {}, {}, {}, "9:9:EUW1"); }},
      {"runtime lost the client", [&] { clear_snapshot(); }},
  };
  s.auto_accept_delay = 2;
  settings = s;
  for (const auto& c : cases) {
    fake.clear_requests();
    put_snapshot("ReadyCheck");
    during_wait = c.meanwhile;
    pass();
    EXPECT_TRUE(writes().empty()) << c.name;
    EXPECT_FALSE(loop.state().copy().ready_check_busy) << c.name;
  }
  // No delay: no wait at all.
  during_wait = nullptr;
  waits.clear();
  s.auto_accept_delay = 0;
  settings = s;
  put_snapshot("ReadyCheck");
  fake.set_routes({{"GET /lol-matchmaking/v1/ready-check", {{"status", 200}, {"json", "odd"}}}});
  pass();
  EXPECT_TRUE(waits.empty());
  EXPECT_EQ(fake.count("POST", "/lol-matchmaking/v1/ready-check/accept"), 1u);
}

constexpr const char* kSwapsPath = "/lol-champ-select/v1/session/pick-order-swaps/";
constexpr const char* kOldSwapsPath = "/lol-champ-select/v1/session/swaps/";
constexpr const char* kTradesPath = "/lol-champ-select/v1/session/champion-swaps/";
constexpr const char* kOldTradesPath = "/lol-champ-select/v1/session/trades/";

std::string accept(const char* prefix, std::int64_t id) {
  return std::string(prefix) + std::to_string(id) + "/accept";
}

// A session with incoming offers: swap and trade ids are counted per list.
json offers(std::vector<std::int64_t> swaps, std::vector<std::int64_t> trades) {
  json s = {{"gameId", 1}, {"pickOrderSwaps", json::array()}, {"trades", json::array()}};
  for (auto id : swaps)
    s["pickOrderSwaps"].push_back({{"id", id}, {"cellId", 3}, {"state", "RECEIVED"}});
  for (auto id : trades) s["trades"].push_back({{"id", id}, {"cellId", 4}, {"state", "RECEIVED"}});
  return s;
}

struct SwapsAndTrades : AutomationPass {
  SwapsAndTrades() {
    settings.auto_accept_ceil_swap = true;
    settings.auto_accept_champ_trade = true;
  }
  // The fake serves only these accept paths (the others answer 404).
  void serve(std::initializer_list<const char*> prefixes, std::vector<std::int64_t> ids,
             int status = 204) {
    json routes = json::object();
    for (const char* prefix : prefixes)
      for (auto id : ids) routes["POST " + accept(prefix, id)] = ok(status);
    fake.set_routes(routes);
  }
  // One pass a second later than the last.
  void later_pass() {
    t.clock.advance(std::chrono::seconds(1));
    put_snapshot("ChampSelect", snapshot().champ_select ? *snapshot().champ_select : json(), 420);
    pass();
  }
};

TEST_F(SwapsAndTrades, EachListAcceptedOnceOnThePathTheClientServes) {
  struct Case {
    const char* name;
    std::vector<const char*> served;
    // The first pass (swap 7, trade 7), then a pass with swap 8 and trade 8.
    Strings first, second;
  };
  const Case cases[] = {
      {"a current client",
       {kSwapsPath, kTradesPath},
       {"POST " + accept(kSwapsPath, 7), "POST " + accept(kTradesPath, 7)},
       {"POST " + accept(kSwapsPath, 8), "POST " + accept(kTradesPath, 8)}},
      {"an older client: the old path after the new one's 404, then at once",
       {kOldSwapsPath, kOldTradesPath},
       {"POST " + accept(kSwapsPath, 7), "POST " + accept(kOldSwapsPath, 7),
        "POST " + accept(kTradesPath, 7), "POST " + accept(kOldTradesPath, 7)},
       {"POST " + accept(kOldSwapsPath, 8), "POST " + accept(kOldTradesPath, 8)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AutomationLoop fresh{std::make_shared<AutomationState>(), wait};
    json routes = json::object();
    for (const char* prefix : c.served)
      for (std::int64_t id : {7, 8}) routes["POST " + accept(prefix, id)] = ok();
    fake.clear_routes();
    fake.set_routes(routes);
    fake.clear_requests();
    put_snapshot("ChampSelect", offers({7}, {7}), 420);
    fresh.run_on(snapshot(), *client, settings, *runtime, key(), t.clock);
    EXPECT_EQ(writes(), c.first);
    // Accepted offers stay in the session for a while: never sent again.
    fake.clear_requests();
    t.clock.advance(std::chrono::seconds(2));
    put_snapshot("ChampSelect", offers({7, 8}, {7, 8}), 420);
    fresh.run_on(snapshot(), *client, settings, *runtime, key(), t.clock);
    t.clock.advance(std::chrono::seconds(2));
    put_snapshot("ChampSelect", offers({7, 8}, {7, 8}), 420);
    fresh.run_on(snapshot(), *client, settings, *runtime, key(), t.clock);
    EXPECT_EQ(writes(), c.second);
  }
}

TEST_F(SwapsAndTrades, AFailureIsSentAgainAfterASecondAtTheEarliest) {
  serve({kSwapsPath}, {5}, 500);
  settings.auto_accept_champ_trade = false;
  put_snapshot("ChampSelect", offers({5}, {}), 420);
  pass();
  // The next pass 800 ms later is too early; one a second after the send is not.
  t.clock.advance(kPassPeriod);
  put_snapshot("ChampSelect", offers({5}, {}), 420);
  pass();
  EXPECT_EQ(fake.count("POST", accept(kSwapsPath, 5)), 1u);
  later_pass();
  EXPECT_EQ(fake.count("POST", accept(kSwapsPath, 5)), 2u);
  // A 500 shows the path is served: the old one is never tried.
  EXPECT_EQ(fake.count("POST", accept(kOldSwapsPath, 5)), 0u);
  EXPECT_EQ(loop.accept_paths().swaps, AcceptPath::Current);
  // Accepted at last: done for the phase.
  serve({kSwapsPath}, {5});
  later_pass();
  later_pass();
  EXPECT_EQ(fake.count("POST", accept(kSwapsPath, 5)), 3u);
  EXPECT_TRUE(loop.state().copy().swaps.handled.contains(5));
}

TEST_F(SwapsAndTrades, WhatTheirPathsAndIdsLastFor) {
  serve({kOldSwapsPath, kOldTradesPath}, {7});
  put_snapshot("ChampSelect", offers({7}, {7}), 420);
  pass();
  EXPECT_EQ(loop.accept_paths(), (AcceptPaths{AcceptPath::Older, AcceptPath::Older}));
  // A new phase forgets the handled ids, not the paths of the connection.
  fake.clear_requests();
  put_snapshot("None");
  pass();
  put_snapshot("ChampSelect", offers({7}, {7}), 420);
  pass();
  EXPECT_EQ(writes(),
            (Strings{"POST " + accept(kOldSwapsPath, 7), "POST " + accept(kOldTradesPath, 7)}));
  // Another connection learns them again.
  const std::string other = "4242:" + std::to_string(fake.port()) + ":NA1";
  fake.clear_requests();
  put_snapshot("ChampSelect", offers({9}, {}), 420, {}, other);
  loop.run_on(snapshot(), *client, settings, *runtime, other, t.clock);
  EXPECT_EQ(writes(),
            (Strings{"POST " + accept(kSwapsPath, 9), "POST " + accept(kOldSwapsPath, 9)}));
}

TEST_F(SwapsAndTrades, OnlyReceivedOffersWithIntegerIds) {
  serve({kSwapsPath, kTradesPath}, {7, -9});
  json session = json::parse(R"({"gameId": 1,
    "pickOrderSwaps": [{"id": 7, "state": "RECEIVED"}, {"id": 3, "state": "SENT"},
                       {"id": "4", "state": "RECEIVED"}, {"id": 5.5, "state": "RECEIVED"}],
    "trades": [{"id": 9, "state": "received"}, {"id": -9, "state": "RECEIVED"}]})");
  put_snapshot("ChampSelect", session, 420);
  pass();
  EXPECT_EQ(writes(),
            (Strings{"POST " + accept(kSwapsPath, 7), "POST " + accept(kTradesPath, -9)}));
  // Each switch alone.
  settings.auto_accept_ceil_swap = false;
  fake.clear_requests();
  put_snapshot("None");
  pass();
  put_snapshot("ChampSelect", session, 420);
  pass();
  EXPECT_EQ(writes(), (Strings{"POST " + accept(kTradesPath, -9)}));
}

TEST_F(AutomationPass, BanAfterTheDelayWithTheOtherTeamsBansRemoved) {
  config::AuxConfig s;
  s.auto_ban = true;
  s.auto_ban_delay = 40;  // waits 25 s at most
  s.auto_ban_top = {10, 20};
  s.auto_ban_default = {20, 30};
  settings = s;
  fake.set_routes({{"PATCH /lol-champ-select/v1/session/actions/11", ok()}});
  json session = base_session();
  session["bans"]["theirTeamBans"] = json::array({10});
  put_snapshot("ChampSelect", session, 420);
  pass();
  pass();  // at most once per champion select
  EXPECT_EQ(waits, std::vector<milliseconds>{milliseconds(25000)});
  EXPECT_EQ(
      writes(),
      Strings{
          R"(PATCH /lol-champ-select/v1/session/actions/11 {"championId":20,"completed":true,"type":"ban"})"});
}

TEST_F(AutomationPass, BanNotSentWhenClosedOrNothingLeft) {
  fake.set_routes({{"PATCH /lol-champ-select/v1/session/actions/11", ok()}});
  struct Case {
    const char* name;
    std::vector<std::int64_t> defaults;
    std::function<json()> fresh;  // the session after the delay
  };
  const Case cases[] = {
      {"banned by hand during the delay",
       {30},
       [] {
         json s = base_session();
         s["actions"][0][0]["completed"] = true;
         return s;
       }},
      {"turn timed out",
       {30},
       [] {
         json s = base_session();
         s["actions"][0][0]["isInProgress"] = false;
         return s;
       }},
      {"every candidate banned",
       {30, 31},
       [] {
         json s = base_session();
         s["bans"]["myTeamBans"] = json::array({30});
         s["bans"]["theirTeamBans"] = json::array({31});
         return s;
       }},
      {"only 0 and negative ids", {0, -5, -1}, [] { return base_session(); }},
  };
  for (const auto& c : cases) {
    config::AuxConfig s;
    s.auto_ban = true;
    s.auto_ban_delay = 3;
    s.auto_ban_default = c.defaults;
    settings = s;
    fake.clear_requests();
    put_snapshot("None");
    pass();
    put_snapshot("ChampSelect", base_session(), 420);
    during_wait = [&] { put_snapshot("ChampSelect", c.fresh(), 420); };
    pass();
    during_wait = nullptr;
    pass();
    EXPECT_TRUE(writes().empty()) << c.name;
    EXPECT_TRUE(loop.state().copy().ban_done) << c.name;
  }
}

TEST_F(AutomationPass, HoverRetriedUntilItSucceeds) {
  config::AuxConfig s;
  s.auto_pick = true;
  s.auto_pick_mid = {0, 99};  // the player is top: the Default list alone
  s.auto_pick_default = {-3, 0, 157, 157};
  settings = s;
  fake.set_routes({{"PATCH /lol-champ-select/v1/session/actions/21", ok(500)}});
  put_snapshot("ChampSelect", base_session(), 420);
  pass();
  pass();
  fake.set_routes({{"PATCH /lol-champ-select/v1/session/actions/21", ok(200)}});
  pass();
  pass();  // declared: no more hovers
  const std::string hover =
      R"(PATCH /lol-champ-select/v1/session/actions/21 {"championId":157,"type":"pick"})";
  EXPECT_EQ(writes(), (Strings{hover, hover, hover}));
  EXPECT_TRUE(loop.state().copy().pick_declared);
}

TEST_F(AutomationPass, PickLeavesTheClientsOrThePlayersChampion) {
  config::AuxConfig s;
  s.auto_pick = true;
  s.auto_pick_default = {157};
  settings = s;
  fake.set_routes({{"PATCH /lol-champ-select/v1/session/actions/21", ok()},
                   {"PATCH /lol-champ-select/v1/session/actions/31", ok()}});
  // Given a champion by the client: nothing sent, step done.
  json given = base_session();
  given["myTeam"][1]["championId"] = 157;
  put_snapshot("ChampSelect", given, 420);
  pass();
  EXPECT_TRUE(writes().empty());
  EXPECT_TRUE(loop.state().copy().pick_declared);

  // Hovering by hand: left alone until the hover is cleared.
  put_snapshot("None");
  pass();
  json hovering = base_session();
  hovering["myTeam"][1]["championPickIntent"] = 64;
  put_snapshot("ChampSelect", hovering, 420);
  pass();
  EXPECT_TRUE(writes().empty());
  EXPECT_FALSE(loop.state().copy().pick_declared);
  // Two pick groups for the player: the hover goes to the later one.
  json cleared = base_session();
  cleared["actions"].push_back(json::array({{{"id", 31}, {"actorCellId", 2}, {"type", "pick"}}}));
  put_snapshot("ChampSelect", cleared, 420);
  pass();
  EXPECT_EQ(
      writes(),
      Strings{R"(PATCH /lol-champ-select/v1/session/actions/31 {"championId":157,"type":"pick"})"});
}

TEST_F(AutomationPass, LockInOneSecondBeforeTheEndCountingTheSnapshotsAge) {
  config::AuxConfig s;
  s.auto_complete = true;
  settings = s;
  fake.set_routes({{"PATCH /lol-champ-select/v1/session/actions/21", ok()}});
  struct Case {
    const char* name;
    std::int64_t time_left;
    std::chrono::milliseconds age;
    std::vector<milliseconds> want_waits;
  };
  const Case cases[] = {
      {"30 s left, fresh", 30000, milliseconds(0), {milliseconds(29000)}},
      {"30 s left, taken 2.5 s ago", 30000, milliseconds(2500), {milliseconds(26500)}},
      {"800 ms left", 800, milliseconds(0), {}},
      {"negative", -5, milliseconds(0), {}},
      {"less left than the age", 1500, milliseconds(3000), {}},
  };
  for (const auto& c : cases) {
    waits.clear();
    fake.clear_requests();
    put_snapshot("None");
    pass();
    put_snapshot("ChampSelect", pick_turn(157, c.time_left), 420, c.age);
    during_wait = [&] { put_snapshot("ChampSelect", pick_turn(157, 1000), 420); };
    pass();
    pass();  // armed once per champion select
    EXPECT_EQ(waits, c.want_waits) << c.name;
    EXPECT_EQ(
        writes(),
        Strings{
            R"(PATCH /lol-champ-select/v1/session/actions/21 {"championId":157,"completed":true,"type":"pick"})"})
        << c.name;
  }
  // No timer in the session: 1000 ms assumed, no wait.
  waits.clear();
  put_snapshot("None");
  pass();
  json no_timer = pick_turn(157);
  no_timer.erase("timer");
  put_snapshot("ChampSelect", no_timer, 420);
  during_wait = nullptr;
  pass();
  EXPECT_TRUE(waits.empty());
}

TEST_F(AutomationPass, LockInTakesTheChampionShownAtTheEndAndNeverZero) {
  config::AuxConfig s;
  s.auto_complete = true;
  settings = s;
  fake.set_routes({{"PATCH /lol-champ-select/v1/session/actions/21", ok()}});
  struct Case {
    const char* name;
    std::function<json()> at_end;
    Strings want;
  };
  const Case cases[] = {
      {"hovered another champion",
       [] { return pick_turn(64); },
       {R"(PATCH /lol-champ-select/v1/session/actions/21 {"championId":64,"completed":true,"type":"pick"})"}},
      {"champion id a text: the armed one",
       [] {
         json s = pick_turn(0);
         s["actions"][1][0]["championId"] = "64";
         return s;
       },
       {R"(PATCH /lol-champ-select/v1/session/actions/21 {"championId":157,"completed":true,"type":"pick"})"}},
      {"cleared to 0: nothing locked", [] { return pick_turn(0); }, {}},
      {"locked by hand",
       [] {
         json s = pick_turn(157);
         s["actions"][1][0]["completed"] = true;
         return s;
       },
       {}},
      {"phase over", [] { return json(); }, {}},
  };
  for (const auto& c : cases) {
    fake.clear_requests();
    put_snapshot("None");
    pass();
    put_snapshot("ChampSelect", pick_turn(157, 5000), 420);
    during_wait = [&] {
      json end = c.at_end();
      if (end.is_null())
        put_snapshot("GameStart");
      else
        put_snapshot("ChampSelect", end, 420);
    };
    pass();
    EXPECT_EQ(writes(), c.want) << c.name;
    EXPECT_TRUE(loop.state().copy().lock_armed) << c.name;
  }
}

TEST_F(AutomationPass, NewChampSelectWithoutAnotherPhaseBetweenStartsAfresh) {
  config::AuxConfig s;
  s.auto_ban = true;
  s.auto_ban_delay = 25;
  s.auto_ban_default = {30};
  s.auto_complete = true;
  settings = s;
  fake.set_routes({{"PATCH /lol-champ-select/v1/session/actions/11", ok()},
                   {"PATCH /lol-champ-select/v1/session/actions/21", ok()}});
  put_snapshot("ChampSelect", base_session(), 420);
  // The player dodges during the ban delay; the next champion select is
  // already on when the wait ends.
  json next = base_session();
  next["gameId"] = 5002;
  during_wait = [&] { put_snapshot("ChampSelect", next, 420); };
  pass();
  during_wait = nullptr;
  EXPECT_TRUE(writes().size() == 1);  // the ban of the new select's open action
  fake.clear_requests();
  pass();  // the new gameId: the flags start again, the ban runs again
  EXPECT_EQ(waits.size(), 2u);
  EXPECT_EQ(fake.count("PATCH", "/lol-champ-select/v1/session/actions/11"), 1u);

  // Without a gameId the runtime's game session tells them apart.
  put_snapshot("None");
  pass();
  json no_id = base_session();
  no_id.erase("gameId");
  auto with_session = [&](std::string id) {
    put_snapshot("ChampSelect", no_id, 420);
    runtime->write([&](runtime::RuntimeData& d) {
      d.snapshot->context = game_mode::GameSessionContext{};
      d.snapshot->context->session_id = std::move(id);
    });
  };
  with_session("00000000000000aa");
  pass();
  EXPECT_TRUE(loop.state().copy().ban_done);
  with_session("00000000000000aa");
  pass();
  EXPECT_TRUE(loop.state().copy().ban_done);
  with_session("00000000000000bb");
  fake.clear_requests();
  pass();
  EXPECT_EQ(fake.count("PATCH", "/lol-champ-select/v1/session/actions/11"), 1u);
}

TEST_F(AutomationPass, BadSessionsSendNothing) {
  config::AuxConfig s;
  s.auto_ban = s.auto_pick = s.auto_complete = true;
  s.auto_accept_ceil_swap = s.auto_accept_champ_trade = true;
  s.auto_ban_default = s.auto_pick_default = {157};
  settings = s;
  auto with = [](std::function<void(json&)> change) {
    json j = pick_turn(157);
    j["actions"][0][0]["isInProgress"] = true;  // ban turn open too
    j["actions"][0][0]["completed"] = false;
    change(j);
    return j;
  };
  struct Case {
    const char* name;
    json session;
  };
  const Case cases[] = {
      {"actions not an array", with([](json& j) { j["actions"] = json::object(); })},
      {"groups not arrays", with([](json& j) {
         j["actions"] = json::array({1, "x", nullptr});
       })},
      {"action ids as texts", with([](json& j) {
         j["actions"][0][0]["id"] = "11";
         j["actions"][1][0]["id"] = "21";
       })},
      {"action ids as fractions", with([](json& j) {
         j["actions"][0][0]["id"] = 11.5;
         j["actions"][1][0]["id"] = 21.0;
       })},
      {"cell as text", with([](json& j) { j["localPlayerCellId"] = "2"; })},
      {"negative cell nobody has", with([](json& j) { j["localPlayerCellId"] = -7; })},
      {"myTeam without the local cell and actions of others", with([](json& j) {
         j["myTeam"] = json::array({{{"cellId", 5}}});
         j["actions"][0][0]["actorCellId"] = 5;
         j["actions"][1][0]["actorCellId"] = 5;
       })},
      {"isInProgress not true", with([](json& j) {
         j["actions"][0][0]["isInProgress"] = 1;
         j["actions"][1][0]["isInProgress"] = "true";
         j["myTeam"] = "none";
       })},
      {"swaps and trades of the wrong shape", with([](json& j) {
         j["actions"] = nullptr;
         j["pickOrderSwaps"] = json::object({{"id", 1}});
         j["trades"] = json::array({1, nullptr, {{"state", "RECEIVED"}}});
       })},
      {"not an object", json::array({1, 2})},
      {"a text", json("session")},
  };
  for (const auto& c : cases) {
    fake.clear_requests();
    put_snapshot("None");
    pass();
    put_snapshot("ChampSelect", c.session, 420);
    pass();
    EXPECT_TRUE(writes().empty()) << c.name;
  }
}

TEST_F(AutomationPass, StopDuringAWaitEndsTheStepWithoutARequest) {
  config::AuxConfig s;
  s.auto_ban = true;
  s.auto_ban_delay = 25;
  s.auto_ban_default = {30};
  s.auto_accept = true;
  s.auto_accept_delay = 5;
  settings = s;
  fake.set_routes({{"PATCH /lol-champ-select/v1/session/actions/11", ok()},
                   {"POST /lol-matchmaking/v1/ready-check/accept", ok()}});
  stopped = true;
  put_snapshot("ReadyCheck");
  pass();
  put_snapshot("ChampSelect", base_session(), 420);
  pass();
  EXPECT_TRUE(writes().empty());
  EXPECT_FALSE(loop.state().copy().ready_check_busy);
}

// The loop as the program runs it: a real stop during a 25 s ban delay ends
// the loop at once.
TEST_F(AutomationPass, LoopStopsAtOnceDuringABanDelay) {
  config::AuxConfig s;
  s.auto_ban = true;
  s.auto_ban_delay = 25;
  s.auto_ban_default = {30};
  set_settings(s);
  auto state = std::make_shared<AutomationState>();
  put_snapshot("ChampSelect", base_session(), 420);
  util::Runtime runtime_pool(1);
  util::spawn_periodic_loop(runtime_pool, "automation", [&](std::stop_token stop) {
    return automation_loop(t.app, state, stop);
  });
  for (int i = 0; i < 200 && !state->copy().ban_done; ++i)
    std::this_thread::sleep_for(milliseconds(10));
  ASSERT_TRUE(state->copy().ban_done);
  // The stop ends the wait: a loop that waited the delay out would take what
  // is left of its 25 s, far more than half of them.
  auto started = std::chrono::steady_clock::now();
  runtime_pool.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started,
            std::chrono::seconds(kMaxBanDelaySeconds) / 2);
  EXPECT_TRUE(writes().empty());
}

// Whatever a step throws, the pass catches it and the next pass works.
TEST_F(AutomationPass, APassThatThrowsLeavesTheLoopWorking) {
  config::AuxConfig s;
  s.auto_accept = true;
  s.auto_accept_delay = 1;
  set_settings(s);
  fake.set_routes(
      {{"GET /lol-matchmaking/v1/ready-check", {{"status", 200}, {"json", json::object()}}},
       {"POST /lol-matchmaking/v1/ready-check/accept", ok()}});
  bool fail = true;
  AutomationLoop throwing{std::make_shared<AutomationState>(), [&](milliseconds) {
                            if (fail) throw std::runtime_error("boom");
                            return true;
                          }};
  put_snapshot("ReadyCheck");
  EXPECT_NO_THROW(throwing.pass(t.app));
  EXPECT_FALSE(throwing.state().copy().ready_check_busy);
  fail = false;
  throwing.pass(t.app);
  EXPECT_EQ(fake.count("POST", "/lol-matchmaking/v1/ready-check/accept"), 1u);
}

TEST_F(AutomationPass, NoClientMeansNoRequestAndAFreshState) {
  config::AuxConfig s;
  s.auto_reconnect = true;
  set_settings(s);
  put_snapshot("Reconnect");
  loop.pass(t.app);
  EXPECT_TRUE(loop.state().copy().reconnect_done);
  EXPECT_FALSE(loop.idle());
  table->set({});
  (void)state::status_round(t.app, *lcu);
  fake.clear_requests();
  loop.pass(t.app);
  EXPECT_EQ(loop.state().copy(), AutomationFlags{});
  EXPECT_EQ(loop.last_phase(), "");
  EXPECT_TRUE(loop.idle());  // the loop may sleep until a client connects
  EXPECT_TRUE(fake.requests().empty());
}

}  // namespace
}  // namespace vorn::lcu::automation
