#pragma once
// MayhemRecommendationState: the Mayhem store's shared state. The cache
// folder, the request gate towards the statistics site and the set of refresh
// keys whose background refresh is in flight ("ranking", "champion:KEY").
//
// Thread rule: shared by the commands, the background refreshes and the
// overlay on any thread. The refresh set is under a plain mutex held for one
// insertion or removal; the gate serialises only the starts of requests.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>

#include "modes/aram/mayhem/recommendations/records.h"
#include "modes/aram/mayhem/recommendations/request_gate.h"
#include "util/clock.h"
#include "util/result.h"

namespace vorn::modes::aram::mayhem::recommendations {

struct StateOptions {
  // Whole request, body included.
  std::chrono::milliseconds request_timeout{15'000};
  RequestGate::Sleep sleep;  // empty: util::sleep_for
};

class MayhemRecommendationState {
 public:
  // Creates DATA_DIR/mayhem-recommendations (the system's error text when that
  // fails) and strips "sourceUrl" from the files of an older layout. `stop`
  // ends the gate's waits and the transfers (the runtime's token).
  static Result<std::shared_ptr<MayhemRecommendationState>> create(
      const std::filesystem::path& data_dir, const util::Clock& clock, std::stop_token stop,
      StateOptions options = {});

  const std::filesystem::path& cache_dir() const { return cache_dir_; }
  const util::Clock& clock() const { return clock_; }
  RequestGate& request_gate() { return gate_; }
  std::stop_token stop_token() const { return stop_; }
  std::chrono::milliseconds request_timeout() const { return options_.request_timeout; }

  // True when `key` was free and is now claimed. Prefer RefreshClaim.
  bool try_begin_refresh(const std::string& key);
  void finish_refresh(const std::string& key);

  // The entry of ranking.json with this champion id; none when the file does
  // not read or holds no such entry.
  std::optional<MayhemChampionRankDto> ranked_champion(std::int64_t champion_id) const;

  MayhemRecommendationState(std::filesystem::path cache_dir, const util::Clock& clock,
                            std::stop_token stop, StateOptions options);

 private:
  std::filesystem::path cache_dir_;
  const util::Clock& clock_;
  std::stop_token stop_;
  StateOptions options_;
  RequestGate gate_;
  std::mutex refreshing_mutex_;
  std::set<std::string> refreshing_;  // under refreshing_mutex_
};

// A claimed refresh key, freed when the claim dies: after the refresh, on an
// exception, or with a task that the runtime dropped at quit.
class RefreshClaim {
 public:
  static std::optional<RefreshClaim> try_claim(std::shared_ptr<MayhemRecommendationState> state,
                                               std::string key);
  RefreshClaim(RefreshClaim&& other) noexcept = default;
  RefreshClaim& operator=(RefreshClaim&&) = delete;
  RefreshClaim(const RefreshClaim&) = delete;
  ~RefreshClaim();
  const std::string& key() const { return key_; }

 private:
  RefreshClaim(std::shared_ptr<MayhemRecommendationState> state, std::string key)
      : state_(std::move(state)), key_(std::move(key)) {}
  std::shared_ptr<MayhemRecommendationState> state_;  // empty once moved from
  std::string key_;
};

}  // namespace vorn::modes::aram::mayhem::recommendations
