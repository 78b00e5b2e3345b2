#pragma once
// The game-snapshot loop: every 800 ms (counted from the end of a cycle) it
// looks at the runtime view and rebuilds the live snapshot on a phase change,
// in champion select on a new runtime revision or after 5 s, in game after
// 15 s, and sends each new record as "lcu://game". With no runtime view it
// sends the empty snapshot once.
//
// Threads: one loop thread; the loop's memory is its own. It shares the player
// data cache and the career store with get_game_snapshot.
#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>

#include "host/app.h"
#include "util/clock.h"

namespace vorn::lcu::state {

inline constexpr std::chrono::milliseconds kSnapshotLoopPeriod{800};
inline constexpr std::chrono::seconds kChampSelectRebuild{5};
inline constexpr std::chrono::seconds kInGameRebuild{15};

class GameSnapshotLoop {
 public:
  // `started` is the loop's start: the last build counts as 60 s before it.
  explicit GameSnapshotLoop(util::Clock::SteadyTime started);
  // One cycle without the sleep before it. Never throws: a cycle that throws is
  // logged as the loop logs it ("game snapshot refresh failed: <what>").
  void cycle(const host::App& app);
  // The same cycle letting what it throws through, to the loop's runner.
  void unguarded_cycle(const host::App& app);

  const std::string& last_phase() const { return last_phase_; }
  std::uint64_t last_revision() const { return last_revision_; }
  // The last cycle found no runtime snapshot: nothing changes until there is one.
  bool idle() const { return idle_; }

 private:
  std::string last_phase_;
  std::uint64_t last_revision_ = 0;
  util::Clock::SteadyTime last_build_;
  bool idle_ = false;
};

// Starts the loop on a loop thread of the app's runtime and returns at once. It
// cycles until stopped, each after 800 ms; after a cycle without a runtime
// snapshot, the pause starts when there is one.
void spawn_game_snapshot_loop(host::App& app);

}  // namespace vorn::lcu::state
