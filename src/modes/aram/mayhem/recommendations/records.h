#pragma once
// The ARAM Mayhem records: the champion ranking with its augment suitability
// table, one champion's ranked augments, and the overlay's payload. They travel
// as compact JSON with their keys in declared order; a command's reply is the
// same text the record's cache file holds (only `stale` may differ).
#include <cstdint>
#include <string>
#include <vector>

#include "json/record.h"

namespace vorn::modes::aram::mayhem::recommendations {

struct MayhemChampionRankDto {
  std::int64_t champion_id = 0;
  std::string key;  // the site's key; passes the key rule before it names a file
  std::string name;
  std::int64_t rank = 0;  // 1 the first
  std::int64_t tier = 0;  // 1 the strongest
  bool operator==(const MayhemChampionRankDto&) const = default;
};

struct MayhemSuitableChampionDto {
  std::int64_t champion_id = 0;
  std::string key;
  std::string name;
  bool operator==(const MayhemSuitableChampionDto&) const = default;
};

struct MayhemAugmentSuitabilityDto {
  std::int64_t augment_id = 0;
  std::vector<MayhemSuitableChampionDto> champions;  // at most five, the site's order
  bool operator==(const MayhemAugmentSuitabilityDto&) const = default;
};

struct MayhemRankingDto {
  std::vector<MayhemChampionRankDto> champions;                  // rank order
  std::vector<MayhemAugmentSuitabilityDto> augment_suitability;  // empty when absent in a file
  std::int64_t updated_at = 0;                                   // Unix milliseconds of the fetch
  bool stale = false;  // false in files; the commands set it on replies
  bool operator==(const MayhemRankingDto&) const = default;
};

struct MayhemAugmentRecommendationDto {
  std::int64_t id = 0;
  std::string key;
  std::string name;
  std::int64_t tier = 0;  // 0 the best
  double performance = 0;
  double popular = 0;  // percent
  bool operator==(const MayhemAugmentRecommendationDto&) const = default;
};

struct MayhemChampionRecommendationsDto {
  std::string champion_key;
  std::vector<MayhemAugmentRecommendationDto> augments;  // best first
  std::int64_t updated_at = 0;
  bool stale = false;
  bool operator==(const MayhemChampionRecommendationsDto&) const = default;
};

// The payload of "mayhem://overlay-data"; written only.
struct MayhemOverlayPayload {
  std::int64_t champion_id = 0;
  std::string champion_key;
  std::string champion_name;
  bool loading = false;
  std::string message;                                   // never null
  std::vector<MayhemAugmentRecommendationDto> augments;  // at most 24
  std::string serialize() const;
};

// Tables of the records (json/record.h); each takes its positional form too.
const json::Record<MayhemChampionRankDto>& record_of(json::Tag<MayhemChampionRankDto>);
const json::Record<MayhemSuitableChampionDto>& record_of(json::Tag<MayhemSuitableChampionDto>);
const json::Record<MayhemAugmentSuitabilityDto>& record_of(json::Tag<MayhemAugmentSuitabilityDto>);
const json::Record<MayhemRankingDto>& record_of(json::Tag<MayhemRankingDto>);
const json::Record<MayhemAugmentRecommendationDto>& record_of(
    json::Tag<MayhemAugmentRecommendationDto>);
const json::Record<MayhemChampionRecommendationsDto>& record_of(
    json::Tag<MayhemChampionRecommendationsDto>);
const json::Record<MayhemOverlayPayload>& record_of(json::Tag<MayhemOverlayPayload>);

// The reply bodies of the two commands: the record's compact text, byte for
// byte what the cache file of the same record holds.
std::string ranking_reply(const MayhemRankingDto& ranking);
std::string champion_reply(const MayhemChampionRecommendationsDto& recommendations);

}  // namespace vorn::modes::aram::mayhem::recommendations
