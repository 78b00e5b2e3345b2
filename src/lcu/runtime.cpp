/*
 * Polls the League client for its gameflow phase and turns the answers into a snapshot, a game
 * session and an event. Each round takes the current connection, reads the phase, and reads game
 * metadata or the champ select session when the phase calls for them. It then updates RuntimeData
 * in a single write, where next_revision and resolve_session_context compare the new values with
 * the previous snapshot before it is replaced. RuntimeLoop carries the HTTP client, last phase,
 * metadata and last emitted event from round to round, and its interval and idle flag tell the
 * periodic loop when to run next.
 */
#include "lcu/runtime.h"

#include <charconv>
#include <cstdio>

#include "json/lenient.h"
#include "lcu/state.h"
#include "logging/log.h"
#include "util/periodic_loop.h"
#include "util/siphash.h"
#include "util/unicode_space.h"

namespace vorn::lcu::runtime {
namespace {

// Counts when no snapshot is left, as after a lost connection: the same client may return within
// this time and keep its session.
constexpr std::chrono::seconds kContinuityWindow{30};

// std::from_chars takes no leading plus, so one is removed here. The digit check after it keeps
// "+-5" from passing as -5. "+42" gives 42; "12a", " 12", "" and numbers beyond 64 bits give none.
std::optional<std::int64_t> parse_i64(std::string_view s) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// An unknown id on either side is no conflict, so a game id that shows up late does not break a
// running session.
bool both_differ(const std::optional<std::int64_t>& a, const std::optional<std::int64_t>& b) {
  return a && b && *a != *b;
}

// Sixteen digits, zero-padded, plus the terminating null fill the buffer: 255 becomes
// "00000000000000ff".
std::string hex16(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace

// The match is exact and case-sensitive. Active phases carry a session, Ending phases drop it, and
// a text not listed counts as Other, which gives no context but leaves the stored session in
// place.
PhaseGroup phase_group(std::string_view p) {
  if (p == "GameStart" || p == "Reconnect" || p == "InProgress" || p == "ChampSelect") {
    return PhaseGroup::Active;
  }
  if (p == "None" || p == "Lobby" || p == "ReadyCheck" || p == "Matchmaking" ||
      p == "PreEndOfGame") {
    return PhaseGroup::Ending;
  }
  return PhaseGroup::Other;
}

// Tries the pointers in order and goes on when a value is missing or unusable, so a bad value at
// the first place does not hide a good one at the second. Numbers given as text, such as "420",
// count too.
std::optional<std::int64_t> first_i64_at(const nlohmann::json& value,
                                         std::initializer_list<std::string_view> pointers) {
  for (auto p : pointers) {
    const nlohmann::json* v = json::at(value, p);
    if (!v) continue;
    if (auto n = json::as_i64(v)) return n;
    if (v->is_string()) {
      if (auto n = parse_i64(v->get_ref<const std::string&>())) return n;
    }
  }
  return std::nullopt;
}

// Blank text counts as missing and the next pointer is tried, so a returned string is trimmed and
// not empty.
std::optional<std::string> first_string_at(const nlohmann::json& value,
                                           std::initializer_list<std::string_view> pointers) {
  for (auto p : pointers) {
    const nlohmann::json* v = json::at(value, p);
    if (!v || !v->is_string()) continue;
    auto trimmed = util::trim_unicode_space(v->get_ref<const std::string&>());
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::nullopt;
}

// Each value is looked up on its own, with the nested gameData form first, so one answer may mix
// both layouts and any field may stay empty.
GameflowMetadata parse_gameflow_metadata(const nlohmann::json& s) {
  GameflowMetadata m;
  m.queue_id = first_i64_at(s, {"/gameData/queue/id", "/queue/id"});
  m.map_id = first_i64_at(s, {"/gameData/map/id", "/map/id"});
  m.game_id = first_i64_at(s, {"/gameData/gameId", "/gameId"});
  m.game_mode = first_string_at(s, {"/gameData/gameMode", "/gameData/gameModeName", "/gameMode"});
  m.queue_type =
      first_string_at(s, {"/gameData/queue/type", "/gameData/queue/gameMode", "/queue/type"});
  return m;
}

// Hashes the parts of a champ select session whose change should raise the revision. Of the timer
// just the phase goes in, so a countdown ticking between two polls leaves the fingerprint alone.
std::uint64_t champ_select_fingerprint(const nlohmann::json& session) {
  // nlohmann::json keeps object members in ascending byte order at every
  // depth, which is the order the fingerprint text needs.
  nlohmann::json parts = nlohmann::json::object();
  for (const char* key : {"myTeam", "theirTeam", "actions", "trades", "pickOrderSwaps", "bans",
                          "benchEnabled", "benchChampions"}) {
    auto it = session.is_object() ? session.find(key) : session.end();
    // A missing member is hashed as null, the same as an explicit null. A session that is no
    // object gives null for each key instead of failing.
    parts[key] = session.is_object() && it != session.end() ? *it : nlohmann::json(nullptr);
  }
  const nlohmann::json* timer_phase = json::at(session, "/timer/phase");
  parts["timerPhase"] = timer_phase ? *timer_phase : nlohmann::json(nullptr);
  util::SipHasher13 h(0, 0);
  // The replace handler keeps dump from throwing on invalid UTF-8, for instance in a player's
  // text; such bytes are hashed in their replaced form.
  h.write(parts.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  h.write_u8(0xFF);
  return h.finish();
}

// A restarted client normally gets another pid or port and so another key, which ends continuity.
// A missing platform leaves the last part empty, as in "1234:5678:".
std::string session_key_of(const discover::LcuClientCandidate& c) {
  return std::to_string(c.pid) + ":" + std::to_string(c.port) + ":" + c.platform.value_or("");
}

// Starts at 1 for a first snapshot or another client, stays the same while phase, queue and
// fingerprint are equal, and otherwise grows by one. From revision 4, a changed fingerprint gives
// 5 and an identical next round gives 5 again.
std::uint64_t next_revision(const std::optional<RuntimeSnapshot>& stored, std::string_view key,
                            std::string_view phase, std::optional<std::int64_t> queue_id,
                            std::optional<std::uint64_t> fingerprint) {
  if (!stored || stored->session_key != key) return 1;
  if (stored->phase == phase && stored->queue_id == queue_id &&
      stored->champ_select_fingerprint == fingerprint) {
    return stored->revision;
  }
  return stored->revision + 1;
}

// Keeps, replaces or drops the stored session and gives its context for an Active phase. It reads
// data.snapshot as the previous round's state, so it must run before the new snapshot is stored.
std::optional<GameSessionContext> resolve_session_context(RuntimeData& data, const std::string& key,
                                                          const std::string& phase,
                                                          const GameflowMetadata& metadata,
                                                          Instant now) {
  PhaseGroup group = phase_group(phase);
  if (group == PhaseGroup::Ending) {
    // The generation counter is left alone, so a later session gets another id even with the same
    // client and no game id.
    data.session.reset();
    return std::nullopt;
  }
  if (group != PhaseGroup::Active) return std::nullopt;

  bool continuity;
  // With a snapshot, the previous round alone decides: same client and an Active phase. A round in
  // an Other phase in between therefore leads to a new session, although the old one was not
  // dropped.
  if (data.snapshot) {
    continuity = data.snapshot->session_key == key &&
                 phase_group(data.snapshot->phase) == PhaseGroup::Active;
  } else {
    // Without a snapshot there is no previous phase to go by, so time and ids decide. A session
    // last seen 30 seconds ago still continues, unless a known game or queue id contradicts it.
    continuity = data.session && data.session->session_key == key &&
                 now - data.session_seen_at <= kContinuityWindow &&
                 !both_differ(data.session->game_id, metadata.game_id) &&
                 !both_differ(data.session->queue_id, metadata.queue_id);
  }
  // The game id is checked on both paths: going from no id to 77 keeps the session, going from 77
  // to 78 starts a new one even with the phase Active throughout.
  bool reuse = data.session && data.session->session_key == key && continuity &&
               !both_differ(data.session->game_id, metadata.game_id);
  if (!reuse) {
    // Stops at the maximum instead of wrapping to 0, which would repeat earlier generations.
    if (data.generation != UINT64_MAX) ++data.generation;
    GameSession s;
    s.session_key = key;
    s.queue_id = metadata.queue_id;
    s.map_id = metadata.map_id;
    s.game_id = metadata.game_id;
    s.game_mode = metadata.game_mode;
    s.queue_type = metadata.queue_type;
    util::SipHasher13 h(0, 0);
    h.write(key);
    h.write_u8(0xFF);
    // The flag tells an absent game id from a game id of 0; the generation hashed below separates
    // sessions that share both key and game id.
    h.write_u64_le(metadata.game_id ? 1 : 0);
    if (metadata.game_id) h.write_u64_le(static_cast<std::uint64_t>(*metadata.game_id));
    h.write_u64_le(data.generation);
    s.session_id = hex16(h.finish());
    data.session = std::move(s);
  }
  GameSession& s = *data.session;
  // Known values overwrite and unknown ones leave what is stored, so a round with incomplete
  // metadata does not erase a queue or mode learned earlier.
  if (metadata.queue_id) s.queue_id = metadata.queue_id;
  if (metadata.map_id) s.map_id = metadata.map_id;
  if (metadata.game_id) s.game_id = metadata.game_id;
  if (metadata.game_mode) s.game_mode = metadata.game_mode;
  if (metadata.queue_type) s.queue_type = metadata.queue_type;
  // Set in Active rounds alone, so the continuity window counts from the last moment the session
  // was really seen.
  data.session_seen_at = now;

  auto mode = game_mode::classify_mode(s.queue_id, s.map_id, s.game_mode, s.queue_type);
  return GameSessionContext{s.session_id,
                            phase,
                            mode.kind,
                            mode.variant,
                            s.queue_id,
                            s.map_id,
                            std::move(mode.capabilities)};
}

namespace {

// The loop as its runner sees it: a failed round is logged in the runner's own
// words ("runtime round failed: <what>", at error level under "LCU").
util::PeriodicLoop runtime_periodic() {
  return {.name = "runtime", .target = "LCU"};
}

}  // namespace

// One round with its failures caught and logged. The spawned loop calls unguarded_round instead,
// as it is given the same PeriodicLoop settings to run under.
void RuntimeLoop::round(const host::App& app) {
  util::run_guarded(runtime_periodic(), [&] { unguarded_round(app); });
}

void RuntimeLoop::unguarded_round(const host::App& app) {
  // Cleared first, so just the branch without a connection marks the round as idle; other early
  // returns keep the normal pause.
  idle_ = false;
  auto state = app.states().try_get<state::LcuState>();
  auto runtime = app.states().try_get<LcuRuntime>();
  if (!state || !runtime) return;
  auto connection = state->connection();
  if (!connection) {
    // Clears the snapshot but not the session or its last seen time, which resolve_session_context
    // needs to recognise the same client when it returns.
    runtime->write([](RuntimeData& d) { d.snapshot.reset(); });
    idle_ = true;
    interval_ms_ = 800;
    // Forgetting the phase and metadata makes the next Active round read the session again, and
    // forgetting the last event lets it be sent again after a reconnect, even for the same
    // session.
    last_phase_.clear();
    metadata_ = {};
    last_emitted_.reset();
    client_.reset();
    return;
  }

  // The client is kept while port and token stay the same. The old one is dropped before building,
  // so a failed build leaves none and the next round tries again.
  if (!client_ || client_->port != connection->port || client_->token != connection->auth_token) {
    client_.reset();
    auto built = client::LcuClient::create(connection->port, connection->auth_token,
                                           state::kClientTimeoutSeconds, retry_sleep_,
                                           app.runtime().stop_token());
    if (!built) return;
    client_.emplace(CachedClient{connection->port, connection->auth_token, std::move(*built)});
  }
  const client::LcuClient& client = client_->client;

  auto phase_answer = client.get_json("/lol-gameflow/v1/gameflow-phase");
  // A failed phase read ends the round with the previous snapshot and interval untouched, so a
  // brief error does not look like the end of a game.
  if (!phase_answer) {
    VORN_LOG_DEBUG("LCU", "phase refresh failed: {}", phase_answer.error().text());
    return;
  }
  // An answer that is not a string counts as "None", an Ending phase, and therefore drops the
  // session.
  std::string phase = phase_answer->is_string() ? phase_answer->get<std::string>() : "None";
  bool active = phase_group(phase) == PhaseGroup::Active;

  if (active) {
    // Reads the session on a phase change and then repeats it each round until a queue id is
    // known, which spares a request in steady phases.
    if (phase != last_phase_ || !metadata_.queue_id) {
      auto session = client.get_json("/lol-gameflow/v1/session");
      if (session) {
        metadata_ = parse_gameflow_metadata(*session);
      } else {
        VORN_LOG_DEBUG("LCU", "game metadata refresh failed: {}", session.error().text());
      }
    }
  } else {
    // Outside Active phases the metadata is emptied, so the queue of a finished game does not
    // appear in the next snapshot.
    metadata_ = {};
  }

  std::shared_ptr<const nlohmann::json> champ_select;
  if (phase == "ChampSelect") {
    // Champ select is polled every 120 ms instead of 800 ms; the interval is set before the
    // request, so it holds even if that fails.
    interval_ms_ = 120;
    auto cs = client.get_json("/lol-champ-select/v1/session");
    if (cs) {
      champ_select = std::make_shared<const nlohmann::json>(std::move(*cs));
    } else {
      VORN_LOG_DEBUG("LCU", "champ select refresh failed: {}", cs.error().text());
    }
  } else {
    interval_ms_ = 800;
  }

  // Set after the metadata check above, which needs the phase of the round before.
  last_phase_ = phase;
  std::string key = session_key_of(*connection);
  Instant now = app.clock().steady_now();
  std::optional<std::uint64_t> fingerprint;
  // Must be taken before champ_select is moved into the snapshot. After a failed read there is no
  // fingerprint, and that by itself counts as a change for next_revision.
  if (champ_select) fingerprint = champ_select_fingerprint(*champ_select);

  // Revision, session and snapshot change within one write. Both helpers look at the old snapshot,
  // so replacing it has to come last.
  auto context = runtime->write([&](RuntimeData& d) {
    std::uint64_t revision = next_revision(d.snapshot, key, phase, metadata_.queue_id, fingerprint);
    auto ctx = resolve_session_context(d, key, phase, metadata_, now);
    d.snapshot = RuntimeSnapshot{key,         phase, metadata_.queue_id, std::move(champ_select),
                                 fingerprint, ctx,   revision,           now};
    return ctx;
  });

  if (context) {
    // The event goes out when the session id, mode or variant differs from the last one sent.
    // Metadata that arrives late can thus resolve the mode anew and send a second event for the
    // same session.
    auto id = std::make_tuple(context->session_id, context->mode, context->variant);
    if (!last_emitted_ || *last_emitted_ != id) {
      app.emit("game-session://mode-resolved", nlohmann::ordered_json(*context));
      last_emitted_ = std::move(id);
    }
  }
}

namespace {

util::LoopParts runtime_loop(host::App app, std::stop_token stop) {
  // Shared ownership, because the callbacks below outlive this function and must all see the same
  // interval and idle flag. The sleep function carries the stop token, so a client's retry pause
  // can end early on shutdown.
  auto loop = std::make_shared<RuntimeLoop>(
      [stop](std::chrono::milliseconds d) { util::sleep_for(stop, d); });
  auto lcu = app.states().try_get<state::LcuState>();
  // After a round without a client the next starts as one connects, with no pause.
  auto next = [loop, lcu]() -> std::chrono::nanoseconds {
    if (loop->idle() && lcu) return std::chrono::nanoseconds::zero();
    return std::chrono::milliseconds(loop->interval_ms());
  };
  util::PeriodicLoop periodic = runtime_periodic();
  periodic.first_delay = periodic.period = std::chrono::milliseconds(loop->interval_ms());
  // Returns true at once unless the last round was idle; then it waits for a connection and passes
  // on the result of that wait.
  periodic.idle_wait = [loop, lcu](std::stop_token s) {
    return !loop->idle() || !lcu || lcu->wait_connected(s);
  };
  periodic.failure_pause = next;
  return {std::move(periodic), [loop, app = std::move(app), next](std::stop_token) {
            loop->unguarded_round(app);
            // Evaluated after the round, so the pause follows the interval that round has just
            // chosen, such as 120 ms on entering champ select.
            return next();
          }};
}

}  // namespace

// The lambda holds its own copy of `app`, so the loop does not depend on the caller's reference
// staying alive.
void spawn_runtime_loop(host::App& app) {
  util::spawn_periodic_loop(app.runtime(), "lcu-runtime",
                            [app](std::stop_token stop) { return runtime_loop(app, stop); });
}

}  // namespace vorn::lcu::runtime
