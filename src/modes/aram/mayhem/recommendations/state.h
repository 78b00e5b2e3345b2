#pragma once
// MayhemRecommendationState: the Mayhem store's shared state. The cache
// folder, the request gate towards the statistics site and the set of refresh
// keys whose background refresh is in flight ("ranking", "champion:KEY").
//
// Thread rule: shared by the commands, the background refreshes and the
// overlay on any thread. The refresh keys are a util::SingleFlight; the gate
// serialises only the starts of requests.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "modes/aram/mayhem/recommendations/records.h"
#include "modes/aram/mayhem/recommendations/request_gate.h"
#include "util/clock.h"
#include "util/result.h"
#include "util/single_flight.h"

namespace vorn::modes::aram::mayhem::recommendations {

struct StateOptions {
  // Whole request, body included.
  std::chrono::milliseconds request_timeout{15'000};
  RequestGate::Sleep sleep;  // empty: util::sleep_for
};

// A claimed refresh key, freed when the claim dies: after the refresh, on an
// exception, or with a task that the runtime dropped at quit.
using RefreshClaim = util::SingleFlight<>::Claim;

class MayhemRecommendationState {
 public:
  // Creates DATA_DIR/mayhem-recommendations (the system's error text when that
  // fails); the files of an older layout are left to the start-up task
  // (ranking_startup_task). `stop` ends the gate's waits and the transfers (the
  // runtime's token).
  static Result<std::shared_ptr<MayhemRecommendationState>> create(
      const std::filesystem::path& data_dir, const util::Clock& clock, std::stop_token stop,
      StateOptions options = {});

  const std::filesystem::path& cache_dir() const { return cache_dir_; }
  const util::Clock& clock() const { return clock_; }
  RequestGate& request_gate() { return gate_; }
  std::stop_token stop_token() const { return stop_; }
  std::chrono::milliseconds request_timeout() const { return options_.request_timeout; }

  // `key` claimed, or none while its refresh is in flight.
  std::optional<RefreshClaim> try_claim_refresh(const std::string& key) {
    return refreshes_.try_claim(key);
  }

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
  util::SingleFlight<> refreshes_;  // the keys whose refresh is in flight
};

}  // namespace vorn::modes::aram::mayhem::recommendations
