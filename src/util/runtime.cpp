#include "util/runtime.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <pthread.h>

#include "util/failure_report.h"
#include "util/system_error.h"

namespace vorn::util {

bool sleep_for(std::stop_token stop, std::chrono::nanoseconds d) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  cv.wait_for(lock, stop, d, [] { return false; });
  return !stop.stop_requested();
}

// Shared by the Runtime and every thread it started, so a thread left running
// after stop() never touches a destroyed object.
struct Runtime::Core {
  using Task = std::function<void(std::stop_token)>;

  Core(std::size_t max, std::chrono::milliseconds idle)
      : max_threads(max ? max : 1), idle_timeout(idle) {}
  // Only when a thread outlived its runtime (stopped from one of its own tasks):
  // the last thread to let go of the core destroys it, perhaps with its own handle.
  ~Core() {
    for (auto& [id, thread] : running) thread.detach();
    for (auto& thread : retired) thread.detach();
  }

  const std::size_t max_threads;
  const std::chrono::milliseconds idle_timeout;
  std::stop_source stop_source;

  mutable std::mutex mutex;
  std::condition_variable work_cv;   // a task was queued, or stop
  std::condition_variable ended_cv;  // a thread ended or went idle
  std::deque<Task> queue;
  std::size_t workers = 0;  // task threads alive
  std::size_t idle = 0;     // task threads waiting for work
  std::size_t loops = 0;    // loop threads alive
  bool stopping = false;
  // Every thread's handle: running, then retired once its body has returned. A
  // retired thread still runs its thread-local destructors (OpenSSL's among them),
  // so it is joined before the runtime is gone and the process may exit.
  std::unordered_map<std::thread::id, std::thread> running;
  std::vector<std::thread> retired;
};

namespace {

// The runtime whose thread this is, so stop() called from a task does not wait
// for itself.
thread_local const void* current_runtime = nullptr;

template <class Fn>
void run_guarded(const char* what, const std::string& name, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    report_failure("VORN", "{}{} failed: {}", what, name, exception_text(e));
  } catch (...) {
    report_failure("VORN", "{}{} failed with an unknown error", what, name);
  }
}

// Under the core's lock, at the end of a thread's body.
void retire(Runtime::Core& core) {
  auto self = core.running.find(std::this_thread::get_id());
  if (self == core.running.end()) return;
  core.retired.push_back(std::move(self->second));
  core.running.erase(self);
}

// Joins the retired threads; called with the lock held, which it drops meanwhile.
void join_retired(Runtime::Core& core, std::unique_lock<std::mutex>& lock) {
  if (core.retired.empty()) return;
  auto retired = std::exchange(core.retired, {});
  lock.unlock();
  for (auto& thread : retired) thread.join();
  lock.lock();
}

void worker_main(std::shared_ptr<Runtime::Core> core) {
  current_runtime = core.get();
  const std::string no_name;
  std::unique_lock lock(core->mutex);
  for (;;) {
    ++core->idle;
    core->ended_cv.notify_all();
    bool woke = core->work_cv.wait_for(lock, core->idle_timeout,
                                       [&] { return core->stopping || !core->queue.empty(); });
    --core->idle;
    if (!woke || core->stopping) break;
    auto task = std::move(core->queue.front());
    core->queue.pop_front();
    lock.unlock();
    run_guarded("task", no_name, [&] { task(core->stop_source.get_token()); });
    task = nullptr;  // the task's captures go before the lock is taken again
    lock.lock();
  }
  retire(*core);
  --core->workers;
  core->ended_cv.notify_all();
}

}  // namespace

Runtime::Runtime(std::size_t max_threads, std::chrono::milliseconds idle_timeout)
    : core_(std::make_shared<Core>(max_threads, idle_timeout)) {}

