#include "util/runtime.h"

#include <algorithm>
#include <exception>

#include "logging/log.h"

namespace vorn::util {

bool sleep_for(std::stop_token stop, std::chrono::nanoseconds d) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  cv.wait_for(lock, stop, d, [] { return false; });
  return !stop.stop_requested();
}

std::size_t Runtime::default_workers() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 4, 16);
}

Runtime::Runtime(std::size_t workers) {
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { worker_main(); });
}

Runtime::~Runtime() { stop(); }

void Runtime::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(task));
  }
  cv_.notify_one();
}

void Runtime::spawn_loop(std::string name, std::function<void(std::stop_token)> body) {
  std::lock_guard lock(loops_mutex_);
  if (stop_source_.stop_requested()) return;
  auto token = stop_source_.get_token();
  loops_.emplace_back([name = std::move(name), body = std::move(body), token](std::stop_token) {
    try {
      body(token);
    } catch (const std::exception& e) {
      VORN_LOG_ERROR("VORN", "loop {} ended by an error: {}", name, e.what());
    } catch (...) {
      VORN_LOG_ERROR("VORN", "loop {} ended by an unknown error", name);
    }
  });
}

void Runtime::worker_main() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      task();
    } catch (const std::exception& e) {
      VORN_LOG_ERROR("VORN", "task failed: {}", e.what());
    } catch (...) {
      VORN_LOG_ERROR("VORN", "task failed with an unknown error");
    }
  }
}

void Runtime::stop() {
  stop_source_.request_stop();
  std::vector<std::jthread> loops;
  {
    std::lock_guard lock(loops_mutex_);
    loops.swap(loops_);
  }
  loops.clear();  // joins
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  for (auto& w : workers_) {
    if (w.joinable() && w.get_id() != std::this_thread::get_id()) w.join();
    else if (w.joinable()) w.detach();
  }
  workers_.clear();
}

}  // namespace vorn::util
