/*
 * Pins the rules that turn loosely shaped client JSON into numbers and metadata, decide when a
 * revision moves, and decide when a session id is kept or replaced. The tests pass in plain values
 * and a time set by hand, so nothing connects or sleeps. The session tests go through Sessions,
 * whose RuntimeData carries the session, the generation and the last snapshot from one round to
 * the next. The order of the rounds therefore decides what comes out.
 */
#include "lcu/runtime.h"

#include <gtest/gtest.h>

namespace vorn::lcu::runtime {
namespace {

using nlohmann::json;

TEST(LcuRuntimeRules, FirstI64At) {
  struct Case {
    const char* name;
    json value;
    std::optional<std::int64_t> want;
  };
  // The pointers are tried in order, and the first one that yields a signed 64-bit integer wins;
  // an unusable value just passes the turn to the next pointer. Text may have one sign and then
  // digits, so "+7" gives 7 while " 450" is refused for its blank. 450.0 is refused although it is
  // whole. 9223372036854775808 is one above the maximum and is refused both as a number and as
  // text.
  const Case cases[] = {
      {"first pointer", json{{"a", {{"id", 450}}}, {"b", 1}}, 450},
      {"text counts", json{{"a", {{"id", "450"}}}}, 450},
      {"signed text", json{{"a", {{"id", "-7"}}}}, -7},
      {"plus text", json{{"a", {{"id", "+7"}}}}, 7},
      {"blank text falls to second", json{{"a", {{"id", " 450"}}}, {"b", 2}}, 2},
      {"float falls to second", json{{"a", {{"id", 450.0}}}, {"b", 2}}, 2},
      {"too big unsigned", json{{"a", {{"id", 9223372036854775808ULL}}}}, std::nullopt},
      {"max signed", json{{"a", {{"id", 9223372036854775807LL}}}}, 9223372036854775807LL},
      {"text out of range", json{{"a", {{"id", "9223372036854775808"}}}}, std::nullopt},
      {"bad texts", json{{"a", {{"id", "+-1"}}}, {"b", "1e3"}}, std::nullopt},
      {"wrong types on the way", json{{"a", json::array({1, 2})}, {"b", true}}, std::nullopt},
      {"not an object", json("text"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(first_i64_at(c.value, {"/a/id", "/b"}), c.want) << c.name;
}

TEST(LcuRuntimeRules, ParseGameflowMetadata) {
  // The queue's type holds only blanks and appears nowhere in the result. The two expected texts
  // are the outer gameMode and then the queue's own gameMode.
  auto m = parse_gameflow_metadata(json::parse(R"({
    "gameData": {"gameId": 7001, "queue": {"id": 450, "type": "  ", "gameMode": "ARAM"}},
    "map": {"id": 12}, "gameMode": "fallback"})"));
  EXPECT_EQ(m, (GameflowMetadata{450, 12, 7001, std::string("fallback"), std::string("ARAM")}));
  // Input that is not an object gives default metadata instead of an error.
  EXPECT_EQ(parse_gameflow_metadata(json::parse("[1,2]")), GameflowMetadata{});
  EXPECT_EQ(parse_gameflow_metadata(json(nullptr)), GameflowMetadata{});
}

TEST(LcuRuntimeRules, FingerprintCoversOnlyTheNineMembers) {
  json base = json::parse(R"({"myTeam":[{"cellId":1}],"actions":[[]],"bans":{"myTeamBans":[]},
    "timer":{"phase":"BAN_PICK","adjustedTimeLeftInPhase":30000},"localPlayerCellId":1})");
  auto fp = champ_select_fingerprint(base);
  // The countdown and the local cell id may change without moving the fingerprint. If the
  // countdown counted, a ticking timer alone would look like a new champion select state.
  json timer_only = base;
  timer_only["timer"]["adjustedTimeLeftInPhase"] = 12;
  timer_only["localPlayerCellId"] = 4;
  EXPECT_EQ(champ_select_fingerprint(timer_only), fp);
  json new_ban = base;
  new_ban["bans"]["myTeamBans"].push_back(17);
  EXPECT_NE(champ_select_fingerprint(new_ban), fp);
  // The phase does count although it sits beside the countdown in the timer object, so the timer
  // can be neither hashed whole nor skipped whole.
  json new_phase = base;
  new_phase["timer"]["phase"] = "FINALIZATION";
  EXPECT_NE(champ_select_fingerprint(new_phase), fp);
  // Any shape is accepted.
  EXPECT_EQ(champ_select_fingerprint(json::array()), champ_select_fingerprint(json(nullptr)));
}

TEST(LcuRuntimeRules, Revision) {
  RuntimeSnapshot s;
  s.session_key = "1:2:EUW1";
  s.phase = "ChampSelect";
  s.queue_id = 450;
  s.champ_select_fingerprint = 9;
  s.revision = 5;
  struct Case {
    const char* name;
    std::optional<RuntimeSnapshot> stored;
    std::string key, phase;
    std::optional<std::int64_t> queue;
    std::optional<std::uint64_t> fp;
    std::uint64_t want;
  };
  // No snapshot or another session key starts again at 1, equal inputs keep the stored 5, and one
  // changed input gives 6. A value that goes missing is a change too, as the rows for the lost
  // fingerprint and the empty queue show.
  const Case cases[] = {
      {"no snapshot", std::nullopt, "1:2:EUW1", "ChampSelect", 450, 9, 1},
      {"other client", s, "3:2:EUW1", "ChampSelect", 450, 9, 1},
      {"same", s, "1:2:EUW1", "ChampSelect", 450, 9, 5},
      {"fingerprint", s, "1:2:EUW1", "ChampSelect", 450, 10, 6},
      {"fingerprint gone", s, "1:2:EUW1", "ChampSelect", 450, std::nullopt, 6},
      {"phase", s, "1:2:EUW1", "InProgress", 450, 9, 6},
      {"queue", s, "1:2:EUW1", "ChampSelect", std::nullopt, 9, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(next_revision(c.stored, c.key, c.phase, c.queue, c.fp), c.want) << c.name;
  }
}

// Drives resolve_session_context as the loop does: the stored snapshot is the
// previous round's.
struct Sessions {
  RuntimeData data;
  Instant now = Instant(std::chrono::seconds(1000));
  std::optional<GameSessionContext> round(const std::string& key, const std::string& phase,
                                          GameflowMetadata m = {}, bool store = true) {
    // Resolving must come before storing: resolve_session_context compares this round with the
    // snapshot of the one before, and storing first would hide a change of phase or key from it.
    auto ctx = resolve_session_context(data, key, phase, m, now);
    if (store) data.snapshot = RuntimeSnapshot{key, phase, m.queue_id, {}, {}, ctx, 1, now};
    return ctx;
  }
  // Only the snapshot is dropped. The session and the generation stay in data, so a later round
  // still has something to match a reconnect against.
  void lose_connection() { data.snapshot.reset(); }
};

TEST(LcuRuntimeRules, SessionLifecycle) {
  GameflowMetadata aram{450, 12, 77, std::string("ARAM"), std::nullopt};
  Sessions s;
  auto first = s.round("1:2:EUW1", "ChampSelect", aram);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->session_id.size(), 16u);
  EXPECT_EQ(first->session_id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(first->mode, game_mode::ModeKind::Aram);
  EXPECT_EQ(s.data.generation, 1u);
  // Going from champion select straight into the game is one session, so the id must not change.
  EXPECT_EQ(s.round("1:2:EUW1", "InProgress", aram)->session_id, first->session_id);

  // Lobby ends the session; the next champion select is a new one.
  EXPECT_FALSE(s.round("1:2:EUW1", "Lobby"));
  EXPECT_FALSE(s.data.session);
  auto second = s.round("1:2:EUW1", "ChampSelect", aram);
  EXPECT_NE(second->session_id, first->session_id);
  EXPECT_EQ(s.data.generation, 2u);

  // A phase that is neither active nor ending keeps the session, but breaks continuity.
  EXPECT_FALSE(s.round("1:2:EUW1", "WaitingForStats", aram));
  EXPECT_TRUE(s.data.session);
  // The last stored snapshot has the phase WaitingForStats, so this active round does not follow
  // an active one. It gets a new id and generation 3 even though the old session object was still
  // there.
  EXPECT_NE(s.round("1:2:EUW1", "InProgress", aram)->session_id, second->session_id);

  // Another client: new session.
  auto other = s.round("9:2:EUW1", "InProgress", aram);
  // The generation counts session starts: the first champion select, the one after Lobby, the game
  // after WaitingForStats, and now the other session key.
  EXPECT_EQ(s.data.generation, 4u);
  EXPECT_EQ(other->session_id.size(), 16u);
}

TEST(LcuRuntimeRules, ReconnectWithinThirtySeconds) {
  GameflowMetadata m{450, 12, 77, std::nullopt, std::nullopt};
  struct Case {
    const char* name;
    std::chrono::nanoseconds gap;
    GameflowMetadata back;
    bool same;
  };
  // The limit includes its end point: a session left at 1000 s is resumed at 1030 s, but not one
  // nanosecond later. Within the limit, a game id or queue that differs from the known one still
  // splits the session, while ids that are not known yet do not.
  const Case cases[] = {
      {"exactly 30 s", std::chrono::seconds(30), m, true},
      {"30 s and 1 ns", std::chrono::seconds(30) + std::chrono::nanoseconds(1), m, false},
      {"other game id", std::chrono::seconds(5), {450, 12, 78, {}, {}}, false},
      {"other queue", std::chrono::seconds(5), {420, 12, 77, {}, {}}, false},
      {"ids unknown yet", std::chrono::seconds(5), {}, true},
  };
  for (const auto& c : cases) {
    Sessions s;
    auto before = s.round("1:2:EUW1", "InProgress", m);
    s.lose_connection();
    s.now += c.gap;
    auto after = s.round("1:2:EUW1", "InProgress", c.back);
    EXPECT_EQ(after->session_id == before->session_id, c.same) << c.name;
  }
}

TEST(LcuRuntimeRules, GameIdMergesThenSplits) {
  Sessions s;
  // The session starts without a game id. The first one seen, 500, is filled into the same
  // session; after that 501 contradicts it and starts a new one.
  auto a = s.round("1:2:", "ChampSelect", {450, {}, {}, {}, {}});
  auto b = s.round("1:2:", "InProgress", {450, 12, 500, {}, {}});
  EXPECT_EQ(a->session_id, b->session_id);
  EXPECT_EQ(s.data.session->game_id, 500);
  EXPECT_EQ(b->map_id, 12);
  auto c = s.round("1:2:", "InProgress", {450, 12, 501, {}, {}});
  EXPECT_NE(c->session_id, b->session_id);
}

TEST(LcuRuntimeRules, GenerationStopsAtMaximum) {
  Sessions s;
  // At the top of its range the counter stays put instead of wrapping to 0, and the round still
  // has to deliver a session.
  s.data.generation = UINT64_MAX;
  ASSERT_TRUE(s.round("1:2:", "InProgress"));
  EXPECT_EQ(s.data.generation, UINT64_MAX);
}

}  // namespace
}  // namespace vorn::lcu::runtime
