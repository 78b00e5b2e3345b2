#pragma once
// One run at a time per key. The first caller for a key runs the work; a caller
// that finds a run under way either waits for that run's outcome or is told at
// once that one runs (it then answers from what it already has). Used for the
// cache-file refreshes: one refresh per file at a time, so a stalled source
// never piles up requests and writers of one file never overlap.
//
// Thread rule: any thread. The work runs on the leading caller's thread with no
// lock held; waiters block on a condition variable of their own run.
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "util/result.h"

namespace vorn::util {

template <class V>
class SingleFlight {
 public:
  enum class WhenBusy { Wait, DontWait };

  // The outcome of `work` for `key` (run here, or by the run under way), or
  // nullopt with DontWait while another run for `key` is under way. An
  // exception thrown by `work` is its outcome as an error text.
  std::optional<Result<V>> run(const std::string& key, WhenBusy when_busy,
                               const std::function<Result<V>()>& work) {
    std::shared_ptr<Flight> flight;
    bool leading = false;
    {
      std::lock_guard lock(mutex_);
      auto& slot = flights_[key];
      if (!slot) {
        slot = std::make_shared<Flight>();
        leading = true;
      } else if (when_busy == WhenBusy::DontWait) {
        return std::nullopt;
      }
      flight = slot;
    }
    if (!leading) {
      std::unique_lock wait(flight->mutex);
      flight->done.wait(wait, [&] { return flight->outcome.has_value(); });
      return *flight->outcome;
    }
    Result<V> outcome = std::unexpected(std::string("refresh failed"));
    try {
      outcome = work();
    } catch (const std::exception& e) {
      outcome = std::unexpected(std::string(e.what()));
    } catch (...) {
    }
    {
      std::lock_guard lock(mutex_);
      flights_.erase(key);
    }
    {
      std::lock_guard lock(flight->mutex);
      flight->outcome = outcome;
    }
    flight->done.notify_all();
    return outcome;
  }

 private:
  struct Flight {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Result<V>> outcome;
  };
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<Flight>> flights_;
};

}  // namespace vorn::util
