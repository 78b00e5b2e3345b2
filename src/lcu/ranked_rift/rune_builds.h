#pragma once
// The rune pages of a champion's ranked build page: a JSON object behind a
// `"data":` key in the flight text, read with the strict reader (a wrong type,
// null or a key given twice drops the whole object).
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lcu/ranked_rift/records.h"
#include "util/result.h"

namespace vorn::lcu::ranked_rift {

inline constexpr std::string_view kRunesChanged = "符文推荐数据结构已变化";

struct RawRuneIdentity {
  std::int64_t id = 0;
  std::string name;
};
struct RawRuneImport {
  std::int64_t primary_style_id = 0;
  std::int64_t sub_style_id = 0;
  std::vector<std::int64_t> selected_perk_ids;
};
struct RawRuneChoice {
  std::int64_t id = 0;
  std::string name;
  std::string image_url;
};
struct RawRuneBuild {
  std::vector<std::vector<RawRuneChoice>> main_runes, sub_runes, shards;
};
struct RawRunePage {
  std::int64_t id = 0;
  std::int64_t play = 0;
  double pick_rate = 0;
  double win_rate = 0;
  RawRuneIdentity primary_rune, primary_perk_style, perk_sub_style;
  RawRuneImport import_client_data;
  std::vector<RawRuneBuild> builds;
};
struct RawRunePayload {
  std::vector<RawRunePage> rune_pages;
};

const json::Record<RawRuneIdentity>& record_of(json::Tag<RawRuneIdentity>);
const json::Record<RawRuneImport>& record_of(json::Tag<RawRuneImport>);
const json::Record<RawRuneChoice>& record_of(json::Tag<RawRuneChoice>);
const json::Record<RawRuneBuild>& record_of(json::Tag<RawRuneBuild>);
const json::Record<RawRunePage>& record_of(json::Tag<RawRunePage>);
const json::Record<RawRunePayload>& record_of(json::Tag<RawRunePayload>);

// perk id -> (name, image address); the first choice of an id wins.
using PerkMap = std::unordered_map<std::int64_t, std::pair<std::string, std::string>>;

// `image_base` is the image host's base address of the fallback icons ("" when
// not configured: those icons are then "").
Result<std::vector<RankedRuneBuildDto>> parse_rune_builds(std::string_view flight_text,
                                                          std::string_view image_base);
std::vector<RankedRuneBuildDto> rune_builds_from_pages(std::vector<RawRunePage> pages,
                                                       std::string_view image_base);
std::vector<RankedRunePerkDto> perk_dtos(const std::vector<std::int64_t>& ids, const PerkMap& perks,
                                         std::string_view image_base);

}  // namespace vorn::lcu::ranked_rift
