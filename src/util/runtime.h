#pragma once
// The task runtime: a fixed pool of workers for commands and spawned tasks, and
// one stoppable thread per background loop. Every task body and loop pass is
// wrapped so that an exception never ends the program.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace vorn::util {

// Sleeps for `d` or until stop is requested. Returns false when stopped.
bool sleep_for(std::stop_token stop, std::chrono::nanoseconds d);

class Runtime {
 public:
  explicit Runtime(std::size_t workers = default_workers());
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs `task` on the worker pool. Exceptions are caught and logged.
  // Tasks spawned after stop() are dropped.
  void spawn(std::function<void()> task);

  // Starts a background loop on a thread of its own. `body` runs until it
  // returns; it must watch the stop token (use sleep_for between passes).
  void spawn_loop(std::string name, std::function<void(std::stop_token)> body);

  // Asks every loop to stop, joins the loops, then drains and joins the workers.
  // Idempotent; the destructor calls it.
  void stop();

  std::stop_token stop_token() const { return stop_source_.get_token(); }

  static std::size_t default_workers();

 private:
  void worker_main();

  std::stop_source stop_source_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::mutex loops_mutex_;
  std::vector<std::jthread> loops_;
};

}  // namespace vorn::util