Runtime::~Runtime() {
  // The tasks' captures (the application, its states) usually die right after
  // the runtime, so it waits for every thread; the program ends blocked work
  // before this through stop() and a quick exit.
  if (!stop()) stop(std::chrono::milliseconds::max());
  if (current_runtime == core_.get()) return;  // a task cannot join its own thread
  std::unique_lock lock(core_->mutex);
  join_retired(*core_, lock);
}

void Runtime::spawn(std::function<void()> task) {
  spawn([task = std::move(task)](std::stop_token) { task(); });
}

void Runtime::spawn(std::function<void(std::stop_token)> task) {
  std::unique_lock lock(core_->mutex);
  if (core_->stopping) return;
  join_retired(*core_, lock);
  if (core_->stopping) return;
  core_->queue.push_back(std::move(task));
  // Every idle thread takes one queued task; past them a new thread starts.
  if (core_->queue.size() <= core_->idle) {
    core_->work_cv.notify_one();
    return;
  }
  if (core_->workers >= core_->max_threads) return;  // a busy thread takes it when it is done
  ++core_->workers;
  try {
    std::thread thread(worker_main, core_);
    core_->running.emplace(thread.get_id(), std::move(thread));
  } catch (const std::system_error& e) {
    --core_->workers;
    lock.unlock();
    report_failure("VORN", "cannot start a task thread: {}", exception_text(e));
  }
}

void Runtime::spawn_loop(std::string name, std::function<void(std::stop_token)> body) {
  std::unique_lock lock(core_->mutex);
  if (core_->stopping) return;
  join_retired(*core_, lock);
  if (core_->stopping) return;
  ++core_->loops;
  try {
    std::thread thread([core = core_, name = std::move(name), body = std::move(body)] {
      current_runtime = core.get();
      // A loop's thread carries its name (cut to the 15 bytes Linux keeps), so a
      // per-thread profile shows which loop costs what.
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      run_guarded("loop ", name, [&] { body(core->stop_source.get_token()); });
      std::lock_guard lock(core->mutex);
      retire(*core);
      --core->loops;
      core->ended_cv.notify_all();
    });
    core_->running.emplace(thread.get_id(), std::move(thread));
  } catch (const std::system_error& e) {
    --core_->loops;
    report_failure("VORN", "cannot start a loop thread: {}", exception_text(e));
  }
}

bool Runtime::stop(std::chrono::milliseconds grace) {
  std::deque<Core::Task> dropped;
  std::unique_lock lock(core_->mutex);
  // The queue goes before the token is stopped: a task that the token ends
  // would otherwise find its thread free to run the queued ones meanwhile.
  core_->stopping = true;
  dropped.swap(core_->queue);
  core_->work_cv.notify_all();
  // Dropped tasks' captures (reply callbacks, leases) go without the lock held.
  lock.unlock();
  core_->stop_source.request_stop();
  dropped.clear();
  if (current_runtime == core_.get()) return false;
  lock.lock();
  auto ended = [&] { return core_->workers == 0 && core_->loops == 0; };
  if (grace == std::chrono::milliseconds::max()) {
    core_->ended_cv.wait(lock, ended);
    return true;
  }
  return core_->ended_cv.wait_for(lock, grace, ended);
}

std::stop_token Runtime::stop_token() const {
  return core_->stop_source.get_token();
}

void Runtime::wait_idle() const {
  std::unique_lock lock(core_->mutex);
  core_->ended_cv.wait(lock, [&] { return core_->queue.empty() && core_->workers == core_->idle; });
}

bool Runtime::wait_idle_for(std::chrono::milliseconds bound) const {
  if (current_runtime == core_.get()) return false;
  std::unique_lock lock(core_->mutex);
  return core_->ended_cv.wait_for(
      lock, bound, [&] { return core_->queue.empty() && core_->workers == core_->idle; });
}

std::size_t Runtime::thread_count() const {
  std::lock_guard lock(core_->mutex);
  return core_->workers + core_->loops;
}

std::size_t Runtime::queued_count() const {
  std::lock_guard lock(core_->mutex);
  return core_->queue.size();
}

}  // namespace vorn::util
