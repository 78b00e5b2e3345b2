#pragma once
// The League client's recommended rune pages for a champion, a lane and
// Summoner's Rift: the first three entries of its answer, complete ones only,
// with icon addresses on the game-data mirror.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"
#include "lcu/client.h"
#include "util/result.h"

namespace vorn::lcu::loadouts {

// One element of the client's answer; every key may be missing (then the
// default), a present key must hold its type exactly.
struct RawRunePerk {
  std::int64_t id = 0;
  std::string name;
  std::string short_desc;
  std::string icon_path;
  std::string slot_type;
};
struct RawRuneRecommendation {
  std::string recommendation_id;
  std::string position;
  std::int64_t primary_perk_style_id = 0;
  std::int64_t secondary_perk_style_id = 0;
  std::vector<RawRunePerk> perks;
  std::vector<std::int64_t> summoner_spell_ids;
};

struct RunePerkDto {
  std::int64_t id = 0;
  std::string name;
  std::string short_desc;
  std::string icon_url;
  std::string slot_type;
};
struct RuneRecommendationDto {
  std::string recommendation_id;
  std::string position;  // canonical lane
  std::int64_t primary_style_id = 0;
  std::int64_t secondary_style_id = 0;
  std::string keystone_name;
  std::vector<RunePerkDto> perks;
  std::vector<std::int64_t> summoner_spell_ids;
};

const json::Record<RawRunePerk>& record_of(json::Tag<RawRunePerk>);
const json::Record<RawRuneRecommendation>& record_of(json::Tag<RawRuneRecommendation>);
const json::Record<RunePerkDto>& record_of(json::Tag<RunePerkDto>);
const json::Record<RuneRecommendationDto>& record_of(json::Tag<RuneRecommendationDto>);

inline constexpr std::int64_t kRecommendedPagesMapId = 11;
inline constexpr std::size_t kRecommendationsLookedAt = 3;
inline constexpr std::size_t kMinPerks = 9;
inline constexpr std::string_view kKeystoneSlot = "kKeyStone";
inline constexpr std::string_view kDefaultKeystoneName = "推荐符文";

// The icon rule of the game-data catalogues on the VORN_GAME_DATA_URL mirror.
std::string asset_url(std::string_view path);

// The client's answer text as records; the text of the strict reader's failure.
Result<std::vector<RawRuneRecommendation>> read_recommended_pages(std::string_view text);

// The first three entries converted; those with fewer than 9 perks of an id
// above 0 dropped.
std::vector<RuneRecommendationDto> rune_recommendation_dtos(
    std::vector<RawRuneRecommendation> answer);

// GET "/lol-perks/v1/recommended-pages/champion/<id>/position/<lane>/map/11";
// the LcuError text on failure.
Result<std::vector<RuneRecommendationDto>> fetch_recommended_pages(const client::LcuClient& client,
                                                                   std::int64_t champion_id,
                                                                   std::string_view position);

}  // namespace vorn::lcu::loadouts
