#pragma once
// The task runtime: threads for commands and spawned tasks, and one thread per
// background loop.
//
// Contract:
// - No task waits behind another. A task starts on an idle thread, or on a new
//   one when none is idle; a task that blocks (a permit, a lock, a transfer)
//   parks only its own thread. Threads that stay idle for `idle_timeout` end.
//   Only past `max_threads` busy threads does a task wait in the queue.
// - Every task and loop gets the runtime's stop token; long work checks it
//   between requests. Every task body and loop is wrapped so that an exception
//   never ends the program.
// - stop() drops queued tasks that have not started, requests stop, and waits
//   at most `grace` for running tasks and loops to see the token and return.
//   What still runs after that is left running: the caller decides whether to
//   end the process anyway, and the destructor waits for it. Tasks spawned
//   after stop() are dropped.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace vorn::util {

// Sleeps for `d` or until stop is requested. Returns false when stopped.
bool sleep_for(std::stop_token stop, std::chrono::nanoseconds d);

class Runtime {
 public:
  // Threads that block on a download or a League-client request stay parked,
  // so the bound is far above what the program runs at once (8 downloads,
  // 4 player loads, a handful of loops and commands).
  static constexpr std::size_t kMaxThreads = 256;
  static constexpr std::chrono::milliseconds kIdleTimeout{5000};
  static constexpr std::chrono::milliseconds kStopGrace{300};

  explicit Runtime(std::size_t max_threads = kMaxThreads,
                   std::chrono::milliseconds idle_timeout = kIdleTimeout);
  ~Runtime();  // stop(), then waits for every thread however long it takes
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs `task` on a thread of the runtime; exceptions are caught and logged.
  void spawn(std::function<void()> task);
  void spawn(std::function<void(std::stop_token)> task);

  // Starts a background loop on a thread of its own. `body` runs until it
  // returns; it must watch the stop token (use sleep_for between passes).
  void spawn_loop(std::string name, std::function<void(std::stop_token)> body);

  // See the contract above. True when every task and loop has ended; false
  // when some still run after `grace` (or when called from a task, which
  // cannot wait for itself). milliseconds::max() waits without a bound.
  // Idempotent.
  bool stop(std::chrono::milliseconds grace = kStopGrace);

  std::stop_token stop_token() const;

  // Blocks until no task runs and none is queued (loops do not count), for
  // tests that check what spawned tasks did. Must not be called from a task.
  void wait_idle() const;
  // The same for at most `bound`: true once idle, so also after every task that
  // a task spawned (spawned before its spawner ended, it is counted from then);
  // false when tasks still run or wait after `bound`, or at once when called
  // from a task of this runtime (which cannot wait for itself).
  bool wait_idle_for(std::chrono::milliseconds bound) const;

  // Threads alive now (busy, idle and loops) and tasks waiting for a thread.
  // Test and benchmark view.
  std::size_t thread_count() const;
  std::size_t queued_count() const;

  struct Core;  // the state its threads share; opaque

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace vorn::util
