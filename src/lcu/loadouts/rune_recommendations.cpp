/*
 * Turns the client's recommended rune pages into DTOs. fetch_recommended_pages builds the path,
 * takes the body as text through get_text, parses it strictly and passes the records to
 * rune_recommendation_dtos, which converts the first few and drops those left with too few perks.
 * The Raw types hold what the client sends and the Dto types what is passed on, with the record_of
 * functions giving the JSON keys of both.
 */
#include "lcu/loadouts/rune_recommendations.h"

#include "lcu/loadouts/helpers.h"
#include "lcu/loadouts/lcu_text.h"
#include "lcu/tools/mirror.h"

namespace vorn::lcu::loadouts {

// An absent id is read as 0, and convert then leaves that perk out.
const json::Record<RawRunePerk>& record_of(json::Tag<RawRunePerk>) {
  using R = RawRunePerk;
  static const json::Record<R> record("RawRunePerk",
                                      {
                                          json::field<&R::id>("id", json::Optional),
                                          json::field<&R::name>("name", json::Optional),
                                          json::field<&R::short_desc>("shortDesc", json::Optional),
                                          json::field<&R::icon_path>("iconPath", json::Optional),
                                          json::field<&R::slot_type>("slotType", json::Optional),
                                      });
  return record;
}

// The client's style keys contain "Perk" (primaryPerkStyleId) while those of RuneRecommendationDto
// do not, so the two key sets have to be kept apart when either changes.
const json::Record<RawRuneRecommendation>& record_of(json::Tag<RawRuneRecommendation>) {
  using R = RawRuneRecommendation;
  static const json::Record<R> record(
      "RawRuneRecommendation",
      {
          json::field<&R::recommendation_id>("recommendationId", json::Optional),
          json::field<&R::position>("position", json::Optional),
          json::field<&R::primary_perk_style_id>("primaryPerkStyleId", json::Optional),
          json::field<&R::secondary_perk_style_id>("secondaryPerkStyleId", json::Optional),
          json::field<&R::perks>("perks", json::Optional),
          json::field<&R::summoner_spell_ids>("summonerSpellIds", json::Optional),
      });
  return record;
}

// No key is Optional here, unlike in the raw record; iconUrl holds the address that convert builds
// from iconPath.
const json::Record<RunePerkDto>& record_of(json::Tag<RunePerkDto>) {
  using R = RunePerkDto;
  static const json::Record<R> record("RunePerkDto", {
                                                         json::field<&R::id>("id"),
                                                         json::field<&R::name>("name"),
                                                         json::field<&R::short_desc>("shortDesc"),
                                                         json::field<&R::icon_url>("iconUrl"),
                                                         json::field<&R::slot_type>("slotType"),
                                                     });
  return record;
}

// keystoneName has no counterpart in the client's answer; convert derives it from the perks.
const json::Record<RuneRecommendationDto>& record_of(json::Tag<RuneRecommendationDto>) {
  using R = RuneRecommendationDto;
  static const json::Record<R> record("RuneRecommendationDto",
                                      {
                                          json::field<&R::recommendation_id>("recommendationId"),
                                          json::field<&R::position>("position"),
                                          json::field<&R::primary_style_id>("primaryStyleId"),
                                          json::field<&R::secondary_style_id>("secondaryStyleId"),
                                          json::field<&R::keystone_name>("keystoneName"),
                                          json::field<&R::perks>("perks"),
                                          json::field<&R::summoner_spell_ids>("summonerSpellIds"),
                                      });
  return record;
}

namespace {

// Takes the raw record by value so that its strings and lists can be moved out. The icon base is
// passed in, so it is worked out once per answer and not once per perk.
RuneRecommendationDto convert(RawRuneRecommendation raw, const std::string& icon_base) {
  RuneRecommendationDto dto;
  for (auto& perk : raw.perks) {
    // Perks without a positive id go before the count against kMinPerks: nine perks of which one
    // has id 0 leave eight, and the whole page is dropped.
    if (perk.id <= 0) continue;
    dto.perks.push_back(RunePerkDto{perk.id, std::move(perk.name), std::move(perk.short_desc),
                                    tools::asset_url(icon_base, perk.icon_path),
                                    std::move(perk.slot_type)});
  }
  // The default stands unless a kept perk has the keystone slot; the first such perk gives its
  // name. The search must run over dto.perks, because the strings in raw.perks have been moved out
  // by now.
  dto.keystone_name = std::string(kDefaultKeystoneName);
  for (const auto& perk : dto.perks) {
    if (perk.slot_type == kKeystoneSlot) {
      dto.keystone_name = perk.name;
      break;
    }
  }
  dto.recommendation_id = std::move(raw.recommendation_id);
  dto.position = std::string(normalize_position(raw.position));
  dto.primary_style_id = raw.primary_perk_style_id;
  dto.secondary_style_id = raw.secondary_perk_style_id;
  dto.summoner_spell_ids = std::move(raw.summoner_spell_ids);
  return dto;
}

}  // namespace

// Reads the mirror setting on each call; rune_recommendation_dtos reads it once for a whole list
// instead.
std::string asset_url(std::string_view path) {
  return tools::asset_url(tools::mirror_from_env().icon_base(), path);
}

// The outer lambda reads the list and the inner one each element through its record. A wrongly
// typed key in one element fails the whole answer, not just that entry.
Result<std::vector<RawRuneRecommendation>> read_recommended_pages(std::string_view text) {
  return json::read_whole<std::vector<RawRuneRecommendation>>(text, [](json::StrictReader& r) {
    return r.read_list_of<RawRuneRecommendation>(
        [](json::StrictReader& e) { return json::read<RawRuneRecommendation>(e); });
  });
}

std::vector<RuneRecommendationDto> rune_recommendation_dtos(
    std::vector<RawRuneRecommendation> answer) {
  const std::string icon_base = tools::mirror_from_env().icon_base();
  std::vector<RuneRecommendationDto> out;
  // The limit counts entries looked at, not entries kept: if the second of five is incomplete, the
  // result holds at most the first and third, and the fourth is not tried in its place.
  for (std::size_t i = 0; i < answer.size() && i < kRecommendationsLookedAt; ++i) {
    auto dto = convert(std::move(answer[i]), icon_base);
    if (dto.perks.size() >= kMinPerks) out.push_back(std::move(dto));
  }
  return out;
}

Result<std::vector<RuneRecommendationDto>> fetch_recommended_pages(const client::LcuClient& client,
                                                                   std::int64_t champion_id,
                                                                   std::string_view position) {
  // The lane is normalised here, so callers need not do it first. Champion 103 with the lane
  // MIDDLE gives a path ending in "/champion/103/position/MIDDLE/map/11".
  const std::string path =
      "/lol-perks/v1/recommended-pages/champion/" + std::to_string(champion_id) + "/position/" +
      std::string(normalize_position(position)) + "/map/" + std::to_string(kRecommendedPagesMapId);
  auto text = get_text(client, path);
  if (!text) return std::unexpected(text.error().text());
  auto answer = read_recommended_pages(*text);
  // A body that cannot be read is reported as an invalid response. An answer with no complete page
  // is still a success with an empty list, which get_mode_loadout turns into its own message.
  if (!answer) return std::unexpected(error::LcuError::invalid_response(answer.error()).text());
  return rune_recommendation_dtos(std::move(*answer));
}

}  // namespace vorn::lcu::loadouts
