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
//   level with the given target) and followed by `period`; the loop goes on.
// - The pause is interruptible: once stop is requested the loop returns
//   without starting another round; a round already running ends as soon as
//   it sees the token.
// - Time passes only through `sleep`, so tests inject a sleeper that records
//   the pauses and returns at once.
#include <chrono>
#include <functional>
#include <stop_token>
#include <string>

namespace vorn::util {

class Runtime;

// Sleeps `d` unless stop comes first; false when stopped (util::sleep_for).
using Sleeper = std::function<bool(std::stop_token, std::chrono::nanoseconds)>;

struct PeriodicLoop {
  std::string name;  // in the log: "<name> round failed: ..."
  std::string target = "VORN";
  std::chrono::nanoseconds first_delay{0};
  std::chrono::nanoseconds period{0};  // the pause after a round that threw
  Sleeper sleep{};                     // empty: util::sleep_for
};

using Round = std::function<std::chrono::nanoseconds(std::stop_token)>;

// Runs the loop on the calling thread until stop is requested.
void run_periodic_loop(const PeriodicLoop& loop, std::stop_token stop, const Round& round);

// Runs the loop on a loop thread of `runtime` (Runtime::spawn_loop).
void spawn_periodic_loop(Runtime& runtime, PeriodicLoop loop, Round round);

}  // namespace vorn::util
