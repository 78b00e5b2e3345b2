// The bench-swap loop: one round per chosen interval (30 to 250 ms), each
// reading the runtime snapshot and, while a target is reserved and on the
// bench, asking the League client once to swap it in.
#include <limits>

#include "lcu/automation/session.h"
#include "lcu/config.h"
#include "lcu/runtime.h"
#include "lcu/state.h"
#include "logging/failure_log.h"
#include "logging/log.h"
#include "modes/aram/shared/bench_swap.h"
#include "util/periodic_loop.h"
#include "util/runtime.h"

namespace vorn::modes::aram::shared::bench_swap {

using std::chrono::milliseconds;

namespace {

constexpr milliseconds kIdleWait{250};
constexpr milliseconds kNoSessionWait{80};
constexpr milliseconds kHeldWait{120};
constexpr milliseconds kTakenWait{80};
constexpr milliseconds kSwappedWait{80};
constexpr milliseconds kRacingRetry{30};
constexpr milliseconds kRetry{180};
// A time left at or below this opens the racing window, which stays open this
// long after the last round that saw such a time left.
constexpr std::int64_t kRacingThresholdMs = 2500;
constexpr std::chrono::seconds kRacingWindow{4};

// The loop as its runner sees it; a failed round keeps its own text, at debug
// level. The pauses are the round's: the first is the idle interval.
util::PeriodicLoop swap_periodic() {
  return {.name = "bench-swap",
          .target = "LCU",
          .first_delay = kIdleWait,
          .period = kIdleWait,
          .log_failure = [](const std::exception* e) {
            logging::log_failure(logging::Level::Debug, "LCU", "bench swap round failed", e);
          }};
}

}  // namespace

void SwapLoop::forget_round() {
  last_key_.clear();
  last_target_ = 0;
  attempts_ = 0;
  racing_deadline_.reset();
}

void SwapLoop::round(const host::App& app) {
  util::run_guarded(swap_periodic(), [&] { unguarded_round(app); });
}

void SwapLoop::unguarded_round(const host::App& app) {
  idle_ = false;
  interval_ = kIdleWait;
  auto lcu = app.states().try_get<lcu::state::LcuState>();
  auto runtime = app.states().try_get<lcu::runtime::LcuRuntime>();
  auto config = app.states().try_get<lcu::config::ConfigState>();
  auto swap = app.states().try_get<MayhemSwapState>();
  if (!lcu || !runtime || !config || !swap) return;

  auto connection = lcu->connection();
  if (!connection) {
    forget_round();
    client_.reset();
    reset(*swap, kWaitingForQueue);
    idle_ = true;
    return;
  }
  auto snapshot = runtime->snapshot();
  if (!snapshot) {
    forget_round();
    reset(*swap, kWaitingForQueue);
    idle_ = true;
    return;
  }
  auto settings = config->aux_config();
  const auto now = app.clock().steady_now();
  const bool in_select = snapshot->phase == "ChampSelect" && is_aram_queue(snapshot->queue_id);
  if (!in_select || now - snapshot->updated_at > kMaxSnapshotAge) {
    // A snapshot that is only late (same client, same champion select) says
    // nothing new: keep the record, and with it the user's reservation.
    if (in_select && snapshot->session_key == lcu::runtime::session_key_of(*connection)) {
      interval_ = kNoSessionWait;
      return;
    }
    forget_round();
    reset(*swap, kWaitingForQueue);
    return;
  }
  if (!snapshot->champ_select) {
    interval_ = kNoSessionWait;
    return;
  }
  const nlohmann::json& session = *snapshot->champ_select;
  const std::string key = session_key(snapshot->session_key, session);
  const std::int64_t target = enter_session(*swap, key).target_champion_id;
  if (key != last_key_ || target != last_target_) {
    last_key_ = key;
    last_target_ = target;
    attempts_ = 0;
    racing_deadline_.reset();
  }
  auto report = [&](std::string_view status, milliseconds retry, std::uint32_t attempts,
                    std::string_view error) {
    update_status(*swap, key, target, status, target, static_cast<std::uint64_t>(retry.count()),
                  attempts, error);
  };

  if (target == 0 || !settings.auto_mayhem_bench_swap) return report(kDisabled, {}, 0, "");
  if (local_champion(session) == target) {
    report(kSuccess, {}, attempts_, "");
    interval_ = kHeldWait;
    return;
  }
  if (!bench_enabled(session)) {
    report(kTargetTaken, {}, attempts_, "");
    interval_ = kTakenWait;
    return;
  }
  auto bench = bench_champion_ids(session);
  if (std::find(bench.begin(), bench.end(), target) == bench.end()) {
    report(kTargetTaken, {}, attempts_, "");
    interval_ = kTakenWait;
    return;
  }

  auto left = lcu::automation::int_at(session, {"timer", "adjustedTimeLeftInPhase"});
  if (left && *left >= 0 && *left <= kRacingThresholdMs) racing_deadline_ = now + kRacingWindow;
  const bool racing = racing_deadline_ && now <= *racing_deadline_;
  const milliseconds retry = racing ? kRacingRetry : kRetry;

  if (!client_ || client_->key != snapshot->session_key) {
    client_.reset();
    auto built = lcu::client::LcuClient::create(connection->port, connection->auth_token,
                                                kClientTimeoutSeconds);
    if (!built) {
      report(kClientError, retry, attempts_, "LCU HTTP client unavailable");
      interval_ = kRetry;
      return;
    }
    client_.emplace(CachedClient{snapshot->session_key, std::move(*built)});
  }

  if (attempts_ < std::numeric_limits<std::uint32_t>::max()) ++attempts_;
  auto swapped =
      client_->client.post("/lol-champ-select/v1/session/bench/swap/" + std::to_string(target));
  if (swapped) {
    report(kSuccess, retry, attempts_, "");
    VORN_LOG_INFO("VORN", "ARAM bench swap completed for champion {} after {} attempts", target,
                  attempts_);
    interval_ = kSwappedWait;
    return;
  }
  const std::string error = swapped.error().text();
  report(racing ? kRacing : kArmed, retry, attempts_, error);
  VORN_LOG_DEBUG("LCU", "ARAM bench swap attempt {} for {} failed: {}", attempts_, target, error);
  interval_ = retry;
}

namespace {

util::LoopParts swap_loop(host::App app) {
  auto loop = std::make_shared<SwapLoop>();
  auto runtime = app.states().try_get<lcu::runtime::LcuRuntime>();
  util::PeriodicLoop periodic = swap_periodic();
  periodic.idle_wait = [loop, runtime](std::stop_token s) {
    return !loop->idle() || !runtime || runtime->wait_for_snapshot(s);
  };
  // A round that threw waits the interval it left, as one that returned does.
  periodic.failure_pause = [loop]() -> std::chrono::nanoseconds { return loop->interval(); };
  return {std::move(periodic), [loop, app = std::move(app)](std::stop_token) {
            loop->unguarded_round(app);
            return std::chrono::nanoseconds(loop->interval());
          }};
}

}  // namespace

void spawn_swap_loop(host::App& app) {
  util::spawn_periodic_loop(app.runtime(), "bench-swap",
                            [app](std::stop_token) { return swap_loop(app); });
}

}  // namespace vorn::modes::aram::shared::bench_swap
