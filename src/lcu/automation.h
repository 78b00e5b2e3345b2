#pragma once
// The champion-select automation: one background loop that, while the
// matching settings are on, sends the reconnect request, answers the ready
// check, accepts incoming pick-order swaps and champion trades, and bans,
// hovers and locks in the player's pick. It reads the phase and the session
// only from the runtime snapshot and acts only on a snapshot of the connected
// client that is at most 3 s old. It writes no log lines and emits nothing:
// its only effects are requests to the League client.
//
// Threads: the loop runs on one thread of its own. AutomationState is touched
// only by that thread; its lock is still taken for one check or one change at
// a time and never across a request or a wait.
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <shared_mutex>
#include <stop_token>
#include <string>

#include "host/app.h"
#include "lcu/client.h"
#include "lcu/config.h"
#include "lcu/runtime.h"
#include "util/clock.h"
#include "util/periodic_loop.h"

namespace vorn::lcu::automation {

inline constexpr std::chrono::milliseconds kPassPeriod{800};
inline constexpr std::uint64_t kClientTimeoutSeconds = 8;
inline constexpr std::chrono::seconds kMaxSnapshotAge{3};
inline constexpr std::uint32_t kMaxAcceptDelaySeconds = 11;
inline constexpr std::uint32_t kMaxBanDelaySeconds = 25;
// The lock-in is sent this long before the phase's timer runs out.
inline constexpr std::chrono::milliseconds kLockInMargin{1000};
// An accept that failed is sent again for the same id after this long at the
// earliest (a pass comes every 800 ms).
inline constexpr std::chrono::seconds kOfferRetryGap{1};

// The incoming offers of one session list ("pickOrderSwaps" or "trades"): ids
// are per list, so each list keeps its own.
struct OfferIds {
  std::set<std::int64_t> handled;  // accepted
  // When the accept of an id not yet accepted was last sent.
  std::map<std::int64_t, util::Clock::SteadyTime> last_sent;
  bool operator==(const OfferIds&) const = default;
};

struct AutomationFlags {
  OfferIds swaps;
  OfferIds trades;
  bool pick_declared = false;
  bool ban_done = false;
  bool lock_armed = false;
  bool ready_check_busy = false;
  bool reconnect_done = false;
  bool operator==(const AutomationFlags&) const = default;
};

class AutomationState {
 public:
  AutomationFlags copy() const {
    std::shared_lock lock(mutex_);
    return data_;
  }
  template <class F>
  auto read(F&& fn) const {
    std::shared_lock lock(mutex_);
    return fn(static_cast<const AutomationFlags&>(data_));
  }
  template <class F>
  auto write(F&& fn) {
    std::unique_lock lock(mutex_);
    return fn(data_);
  }
  void reset() {
    write([](AutomationFlags& d) { d = AutomationFlags{}; });
  }

 private:
  mutable std::shared_mutex mutex_;
  AutomationFlags data_;
};

// Which of its two paths a client takes an accept on. Current clients serve
// "/pick-order-swaps/{id}/accept" and "/champion-swaps/{id}/accept"; older ones
// "/swaps/{id}/accept" and "/trades/{id}/accept". Unknown until one of them
// answered with anything but 404; then kept for the connection.
enum class AcceptPath { Unknown, Current, Older };
struct AcceptPaths {
  AcceptPath swaps = AcceptPath::Unknown;
  AcceptPath trades = AcceptPath::Unknown;
  bool operator==(const AcceptPaths&) const = default;
};

// How a step waits: true after the full wait, false when the program stops
// during it (the step then ends without a request).
using Wait = std::function<bool(std::chrono::milliseconds)>;

// What every step of one pass works with.
struct StepContext {
  const client::LcuClient& client;
  const config::AuxConfig& settings;
  AutomationState& state;
  const runtime::LcuRuntime& runtime;
  const std::string& connection_key;
  const util::Clock& clock;
  const Wait& wait;
  // When the runtime loop took the session the pass works on.
  util::Clock::SteadyTime session_taken_at{};
  // The accept paths of this connection; outlives the phase's flags.
  AcceptPaths* accept_paths = nullptr;
};

// The steps, in the order a pass runs them.
void reconnect(const StepContext& ctx);
void handle_ready_check(const StepContext& ctx);
void accept_swaps_and_trades(const StepContext& ctx, const nlohmann::json& session);
void auto_ban(const StepContext& ctx, const nlohmann::json& session);
void declare_pick(const StepContext& ctx, const nlohmann::json& session);
void auto_lock_in(const StepContext& ctx, const nlohmann::json& session);

// The champion-select session (shared with the runtime's snapshot) when that
// snapshot belongs to `connection_key` and is in "ChampSelect" (whatever its
// age), else none.
std::shared_ptr<const nlohmann::json> fresh_champ_select(const runtime::LcuRuntime& runtime,
                                                         const std::string& connection_key);
// PATCH /lol-champ-select/v1/session/actions/{id}; true on a 2xx answer.
bool patch_action(const client::LcuClient& client, std::int64_t action_id,
                  const nlohmann::json& body);

// The loop's memory between passes and one pass.
class AutomationLoop {
 public:
  AutomationLoop(std::shared_ptr<AutomationState> state, Wait wait)
      : state_(std::move(state)), wait_(std::move(wait)) {}

  // One pass without the pause before it: finds the states, the connection,
  // builds the pass's client and runs `run_on`. Never throws: a pass that
  // throws is logged as the loop logs it ("automation pass failed: <what>").
  void pass(const host::App& app);
  // The same pass letting what it throws through, to the loop's runner.
  void unguarded_pass(const host::App& app);

  // The pass from the freshness check on, with the pass's client and settings.
  void run_on(const runtime::RuntimeSnapshot& snapshot, const client::LcuClient& client,
              const config::AuxConfig& settings, const runtime::LcuRuntime& runtime,
              const std::string& connection_key, const util::Clock& clock);

  const std::string& last_phase() const { return last_phase_; }
  AutomationState& state() { return *state_; }
  // The last pass found no client: nothing changes until one connects.
  bool idle() const { return idle_; }
  const AcceptPaths& accept_paths() const { return accept_paths_; }

 private:
  std::shared_ptr<AutomationState> state_;
  Wait wait_;
  std::string last_phase_;
  // The identity of the champion select the flags belong to ("game:ID" or
  // "session:ID"); a new one resets the flags even without a phase change in
  // between, which a long wait inside a pass can hide.
  std::string last_select_;
  bool idle_ = false;
  // The connection the accept paths were learnt on.
  std::string paths_key_;
  AcceptPaths accept_paths_;
};

// The loop as the program runs it (util::spawn_periodic_loop builds it on its
// thread with the loop's stop token): a pass every 800 ms (counted from the end
// of the previous one) until stopped; after a pass without a client, the pause
// starts when one connects.
util::LoopParts automation_loop(host::App app, std::shared_ptr<AutomationState> state,
                                std::stop_token stop);

// Starts the automation loop, then the bench-swap loop.
void spawn_tasks(host::App& app);

}  // namespace vorn::lcu::automation
