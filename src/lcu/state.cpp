/*
 * Finds running clients, checks one by reading its summoner, and keeps the connection that the
 * rest of the program builds its requests from. status_round() is the producer: it lists, picks,
 * probes, stores under the lock and emits. client(), connection() and wait_connected() only read
 * what it stored, while select() just leaves a pid for a later round to pick up. The stop token
 * has to be set before the loop is spawned, since client() reads it without the lock.
 */
#include "lcu/state.h"

#include <mutex>

#include "json/record.h"
#include "lcu/game/display_name.h"
#include "logging/log.h"
#include "util/periodic_loop.h"

namespace vorn::lcu::state {

const json::Record<LcuStatus>& record_of(json::Tag<LcuStatus>) {
  using R = LcuStatus;
  // Built once, on the first call, and shared by later ones; the quoted names are the JSON keys.
  static const json::Record<R> record("LcuStatus",
                                      {
                                          json::field<&R::connected>("connected"),
                                          json::field<&R::pid>("pid"),
                                          json::field<&R::port>("port"),
                                          json::field<&R::platform>("platform"),
                                          json::field<&R::summoner_name>("summonerName"),
                                          json::field<&R::error>("error"),
                                      });
  return record;
}

void to_json(nlohmann::ordered_json& j, const LcuStatus& s) {
  j = json::write(s);
}

LcuState::LcuState(std::shared_ptr<const platform::ProcessList> processes)
    : processes_(std::move(processes)) {}

std::expected<client::LcuClient, LcuError> LcuState::client() const {
  // connection() returns a copy and releases the lock, so the client is built without holding it.
  std::optional<LcuClientCandidate> c = connection();
  if (!c) return std::unexpected(LcuError::disconnected());
  auto built = client::LcuClient::create(c->port, c->auth_token, kClientTimeoutSeconds, {}, stop_);
  if (!built) return std::unexpected(LcuError::transport(built.error()));
  return std::move(*built);
}

std::optional<LcuClientCandidate> LcuState::connection() const {
  std::shared_lock lock(mutex_);
  return connection_;
}

bool LcuState::wait_connected(std::stop_token stop) const {
  std::shared_lock lock(mutex_);
  // The predicate is tested before blocking, so a connection that is already stored returns at
  // once. The wait gives up the shared lock, which lets status_round() store one.
  return connected_.wait(lock, stop, [&] { return connection_.has_value(); });
}

LcuStatus LcuState::status() const {
  std::shared_lock lock(mutex_);
  return status_;
}

// Only records the preference: connection_ stays as it is until a status round has probed the new
// target.
Result<void> LcuState::select(std::uint32_t pid) {
  auto list = discover::discover_clients(*processes_);
  bool listed = std::any_of(list.begin(), list.end(), [&](const auto& c) { return c.pid == pid; });
  if (!listed) return std::unexpected("client pid " + std::to_string(pid) + " not found");
  std::unique_lock lock(mutex_);
  selected_pid_ = pid;
  return {};
}

LcuStatus status_round(const host::App& app, LcuState& state) {
  auto list = discover::discover_clients(*state.processes_);
  std::optional<std::uint32_t> selected;
  {
    std::shared_lock lock(state.mutex_);
    selected = state.selected_pid_;
  }

  LcuStatus status;
  std::optional<LcuClientCandidate> target;
  bool reused = false;
  if (!list.empty()) {
    // The first listed client is the default and a selected pid wins if still listed. With pids 10
    // and 20 listed, selecting 20 gives 20, while a selected 30 that has exited gives 10.
    target = list.front();
    if (selected) {
      for (const auto& c : list) {
        if (c.pid == *selected) target = c;
      }
    }
    {
      std::shared_lock lock(state.mutex_);
      auto now = app.clock().steady_now();
      // Reuse needs the same candidate, a connected status and an age under 10 whole seconds: 9.9
      // s truncates to 9 and is reused, 10.0 s asks again. A failed status is not reused, so a
      // failing client is probed every round.
      if (state.connection_ && *state.connection_ == *target && state.status_.connected &&
          state.last_refresh_ &&
          std::chrono::duration_cast<std::chrono::seconds>(now - *state.last_refresh_) <
              kSummonerRefresh) {
        status = state.status_;
        reused = true;
      }
    }
    if (!reused) {
      status.pid = target->pid;
      status.port = target->port;
      status.platform = target->platform;
      auto client =
          client::LcuClient::create(target->port, target->auth_token, kClientTimeoutSeconds,
                                    state.retry_sleep_, app.runtime().stop_token());
      // Each failure leaves connected false but keeps pid, port and platform, so the status still
      // tells which client failed.
      if (!client) {
        status.error = client.error();
      } else if (auto summoner = client->current_summoner(); !summoner) {
        status.error = summoner.error().text();
      } else if (auto name = game::display_name_of(*summoner); !name) {
        status.error = LcuError::invalid_response("summoner name missing").text();
      } else {
        status.connected = true;
        status.summoner_name = std::move(*name);
      }
    }
  }

  if (!reused) {
    std::unique_lock lock(state.mutex_);
    if (target && status.connected) {
      state.selected_pid_ = target->pid;
      state.connection_ = target;
      state.last_refresh_ = app.clock().steady_now();
    } else if (target) {
      // The client runs but did not answer properly: without a connection, client() reports
      // Disconnected, yet the selection stays for the next round.
      state.connection_.reset();
      state.last_refresh_.reset();
    } else {
      state.selected_pid_.reset();
      state.connection_.reset();
      state.last_refresh_.reset();
    }
    state.status_ = status;
    // Unlocked first, so woken waiters can take the mutex at once.
    lock.unlock();
    if (status.connected) state.connected_.notify_all();
  }
  app.emit_state("lcu://status", nlohmann::ordered_json(status));
  return status;
}

namespace {

util::LoopParts status_loop(host::App app, std::shared_ptr<LcuState> state) {
  return {{.name = "status", .target = "LCU", .period = kStatusPeriod},
          [app = std::move(app), state = std::move(state)](std::stop_token) {
            status_round(app, *state);
            return std::chrono::nanoseconds(kStatusPeriod);
          }};
}

}  // namespace

void spawn_status_loop(host::App& app) {
  auto state = app.states().try_get<LcuState>();
  if (!state) return;
  state->set_stop_token(app.runtime().stop_token());
  util::spawn_periodic_loop(app.runtime(), "lcu-status",
                            [app, state](std::stop_token) { return status_loop(app, state); });
}

}  // namespace vorn::lcu::state
