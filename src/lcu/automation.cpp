#include "lcu/automation.h"

#include "json/lenient.h"
#include "lcu/config.h"
#include "lcu/state.h"
#include "logging/failure_log.h"
#include "modes/aram/shared/bench_swap.h"
#include "util/periodic_loop.h"
#include "util/runtime.h"

namespace vorn::lcu::automation {
namespace {

// "game:ID" from the session's integer "gameId" (not 0), else "session:ID"
// from the game session the runtime resolved, else empty (unknown).
std::string select_identity(const runtime::RuntimeSnapshot& snapshot,
                            const nlohmann::json& session) {
  if (auto id = vorn::json::as_i64(vorn::json::member(session, "gameId")); id && *id != 0)
    return "game:" + std::to_string(*id);
  if (snapshot.context && !snapshot.context->session_id.empty())
    return "session:" + snapshot.context->session_id;
  return {};
}

// The loop as its runner sees it; a failed pass keeps its own text, at debug level.
util::PeriodicLoop automation_periodic() {
  return {.name = "automation",
          .target = "LCU",
          .first_delay = kPassPeriod,
          .period = kPassPeriod,
          .log_failure = [](const std::exception* e) {
            logging::log_failure(logging::Level::Debug, "LCU", "automation pass failed", e);
          }};
}

}  // namespace

void AutomationLoop::pass(const host::App& app) {
  util::run_guarded(automation_periodic(), [&] { unguarded_pass(app); });
}

void AutomationLoop::unguarded_pass(const host::App& app) {
  idle_ = false;
  auto lcu = app.states().try_get<state::LcuState>();
  auto runtime = app.states().try_get<runtime::LcuRuntime>();
  auto config = app.states().try_get<config::ConfigState>();
  if (!lcu || !runtime || !config) return;

  auto connection = lcu->connection();
  if (!connection) {
    last_phase_.clear();
    last_select_.clear();
    paths_key_.clear();
    accept_paths_ = {};
    state_->reset();
    idle_ = true;
    return;
  }
  auto client =
      client::LcuClient::create(connection->port, connection->auth_token, kClientTimeoutSeconds);
  if (!client) return;
  auto snapshot = runtime->snapshot();
  if (!snapshot) return;
  run_on(*snapshot, *client, config->aux_config(), *runtime, runtime::session_key_of(*connection),
         app.clock());
}

void AutomationLoop::run_on(const runtime::RuntimeSnapshot& snapshot,
                            const client::LcuClient& client, const config::AuxConfig& settings,
                            const runtime::LcuRuntime& runtime, const std::string& connection_key,
                            const util::Clock& clock) {
  if (snapshot.session_key != connection_key) return;
  if (clock.steady_now() - snapshot.updated_at > kMaxSnapshotAge) return;

  if (connection_key != paths_key_) {
    paths_key_ = connection_key;
    accept_paths_ = {};
  }
  if (snapshot.phase != last_phase_) {
    state_->reset();
    last_phase_ = snapshot.phase;
    last_select_.clear();
  }
  StepContext ctx{client,         settings, *state_, runtime,
                  connection_key, clock,    wait_,   snapshot.updated_at,
                  &accept_paths_};
  if (snapshot.phase == "Reconnect") {
    if (settings.auto_reconnect) reconnect(ctx);
  } else if (snapshot.phase == "ReadyCheck") {
    handle_ready_check(ctx);
  } else if (snapshot.phase == "ChampSelect" && snapshot.champ_select) {
    const nlohmann::json& session = *snapshot.champ_select;
    if (auto id = select_identity(snapshot, session); !id.empty()) {
      if (!last_select_.empty() && id != last_select_) state_->reset();
      last_select_ = std::move(id);
    }
    accept_swaps_and_trades(ctx, session);
    auto_ban(ctx, session);
    declare_pick(ctx, session);
    auto_lock_in(ctx, session);
  }
}

util::LoopParts automation_loop(host::App app, std::shared_ptr<AutomationState> state,
                                std::stop_token stop) {
  auto loop = std::make_shared<AutomationLoop>(
      std::move(state), [stop](std::chrono::milliseconds d) { return util::sleep_for(stop, d); });
  auto lcu = app.states().try_get<state::LcuState>();
  util::PeriodicLoop periodic = automation_periodic();
  periodic.idle_wait = [loop, lcu](std::stop_token s) {
    return !loop->idle() || !lcu || lcu->wait_connected(s);
  };
  return {std::move(periodic), [loop, app = std::move(app)](std::stop_token) {
            loop->unguarded_pass(app);
            return std::chrono::nanoseconds(kPassPeriod);
          }};
}

void spawn_tasks(host::App& app) {
  auto state = std::make_shared<AutomationState>();
  util::spawn_periodic_loop(app.runtime(), "automation", [app, state](std::stop_token stop) {
    return automation_loop(app, state, stop);
  });
  modes::aram::shared::bench_swap::spawn_swap_loop(app);
}

}  // namespace vorn::lcu::automation
