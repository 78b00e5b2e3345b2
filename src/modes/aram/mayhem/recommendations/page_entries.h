#pragma once
// The entries of the statistics site's page data, with the keys exactly as the
// pages spell them. Absent keys take the defaults below unless required; values
// are typed strictly (12.0 is no integer, null no text).
#include <cstdint>
#include <string>
#include <vector>

#include "json/record.h"

namespace vorn::modes::aram::mayhem::recommendations {

// One element of a "champions": array of the mode page.
struct RawChampionRank {
  std::string key;               // required
  std::string name;              // required
  std::int64_t champion_id = 0;  // required
  std::int64_t rank = 0;
  std::int64_t tier = 0;
};

// One element of champion_ids: champion objects, despite the name.
struct RawSuitableChampion {
  std::int64_t id = 0;  // required
  std::string key;
  std::string name;
};

// One element of a "data": array of the mode page.
struct RawAugmentSuitability {
  std::int64_t id = 0;  // required
  std::vector<RawSuitableChampion> champion_ids;
};

// One element of a "data": array of a champion's augments page.
struct RawAugmentRecommendation {
  std::int64_t id = 0;  // required
  std::string key;
  std::string name;
  std::int64_t tier = 0;
  double performance = 0;
  double popular = 0;
  std::string large_icon;  // marks the recommendation array, then dropped
};

const json::Record<RawChampionRank>& record_of(json::Tag<RawChampionRank>);
const json::Record<RawSuitableChampion>& record_of(json::Tag<RawSuitableChampion>);
const json::Record<RawAugmentSuitability>& record_of(json::Tag<RawAugmentSuitability>);
const json::Record<RawAugmentRecommendation>& record_of(json::Tag<RawAugmentRecommendation>);

}  // namespace vorn::modes::aram::mayhem::recommendations
