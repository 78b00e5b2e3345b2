#pragma once
// The ARAM bench swap: in ARAM (queue 450) and ARAM Mayhem (queue 2400)
// champion select the user reserves one bench champion, the target, and the
// swap loop asks the League client again and again to swap the player's
// champion with it while it is on the bench, every 30 ms once at most 2.5 s
// of the phase are left. MayhemSwapState is the record the loop writes and
// the two bench commands read and change.
//
// Threads: MayhemSwapState is shared by the loop and the commands; every
// operation holds its lock for one change or one copy, never across a request
// or a wait. The loop's own memory (SwapLoop) is touched by its thread only.
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "host/app.h"
#include "host/dispatcher.h"
#include "lcu/client.h"

namespace vorn::modes::aram::shared::bench_swap {

inline constexpr std::string_view kWaitingForQueue = "waiting_for_queue";
inline constexpr std::string_view kDisabled = "disabled";
inline constexpr std::string_view kArmed = "armed";
inline constexpr std::string_view kRacing = "racing";
inline constexpr std::string_view kSuccess = "success";
inline constexpr std::string_view kTargetTaken = "target_taken";
inline constexpr std::string_view kClientError = "client_error";

inline constexpr std::int64_t kAramQueue = 450;
inline constexpr std::int64_t kAramMayhemQueue = 2400;
inline constexpr std::chrono::seconds kMaxSnapshotAge{2};
inline constexpr std::uint64_t kClientTimeoutSeconds = 2;

struct SwapRecord {
  std::string session_key;  // the swap key; empty when idle
  std::string status{kWaitingForQueue};
  std::string last_error;
  std::int64_t target_champion_id = 0;
  std::int64_t active_target_id = 0;
  std::uint64_t retry_interval_ms = 0;
  std::uint32_t attempt_count = 0;
  bool operator==(const SwapRecord&) const = default;
};

class MayhemSwapState {
 public:
  static std::shared_ptr<MayhemSwapState> create() { return std::make_shared<MayhemSwapState>(); }
  SwapRecord copy() const {
    std::shared_lock lock(mutex_);
    return record_;
  }
  template <class F>
  auto write(F&& fn) {
    std::unique_lock lock(mutex_);
    return fn(record_);
  }

 private:
  mutable std::shared_mutex mutex_;
  SwapRecord record_;
};

// Replaces the whole record: empty key, `status`, no error, all numbers 0.
void reset(MayhemSwapState& state, std::string_view status);
// A new key starts a fresh record ("disabled", no target); the same key keeps
// it. Returns a copy after the change.
SwapRecord enter_session(MayhemSwapState& state, const std::string& key);
// Writes a report only while the record still has this key and target, so a
// report about a target the user has since changed or cleared is dropped.
void update_status(MayhemSwapState& state, const std::string& key, std::int64_t target,
                   std::string_view status, std::int64_t active_target,
                   std::uint64_t retry_interval_ms, std::uint32_t attempt_count,
                   std::string_view error);
void set_target(MayhemSwapState& state, const std::string& key, std::int64_t champion_id);
void clear_target(MayhemSwapState& state);

// Readers of the champion-select session (integers as JSON integers within
// the signed 64-bit range; anything else is absent). None throws.
std::string session_key(std::string_view runtime_session_key, const nlohmann::json& session);
std::int64_t local_champion(const nlohmann::json& session);
bool bench_enabled(const nlohmann::json& session);
std::vector<std::int64_t> bench_champion_ids(const nlohmann::json& session);
bool is_aram_queue(std::optional<std::int64_t> queue_id);

// The loop's private memory and one round.
class SwapLoop {
 public:
  // One round without the wait before it. Never throws: a round that throws is
  // logged as the loop logs it ("bench swap round failed: <what>").
  void round(const host::App& app);
  // The same round letting what it throws through, to the loop's runner.
  void unguarded_round(const host::App& app);
  std::chrono::milliseconds interval() const { return interval_; }
  std::uint32_t attempts() const { return attempts_; }
  // The last round found no client or no runtime snapshot: nothing changes until
  // the runtime stores one.
  bool idle() const { return idle_; }
  const lcu::client::LcuClient* client() const { return client_ ? &client_->client : nullptr; }

 private:
  struct CachedClient {
    std::string key;  // the runtime session key it was built for
    lcu::client::LcuClient client;
  };
  void forget_round();

  std::chrono::milliseconds interval_{250};
  std::string last_key_;
  std::int64_t last_target_ = 0;
  std::uint32_t attempts_ = 0;
  std::optional<std::chrono::steady_clock::time_point> racing_deadline_;
  std::optional<CachedClient> client_;
  bool idle_ = false;
};

// Starts the loop: a round after each chosen interval until stopped; after an
// idle round, the interval starts when the runtime stores a snapshot.
void spawn_swap_loop(host::App& app);

// get_mayhem_bench and set_mayhem_swap_target.
void register_bench_swap_commands(host::CommandTable& table);

}  // namespace vorn::modes::aram::shared::bench_swap
