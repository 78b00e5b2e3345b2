/*
 * Ties the ranked record structs to the JSON keys of the cache files and replies, and turns free
 * lane texts into canonical lanes and site slugs. An overload is picked by its json::Tag argument
 * and hands out one shared table, pairing member pointers with key names. Records that hold other
 * records rely on the tables of those types, so the cache and tier list tables stand at the top of
 * two small trees. The lane functions work apart from the tables: site_position_slug first goes
 * through normalize_position, so both accept the same spellings.
 */
#include "lcu/ranked_rift/records.h"

#include <cctype>

#include "util/unicode_space.h"

namespace vorn::lcu::ranked_rift {

using json::field;

// The innermost record of a rune build. perk_dtos fills it, and name or icon_url may be "" there,
// so an empty text is a valid value and not a sign of a damaged file.
const json::Record<RankedRunePerkDto>& record_of(json::Tag<RankedRunePerkDto>) {
  using R = RankedRunePerkDto;
  // The table is a function-local static: it is built on the first call, with initialisation that
  // C++ makes thread-safe, and the returned reference stays valid afterwards. The order of the
  // entries is the key order in the file, so moving a line changes the written text.
  static const json::Record<R> record("RankedRunePerkDto", {
                                                               field<&R::id>("id"),
                                                               field<&R::name>("name"),
                                                               field<&R::icon_url>("iconUrl"),
                                                           });
  return record;
}

// selected_perk_ids and perks run in parallel: the rune page code makes one perk for each selected
// id, in the same order. Its rates are percentages, so a page rate of 0.52 is held here as 52.
const json::Record<RankedRuneBuildDto>& record_of(json::Tag<RankedRuneBuildDto>) {
  using R = RankedRuneBuildDto;
  // Key texts belong to the file format. Renaming one makes files already on disk differ from what
  // the strict reader expects, while renaming the C++ member alone changes nothing in the JSON.
  static const json::Record<R> record("RankedRuneBuildDto",
                                      {
                                          field<&R::id>("id"),
                                          field<&R::keystone_name>("keystoneName"),
                                          field<&R::primary_style_id>("primaryStyleId"),
                                          field<&R::secondary_style_id>("secondaryStyleId"),
                                          field<&R::selected_perk_ids>("selectedPerkIds"),
                                          field<&R::perks>("perks"),
                                          field<&R::pick_rate>("pickRate"),
                                          field<&R::win_rate>("winRate"),
                                          field<&R::sample_size>("sampleSize"),
                                      });
  return record;
}

// One spell choice with its statistics. The ids are a list, so the table itself fixes no number of
// spells.
const json::Record<RankedSpellBuildDto>& record_of(json::Tag<RankedSpellBuildDto>) {
  using R = RankedSpellBuildDto;
  static const json::Record<R> record("RankedSpellBuildDto",
                                      {
                                          field<&R::spell_ids>("spellIds"),
                                          field<&R::pick_rate>("pickRate"),
                                          field<&R::win_rate>("winRate"),
                                          field<&R::sample_size>("sampleSize"),
                                      });
  return record;
}

// One item choice for a single slot. It has the shape of a spell build but a key of its own,
// itemIds, so the two cannot share a table.
const json::Record<RankedItemVariantDto>& record_of(json::Tag<RankedItemVariantDto>) {
  using R = RankedItemVariantDto;
  static const json::Record<R> record("RankedItemVariantDto",
                                      {
                                          field<&R::item_ids>("itemIds"),
                                          field<&R::pick_rate>("pickRate"),
                                          field<&R::win_rate>("winRate"),
                                          field<&R::sample_size>("sampleSize"),
                                      });
  return record;
}

// Each of the six slots holds a list of variants, which are written through the
// RankedItemVariantDto table. A slot without variants is an empty list, not a missing member.
const json::Record<RankedItemBuildDto>& record_of(json::Tag<RankedItemBuildDto>) {
  using R = RankedItemBuildDto;
  static const json::Record<R> record("RankedItemBuildDto", {
                                                                field<&R::starter>("starter"),
                                                                field<&R::boots>("boots"),
                                                                field<&R::core>("core"),
                                                                field<&R::fourth>("fourth"),
                                                                field<&R::fifth>("fifth"),
                                                                field<&R::sixth>("sixth"),
                                                            });
  return record;
}

const json::Record<RankedChampionSummaryDto>& record_of(json::Tag<RankedChampionSummaryDto>) {
  using R = RankedChampionSummaryDto;
  static const json::Record<R> record("RankedChampionSummaryDto",
                                      {
                                          field<&R::win_rate>("winRate"),
                                          field<&R::pick_rate>("pickRate"),
                                          field<&R::ban_rate>("banRate"),
                                      });
  return record;
}

// The whole content of one build file. The stale key is part of the format, but refresh_or_stale
// sets it to true on a returned copy, so serving an old record does not alter the file.
const json::Record<RankedBuildCache>& record_of(json::Tag<RankedBuildCache>) {
  using R = RankedBuildCache;
  static const json::Record<R> record("RankedBuildCache",
                                      {
                                          field<&R::position>("position"),
                                          field<&R::patch>("patch"),
                                          field<&R::rune_builds>("runeBuilds"),
                                          field<&R::spell_builds>("spellBuilds"),
                                          field<&R::skill_order>("skillOrder"),
                                          field<&R::item_build>("itemBuild"),
                                          field<&R::summary>("summary"),
                                          field<&R::updated_at>("updatedAt"),
                                          field<&R::stale>("stale"),
                                      });
  return record;
}

// One champion on one lane; a champion played on two lanes has two of these, told apart by
// position. tier_dtos fills the members by position in the struct, so the struct's order matters
// there as well.
const json::Record<RankedChampionTierDto>& record_of(json::Tag<RankedChampionTierDto>) {
  using R = RankedChampionTierDto;
  // previousRank is the one key in this source marked json::Optional, matching its std::optional
  // member: a champion may have no rank from the patch before.
  static const json::Record<R> record("RankedChampionTierDto",
                                      {
                                          field<&R::key>("key"),
                                          field<&R::name>("name"),
                                          field<&R::image_url>("imageUrl"),
                                          field<&R::position>("position"),
                                          field<&R::tier>("tier"),
                                          field<&R::rank>("rank"),
                                          field<&R::previous_rank>("previousRank", json::Optional),
                                          field<&R::win_rate>("winRate"),
                                          field<&R::pick_rate>("pickRate"),
                                          field<&R::ban_rate>("banRate"),
                                      });
  return record;
}

// The whole content of the tier file. The order of champions is kept as given, so the sorting done
// in tiers_from_page is also the order in the file and the reply.
const json::Record<RankedChampionTierListDto>& record_of(json::Tag<RankedChampionTierListDto>) {
  using R = RankedChampionTierListDto;
  static const json::Record<R> record("RankedChampionTierListDto",
                                      {
                                          field<&R::champions>("champions"),
                                          field<&R::updated_at>("updatedAt"),
                                          field<&R::stale>("stale"),
                                      });
  return record;
}

// Works on its own copy of the text, trimmed and upper-cased, and then compares whole words. " jug
// " becomes "JUG" and gives "JUNGLE", while "TOP LANE" matches nothing and gives none.
std::optional<std::string> normalize_position(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string t(util::trim_unicode_space(*text));
  // A blank text ends like an absent one, so callers need not tell the two apart.
  if (t.empty()) return std::nullopt;
  // Plain byte arithmetic keeps this independent of the locale. Bytes outside a to z, including
  // those of UTF-8 sequences, stay as they are and so match none of the ASCII words below.
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (t == "TOP") return "TOP";
  if (t == "JUG" || t == "JUNGLE") return "JUNGLE";
  if (t == "MID" || t == "MIDDLE") return "MIDDLE";
  if (t == "BOT" || t == "ADC" || t == "BOTTOM") return "BOTTOM";
  if (t == "SUP" || t == "SUPPORT" || t == "UTILITY") return "UTILITY";
  return std::nullopt;
}

// Gives a slug for whatever text comes in. The views point at string literals, so they outlive
// both the argument and the local lane string. "bot" becomes BOTTOM and then "adc"; "xyz" is no
// lane, becomes MIDDLE and then "mid".
std::string_view site_position_slug(std::optional<std::string_view> text) {
  const auto lane = normalize_position(text).value_or("MIDDLE");
  if (lane == "TOP") return "top";
  if (lane == "JUNGLE") return "jungle";
  if (lane == "BOTTOM") return "adc";
  if (lane == "UTILITY") return "support";
  // Reached by MIDDLE alone, whether it was given or filled in above, since the other four
  // canonical lanes have returned by now.
  return "mid";
}

}  // namespace vorn::lcu::ranked_rift
