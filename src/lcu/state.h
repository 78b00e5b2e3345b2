#pragma once
// Which League client the program talks to, and the status the page sees.
//
// LcuState is shared by every command and loop; its lock is held only to copy
// or store fields, never across a request, a process listing, a sleep or an
// event. The status loop is its main writer (every 2 s).
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <string>

#include "host/app.h"
#include "lcu/client.h"
#include "lcu/discover.h"
#include "platform/process_list.h"
#include "util/result.h"

namespace vorn::lcu::state {

using discover::LcuClientCandidate;
using error::LcuError;

struct LcuStatus {
  bool connected = false;
  std::optional<std::uint32_t> pid;
  std::optional<std::uint16_t> port;
  std::optional<std::string> platform;
  std::optional<std::string> summoner_name;
  std::optional<std::string> error;
  bool operator==(const LcuStatus&) const = default;
};
// {"connected","pid","port","platform","summonerName","error"}, all always present.
void to_json(nlohmann::ordered_json& j, const LcuStatus& status);

inline constexpr std::uint64_t kClientTimeoutSeconds = 5;
inline constexpr std::chrono::seconds kStatusPeriod{2};
inline constexpr std::chrono::seconds kSummonerRefresh{10};

class LcuState {
 public:
  // `processes` is the process table discovery reads (the system's by default).
  explicit LcuState(
      std::shared_ptr<const platform::ProcessList> processes = platform::system_process_list());

  // A client for the connection in use (5 s time-out), or Disconnected /
  // Transport (the client cannot be built).
  std::expected<client::LcuClient, LcuError> client() const;
  std::optional<LcuClientCandidate> connection() const;
  // Blocks while no client is connected; false when `stop` came first. The loops
  // that have nothing to do without a client wait here instead of waking on
  // their period.
  bool wait_connected(std::stop_token stop) const;
  LcuStatus status() const;
  // Prefers `pid` from the next status round on; "client pid N not found"
  // when no running client has it.
  Result<void> select(std::uint32_t pid);

  const platform::ProcessList& processes() const { return *processes_; }

  // Test hook: how the status round's GET retry waits (default: a real sleep).
  void set_retry_sleep(client::RetrySleep sleep) { retry_sleep_ = std::move(sleep); }
  // The program's stop token for the clients client() builds; set once, by
  // spawn_status_loop, before any task can call client().
  void set_stop_token(std::stop_token stop) { stop_ = std::move(stop); }

 private:
  friend LcuStatus status_round(const host::App& app, LcuState& state);

  std::shared_ptr<const platform::ProcessList> processes_;
  client::RetrySleep retry_sleep_;
  std::stop_token stop_;
  mutable std::shared_mutex mutex_;
  mutable std::condition_variable_any connected_;  // a connection was stored
  LcuStatus status_;
  std::optional<LcuClientCandidate> connection_;
  std::optional<std::uint32_t> selected_pid_;
  std::optional<util::Clock::SteadyTime> last_refresh_;
};

// One round of the status loop (without its pause): lists the clients, picks
// one, reads its summoner unless the stored status is fresh, stores the result
// and emits "lcu://status". Never throws.
LcuStatus status_round(const host::App& app, LcuState& state);

// Starts the status loop with the registered LcuState (does nothing without
// one): a round at once, then every 2 s until stopped.
void spawn_status_loop(host::App& app);

}  // namespace vorn::lcu::state
