#pragma once
// One run at a time per key: the registry of every cache refresh, so a stalled
// source never piles up requests and writers of one file never overlap.
//
// A key is busy while a run, a claim or a turn holds it. A caller that finds it
// busy, by mode:
// - run(Wait): waits and shares the outcome of that run; when what held the key
//   gives no outcome (a claim, a turn), it takes the key in its own turn;
// - run(DontWait), try_claim: is told at once (it answers from what it has);
// - in_turn: waits until the key is free and then runs its own work.
// Nothing promises the order in which waiting callers take the key.
//
// Thread rule: any thread. Work runs on the caller's thread with no lock held;
// the registry's lock is held only to look up, add or remove a key. The key is
// released on every path out: an outcome, an exception, a dropped claim. Claims
// keep the registry's table alive, so one may outlive the SingleFlight.
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "util/result.h"

namespace vorn::util {

template <class V = void>
class SingleFlight {
  struct Flight {
    bool ended = false;                // under Table::mutex
    std::optional<Result<V>> outcome;  // set before `ended`, by run's leader only
  };
  struct Table {
    std::mutex mutex;
    std::condition_variable ended;
    std::unordered_map<std::string, std::shared_ptr<Flight>> flights;
    std::unordered_map<std::string, std::size_t> waiting;
  };

 public:
  enum class WhenBusy { Wait, DontWait };

  // A held key, freed when the claim ends (destroyed, or moved into a task
  // that runs or is dropped unrun). Ends without an outcome.
  class Claim {
   public:
    Claim(Claim&&) noexcept = default;
    Claim& operator=(Claim&&) = delete;
    Claim(const Claim&) = delete;
    ~Claim() {
      if (table_) end(*table_, key_, flight_, std::nullopt);
    }
    const std::string& key() const { return key_; }

   private:
    friend class SingleFlight;
    Claim(std::shared_ptr<Table> table, std::string key, std::shared_ptr<Flight> flight)
        : table_(std::move(table)), key_(std::move(key)), flight_(std::move(flight)) {}
    std::shared_ptr<Table> table_;  // empty once moved from
    std::string key_;
    std::shared_ptr<Flight> flight_;
  };

  // The outcome of `work` for `key` (run here, or by the run under way), or
  // nullopt with DontWait while `key` is busy. An exception thrown by `work`
  // is its outcome as an error text ("refresh failed" when it has none).
  std::optional<Result<V>> run(const std::string& key, WhenBusy when_busy,
                               const std::function<Result<V>()>& work) {
    std::shared_ptr<Flight> flight;
    {
      std::unique_lock lock(table_->mutex);
      for (;;) {
        auto it = table_->flights.find(key);
        if (it == table_->flights.end()) break;
        if (when_busy == WhenBusy::DontWait) return std::nullopt;
        auto shared = it->second;
        wait_for_end(lock, key, *shared);
        if (shared->outcome) return *shared->outcome;
      }
      flight = take(key);
    }
    Result<V> outcome = std::unexpected(std::string("refresh failed"));
    try {
      outcome = work();
    } catch (const std::exception& e) {
      outcome = std::unexpected(std::string(e.what()));
    } catch (...) {
    }
    end(*table_, key, flight, outcome);
    return outcome;
  }

  // `key` held by the returned claim, or nullopt when it is busy.
  std::optional<Claim> try_claim(const std::string& key) {
    std::lock_guard lock(table_->mutex);
    if (table_->flights.contains(key)) return std::nullopt;
    return Claim(table_, key, take(key));
  }

  // Runs `work` once `key` is free, holding it meanwhile: runs of one key one
  // after another. `work`'s value is the answer; its exception passes through.
  template <class F>
  std::invoke_result_t<F&> in_turn(const std::string& key, F&& work) {
    Claim turn = wait_for_key(key);
    return work();
  }

  bool busy(const std::string& key) const {
    std::lock_guard lock(table_->mutex);
    return table_->flights.contains(key);
  }
  // How many callers wait for `key` now (run with Wait, in_turn).
  std::size_t waiting(const std::string& key) const {
    std::lock_guard lock(table_->mutex);
    auto it = table_->waiting.find(key);
    return it == table_->waiting.end() ? 0 : it->second;
  }

 private:
  // Under the lock, `key` free: holds it.
  std::shared_ptr<Flight> take(const std::string& key) {
    auto flight = std::make_shared<Flight>();
    table_->flights.emplace(key, flight);
    return flight;
  }

  // Under `lock`: blocks until `flight` (which holds `key`) has ended.
  void wait_for_end(std::unique_lock<std::mutex>& lock, const std::string& key, Flight& flight) {
    ++table_->waiting[key];
    table_->ended.wait(lock, [&] { return flight.ended; });
    if (--table_->waiting[key] == 0) table_->waiting.erase(key);
  }

  Claim wait_for_key(const std::string& key) {
    std::unique_lock lock(table_->mutex);
    for (;;) {
      auto it = table_->flights.find(key);
      if (it == table_->flights.end()) return Claim(table_, key, take(key));
      auto shared = it->second;
      wait_for_end(lock, key, *shared);
    }
  }

  static void end(Table& table, const std::string& key, const std::shared_ptr<Flight>& flight,
                  std::optional<Result<V>> outcome) {
    {
      std::lock_guard lock(table.mutex);
      if (flight->ended) return;
      auto it = table.flights.find(key);
      if (it != table.flights.end() && it->second == flight) table.flights.erase(it);
      flight->outcome = std::move(outcome);
      flight->ended = true;
    }
    table.ended.notify_all();
  }

  std::shared_ptr<Table> table_ = std::make_shared<Table>();
};

}  // namespace vorn::util
