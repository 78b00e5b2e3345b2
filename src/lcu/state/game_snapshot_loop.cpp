/*
 * Decides on each cycle whether the live snapshot is out of date, and if so builds and sends a new
 * one. A cycle compares the runtime snapshot with the phase, revision and build time remembered
 * from the last successful build. Those fields have no lock, so one GameSnapshotLoop must stay on
 * one thread. The spawned loop and cycle() share the same runner settings, so failures are logged
 * alike.
 */
#include "lcu/state/game_snapshot_loop.h"

#include "lcu/career_store.h"
#include "lcu/game/player_cache.h"
#include "lcu/game/snapshot.h"
#include "lcu/runtime.h"
#include "lcu/state.h"
#include "logging/failure_log.h"
#include "logging/log.h"
#include "modes/aram/shared/balance.h"
#include "util/periodic_loop.h"

namespace vorn::lcu::state {
namespace {

constexpr std::chrono::seconds kInitialAge{60};
constexpr const char* kGameEvent = "lcu://game";

void emit_snapshot(const host::App& app, const game::GameSnapshotDto& snapshot) {
  try {
    app.emit(kGameEvent, nlohmann::ordered_json(snapshot));
  } catch (...) {
    // A failed delivery is not looked at; the next change sends again. Caught
    // here, not by the loop's runner: the cycle still records what it sent,
    // so a failed send is no failed cycle.
  }
}

// The loop as its runner sees it; a failed cycle keeps its own text, at debug level.
util::PeriodicLoop snapshot_periodic() {
  return {.name = "game snapshot",
          .target = "LCU",
          .first_delay = kSnapshotLoopPeriod,
          .period = kSnapshotLoopPeriod,
          .log_failure = [](const std::exception* e) {
            logging::log_failure(logging::Level::Debug, "LCU", "game snapshot refresh failed", e,
                                 "unknown error");
          }};
}

}  // namespace

// Clamped so the time point never falls before the clock's epoch: a start at 100 s gives 40 s, a
// start at 20 s gives 0.
GameSnapshotLoop::GameSnapshotLoop(util::Clock::SteadyTime started)
    : last_build_(started.time_since_epoch() >= kInitialAge ? started - kInitialAge
                                                            : util::Clock::SteadyTime{}) {}

void GameSnapshotLoop::cycle(const host::App& app) {
  util::run_guarded(snapshot_periodic(), [&] { unguarded_cycle(app); });
}

void GameSnapshotLoop::unguarded_cycle(const host::App& app) {
  // Cleared first, so an early return or an exception cannot leave the loop waiting on an older
  // cycle's result.
  idle_ = false;
  auto& states = app.states();
  auto lcu = states.try_get<LcuState>();
  auto aram = states.try_get<modes::aram::shared::balance::AramState>();
  auto cache = states.try_get<game::PlayerDataCache>();
  auto store = states.try_get<career_store::CareerStore>();
  auto rt = states.try_get<runtime::LcuRuntime>();
  if (!lcu || !aram || !cache || !store || !rt) return;

  auto snapshot = rt->snapshot();
  if (!snapshot) {
    idle_ = true;
    // "None" marks the empty snapshot as sent. last_phase_ starts out empty, so a first cycle
    // without a runtime snapshot does send it.
    if (last_phase_ == "None") return;
    emit_snapshot(app, game::empty_snapshot());
    last_phase_ = "None";
    last_revision_ = 0;
    return;
  }

  const auto now = app.clock().steady_now();
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - last_build_);
  bool rebuild = false;
  // A phase change rebuilds at once. Within ChampSelect, revision 7 becoming 8 also does,
  // otherwise the age must reach 5 s. In game only age counts, in whole seconds: 14.8 s is 14 and
  // waits. Other phases are built once on entry.
  if (snapshot->phase != last_phase_)
    rebuild = true;
  else if (snapshot->phase == "ChampSelect")
    rebuild = snapshot->revision != last_revision_ || elapsed >= kChampSelectRebuild;
  else if (snapshot->phase == "GameStart" || snapshot->phase == "InProgress")
    rebuild = elapsed >= kInGameRebuild;
  if (!rebuild) return;

  game::SnapshotDeps deps{*lcu, *aram, *cache, *store, app.clock(), app.runtime().stop_token()};
  auto built = game::build_snapshot(deps, snapshot);
  // Nothing is remembered from a failed build, so the next cycle compares against the same old
  // values and tries again.
  if (!built) {
    VORN_LOG_DEBUG("LCU", "game snapshot refresh failed: {}", built.error());
    return;
  }
  // Taken from the snapshot that was built, so a phase change during the build is noticed next
  // cycle. The clock is read again, so age counts from the end of the build.
  last_phase_ = snapshot->phase;
  last_revision_ = snapshot->revision;
  last_build_ = app.clock().steady_now();
  emit_snapshot(app, *built);
}

namespace {

util::LoopParts game_snapshot_loop(host::App app) {
  auto loop = std::make_shared<GameSnapshotLoop>(app.clock().steady_now());
  auto runtime = app.states().try_get<runtime::LcuRuntime>();
  util::PeriodicLoop periodic = snapshot_periodic();
  // Returns true at once unless the last cycle was idle. Both lambdas share `loop`, so idle()
  // reflects the cycle that just ran.
  periodic.idle_wait = [loop, runtime](std::stop_token s) {
    return !loop->idle() || !runtime || runtime->wait_for_snapshot(s);
  };
  return {std::move(periodic), [loop, app = std::move(app)](std::stop_token) {
            loop->unguarded_cycle(app);
            return std::chrono::nanoseconds(kSnapshotLoopPeriod);
          }};
}

}  // namespace

void spawn_game_snapshot_loop(host::App& app) {
  util::spawn_periodic_loop(app.runtime(), "game snapshot",
                            [app](std::stop_token) { return game_snapshot_loop(app); });
}

}  // namespace vorn::lcu::state
