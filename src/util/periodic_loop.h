#pragma once
// A loop that runs rounds with a pause between them, for the background loops.
//
// Contract:
// - The first round starts after `first_delay` (zero: at once).
// - A round gets the stop token (it checks it between its requests) and returns
//   the pause before the next round, so a round may choose it (800 ms, or
//   120 ms in champion select). The pause is counted from the END of the round:
//   a slow round never makes the next one start early or back to back.
// - A round that throws is logged ("<name> round failed: <what>", at error
//   level with the given target, or in the loop's own words through
//   `log_failure`) and followed by `period` (or what `failure_pause` says);
//   the loop goes on. This is the loops' one catch: a round lets what it
//   throws reach the runner.
// - After every round, also one that threw, and before the pause, the loop
//   runs `idle_wait` when it has one. It blocks while the loop is idle (no
//   client, no snapshot: nothing a round could do) and returns true to go on
//   to the pause, or false when stop was requested: the loop then returns.
//   An idle wait that is not idle returns true at once. It must not throw.
// - The pause is interruptible: once stop is requested the loop returns
//   without starting another round; a round already running ends as soon as
//   it sees the token.
// - Time passes only through `sleep`, so tests inject a sleeper that records
//   the pauses and returns at once.
// - Every background loop is started one way, spawn_periodic_loop: its thread
//   first builds the loop (settings, round and what the round keeps), then
//   runs it.
#include <chrono>
#include <exception>
#include <functional>
#include <stop_token>
#include <string>

namespace vorn::util {

class Runtime;

// Sleeps `d` unless stop comes first; false when stopped (util::sleep_for).
using Sleeper = std::function<bool(std::stop_token, std::chrono::nanoseconds)>;
// Blocks while the loop is idle; false when stopped (see the contract).
using IdleWait = std::function<bool(std::stop_token)>;
// Logs a round that threw: the exception, or null for one that is no std::exception.
using FailureLog = std::function<void(const std::exception*)>;

struct PeriodicLoop {
  std::string name;  // in the log: "<name> round failed: ..."
  std::string target = "VORN";
  std::chrono::nanoseconds first_delay{0};
  std::chrono::nanoseconds period{0};  // the pause after a round that threw
  Sleeper sleep{};                     // empty: util::sleep_for
  IdleWait idle_wait{};                // empty: the pause follows the round at once
  FailureLog log_failure{};            // empty: "<name> round failed: <what>"
  // The pause after a round that threw, for a loop whose own state picks its
  // pause (120 ms in champion select); empty: `period`. Must not throw.
  std::function<std::chrono::nanoseconds()> failure_pause{};
};

using Round = std::function<std::chrono::nanoseconds(std::stop_token)>;

// Runs `step`, one round's work, with the loop's catch: what it throws is
// logged as the loop logs a failed round. Never throws (unless the failure
// log does). For a loop class that offers one round at a time (its tests, a
// one-off round) beside the loop its runner runs.
void run_guarded(const PeriodicLoop& loop, const std::function<void()>& step);

// Runs the loop on the calling thread until stop is requested.
void run_periodic_loop(const PeriodicLoop& loop, std::stop_token stop, const Round& round);

// A loop as its thread runs it: the settings and the round, which own what
// the loop keeps between rounds (the settings' idle wait may share it).
struct LoopParts {
  PeriodicLoop loop;
  Round round;
};

// Starts a loop on a loop thread of `runtime` named `thread`
// (Runtime::spawn_loop; the name a profile shows, which may differ from the
// loop's name in the log). On that thread `start` runs first, with the loop's
// stop token, and builds the loop, so what only that thread may use (an X
// connection) is opened there; then the loop runs until stop, and what `start`
// built goes when it returns. What `start` throws is logged as a loop body's
// failure (Runtime::spawn_loop) and no loop runs.
void spawn_periodic_loop(Runtime& runtime, std::string thread,
                         std::function<LoopParts(std::stop_token)> start);

}  // namespace vorn::util
