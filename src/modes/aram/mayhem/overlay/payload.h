#pragma once
// What the overlay needs of the Mayhem store, and the payload it sends to the
// overlay view ("mayhem://overlay-data"). The store's own source is
// store_source(); tests put one of their own in its place.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "modes/aram/mayhem/recommendations/records.h"
#include "util/result.h"

namespace vorn::modes::aram::mayhem::recommendations {
class MayhemRecommendationState;
}

namespace vorn::modes::aram::mayhem::overlay {

using OverlayAugment = recommendations::MayhemAugmentRecommendationDto;
using RankedChampion = recommendations::MayhemChampionRankDto;
using recommendations::MayhemOverlayPayload;

// The Mayhem store as the overlay's recommendation task uses it. Reads and
// refreshes may block (files, the statistics site behind its request gate).
class RecommendationSource {
 public:
  virtual ~RecommendationSource() = default;
  // The entry of the cached ranking for `champion_id`, or none.
  virtual std::optional<RankedChampion> ranked_champion(std::int64_t champion_id) = 0;
  // The cached ranking's champions; an error when the file cannot be read.
  virtual Result<std::vector<RankedChampion>> read_ranking() = 0;
  virtual Result<std::vector<RankedChampion>> refresh_ranking() = 0;
  // The file of a champion's record; "invalid champion key" for a key that
  // breaks the key rule, so no key names a file outside the cache folder.
  virtual Result<std::filesystem::path> champion_path(const std::string& key) = 0;
  virtual Result<std::vector<OverlayAugment>> read_champion(const std::filesystem::path& file) = 0;
  virtual Result<std::vector<OverlayAugment>> refresh_champion(const std::string& key) = 0;
};

// The Mayhem store's files and refreshes behind that interface.
std::shared_ptr<RecommendationSource> store_source(
    std::shared_ptr<recommendations::MayhemRecommendationState> state);

}  // namespace vorn::modes::aram::mayhem::overlay
