#pragma once
// The runtime loop and its shared snapshot: the gameflow phase, the game
// session's metadata and, in champion select, the champion-select session,
// with a revision counter that moves only when something that matters changed,
// and the identity and resolved mode of the current game session.
//
// The loop is the only writer. It holds the lock only to compute and store the
// new snapshot, after all requests of the round, and never together with
// LcuState's lock.
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <tuple>

#include "host/app.h"
#include "lcu/client.h"
#include "lcu/discover.h"
#include "lcu/game_mode.h"
#include "util/clock.h"

namespace vorn::lcu::runtime {

using game_mode::GameSessionContext;
using Instant = util::Clock::SteadyTime;

struct RuntimeSnapshot {
  std::string session_key;  // "pid:port:platform" of the connection
  std::string phase;
  std::optional<std::int64_t> queue_id;
  // Shared, never changed once stored: a copy of the snapshot copies no tree.
  std::shared_ptr<const nlohmann::json> champ_select;
  std::optional<std::uint64_t> champ_select_fingerprint;
  std::optional<GameSessionContext> context;
  std::uint64_t revision = 0;
  Instant updated_at{};
};

struct GameSession {
  std::string session_key;
  std::string session_id;  // 16 lower-case hex digits
  std::optional<std::int64_t> queue_id, map_id, game_id;
  std::optional<std::string> game_mode, queue_type;
};

struct GameflowMetadata {
  std::optional<std::int64_t> queue_id, map_id, game_id;
  std::optional<std::string> game_mode, queue_type;
  bool operator==(const GameflowMetadata&) const = default;
};

// The fields behind LcuRuntime's lock.
struct RuntimeData {
  std::optional<RuntimeSnapshot> snapshot;
  std::optional<GameSession> session;
  Instant session_seen_at{};
  std::uint64_t generation = 0;
};

class LcuRuntime {
 public:
  // A copy of the current snapshot (the champion-select session shared with
  // the stored one), or none.
  std::optional<RuntimeSnapshot> snapshot() const {
    std::shared_lock lock(mutex_);
    return data_.snapshot;
  }
  // Blocks while there is no snapshot; false when `stop` came first. The loops
  // that have nothing to do without one wait here instead of waking on their
  // period.
  bool wait_for_snapshot(std::stop_token stop) const {
    std::shared_lock lock(mutex_);
    return stored_.wait(lock, stop, [&] { return data_.snapshot.has_value(); });
  }
  // Runs `fn(RuntimeData&)` under the write lock (the loop, and tests).
  template <class F>
  auto write(F&& fn) {
    std::unique_lock lock(mutex_);
    // Declared after the lock, so it wakes the waiters while the lock is still held.
    struct WakeWaiters {
      const LcuRuntime& runtime;
      ~WakeWaiters() {
        if (runtime.data_.snapshot) runtime.stored_.notify_all();
      }
    } wake{*this};
    return fn(data_);
  }

 private:
  mutable std::shared_mutex mutex_;
  mutable std::condition_variable_any stored_;  // a snapshot was stored
  RuntimeData data_;
};

enum class PhaseGroup { Active, Ending, Other };
PhaseGroup phase_group(std::string_view phase);

std::optional<std::int64_t> first_i64_at(const nlohmann::json& value,
                                         std::initializer_list<std::string_view> pointers);
std::optional<std::string> first_string_at(const nlohmann::json& value,
                                           std::initializer_list<std::string_view> pointers);
GameflowMetadata parse_gameflow_metadata(const nlohmann::json& session);
std::uint64_t champ_select_fingerprint(const nlohmann::json& session);
std::string session_key_of(const discover::LcuClientCandidate& connection);

// Revision of a new snapshot against the stored one.
std::uint64_t next_revision(const std::optional<RuntimeSnapshot>& stored, std::string_view key,
                            std::string_view phase, std::optional<std::int64_t> queue_id,
                            std::optional<std::uint64_t> fingerprint);

// Keeps, replaces or ends the session for this round and gives the context
// (active phases only). `data.snapshot` is still the previous round's.
std::optional<GameSessionContext> resolve_session_context(RuntimeData& data,
                                                          const std::string& session_key,
                                                          const std::string& phase,
                                                          const GameflowMetadata& metadata,
                                                          Instant now);

// The loop's own state between rounds, and one round.
class RuntimeLoop {
 public:
  explicit RuntimeLoop(client::RetrySleep retry_sleep = {})
      : retry_sleep_(std::move(retry_sleep)) {}
  // One round without the pause before it. Never throws: a round that throws is
  // logged as the loop logs it ("runtime round failed: <what>").
  void round(const host::App& app);
  // The same round letting what it throws through, to the loop's runner.
  void unguarded_round(const host::App& app);
  std::uint64_t interval_ms() const { return interval_ms_; }
  // The last round found no client: nothing changes until one connects.
  bool idle() const { return idle_; }
  // The round's client, kept while the connection's port and token stay the
  // same, so its TLS connection is reused (the 120 ms rounds would otherwise
  // pay a handshake each). Test and benchmark view.
  const client::LcuClient* client() const { return client_ ? &client_->client : nullptr; }

 private:
  struct CachedClient {
    std::uint16_t port;
    std::string token;
    client::LcuClient client;
  };
  client::RetrySleep retry_sleep_;
  std::uint64_t interval_ms_ = 800;
  bool idle_ = false;
  std::string last_phase_;
  GameflowMetadata metadata_;
  std::optional<std::tuple<std::string, game_mode::ModeKind, std::optional<game_mode::ModeVariant>>>
      last_emitted_;
  std::optional<CachedClient> client_;
};

// Starts the loop: it sleeps interval_ms, runs a round, until stopped. After a
// round without a client it waits for one instead, and the next round starts
// as it connects.
void spawn_runtime_loop(host::App& app);

}  // namespace vorn::lcu::runtime
