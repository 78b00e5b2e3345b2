/*
 * Sets up the store's shared state and looks up single champions in the cached ranking. The folder
 * is made before the object is built, so a failure there returns its error and no state exists.
 */
#include "modes/aram/mayhem/recommendations/state.h"

#include "modes/aram/mayhem/recommendations/cache_files.h"
#include "modes/aram/mayhem/recommendations/champion_key.h"
#include "util/private_dirs.h"
#include "util/result.h"

namespace vorn::modes::aram::mayhem::recommendations {

// gate_ is built from clock_ and options_, so both must stay declared before it in the class. The
// clock is held by reference and must outlive the state.
MayhemRecommendationState::MayhemRecommendationState(std::filesystem::path cache_dir,
                                                     const util::Clock& clock, std::stop_token stop,
                                                     StateOptions options)
    : cache_dir_(std::move(cache_dir)),
      clock_(clock),
      stop_(std::move(stop)),
      options_(std::move(options)),
      gate_(clock_, options_.sleep) {}

Result<std::shared_ptr<MayhemRecommendationState>> MayhemRecommendationState::create(
    const std::filesystem::path& data_dir, const util::Clock& clock, std::stop_token stop,
    StateOptions options) {
  auto cache_dir = data_dir / "mayhem-recommendations";
  VORN_TRY_VOID(util::create_private_dirs(cache_dir));
  return std::make_shared<MayhemRecommendationState>(std::move(cache_dir), clock, std::move(stop),
                                                     std::move(options));
}

std::optional<MayhemChampionRankDto> MayhemRecommendationState::ranked_champion(
    std::int64_t champion_id) const {
  auto ranking = read_ranking(ranking_file_path(cache_dir_));
  // An unreadable file and an unknown id both end as none; the error text is dropped.
  if (!ranking) return std::nullopt;
  // The first match wins, and it is moved out of the local ranking.
  for (auto& c : ranking->champions)
    if (c.champion_id == champion_id) return std::move(c);
  return std::nullopt;
}

}  // namespace vorn::modes::aram::mayhem::recommendations
