#pragma once
// What the overlay needs of the Mayhem store, and the payload it sends to the
// overlay view ("mayhem://overlay-data").
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "util/result.h"

namespace vorn::modes::aram::mayhem::overlay {

struct OverlayAugment {
  std::int64_t id = 0;
  std::string key;
  std::string name;
  std::int64_t tier = 0;
  double performance = 0;
  double popular = 0;
};

struct RankedChampion {
  std::int64_t champion_id = 0;
  std::string key;
  std::string name;
};

struct MayhemOverlayPayload {
  std::int64_t champion_id = 0;
  std::string champion_key;
  std::string champion_name;
  bool loading = false;
  std::string message;  // never null; empty when there is nothing to say
  std::vector<OverlayAugment> augments;
};

// {"championId","championKey","championName","loading","message","augments"},
// augments as {"id","key","name","tier","performance","popular"}.
void to_json(nlohmann::ordered_json& j, const MayhemOverlayPayload& payload);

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

}  // namespace vorn::modes::aram::mayhem::overlay
