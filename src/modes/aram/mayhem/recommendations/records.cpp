/*
 * Maps the Mayhem records to JSON through one table per type, which pairs the record's fields with
 * their keys and is looked up through the record_of overload for that type's tag. Tables build on
 * one another: a ranking's lists are handled by the tables of their element types. The order of
 * the fields in a table is part of the format, since it sets the key order of the text and the
 * positions in the array form. The functions at the end turn a whole record into compact text.
 */
#include "modes/aram/mayhem/recommendations/records.h"

#include "json/compact.h"

namespace vorn::modes::aram::mayhem::recommendations {

using json::field;
using json::Form;
using json::Optional;

const json::Record<MayhemChampionRankDto>& record_of(json::Tag<MayhemChampionRankDto>) {
  using R = MayhemChampionRankDto;
  // Built on the first call and shared from then on. C++ makes the initialisation of a local
  // static thread-safe, so commands and background tasks may ask for the table at the same time.
  static const json::Record<R> record("MayhemChampionRankDto",
                                      {
                                          field<&R::champion_id>("championId"),
                                          field<&R::key>("key"),
                                          field<&R::name>("name"),
                                          field<&R::rank>("rank"),
                                          field<&R::tier>("tier"),
                                      },
                                      Form::ObjectOrArray);
  return record;
}

const json::Record<MayhemSuitableChampionDto>& record_of(json::Tag<MayhemSuitableChampionDto>) {
  using R = MayhemSuitableChampionDto;
  static const json::Record<R> record("MayhemSuitableChampionDto",
                                      {
                                          field<&R::champion_id>("championId"),
                                          field<&R::key>("key"),
                                          field<&R::name>("name"),
                                      },
                                      Form::ObjectOrArray);
  return record;
}

const json::Record<MayhemAugmentSuitabilityDto>& record_of(json::Tag<MayhemAugmentSuitabilityDto>) {
  using R = MayhemAugmentSuitabilityDto;
  // The elements of champions go through the MayhemSuitableChampionDto table, so a change there
  // also changes this record's text and that of the ranking file.
  static const json::Record<R> record("MayhemAugmentSuitabilityDto",
                                      {
                                          field<&R::augment_id>("augmentId"),
                                          field<&R::champions>("champions"),
                                      },
                                      Form::ObjectOrArray);
  return record;
}

const json::Record<MayhemRankingDto>& record_of(json::Tag<MayhemRankingDto>) {
  using R = MayhemRankingDto;
  // Only augmentSuitability may be missing. A file without it still reads, leaves the list empty
  // and so counts as stale in ranking_is_stale, which brings a refresh while the old champions can
  // still be shown.
  static const json::Record<R> record(
      "MayhemRankingDto",
      {
          field<&R::champions>("champions"),
          field<&R::augment_suitability>("augmentSuitability", Optional),
          field<&R::updated_at>("updatedAt"),
          field<&R::stale>("stale"),
      },
      Form::ObjectOrArray);
  return record;
}

const json::Record<MayhemAugmentRecommendationDto>& record_of(
    json::Tag<MayhemAugmentRecommendationDto>) {
  using R = MayhemAugmentRecommendationDto;
  static const json::Record<R> record("MayhemAugmentRecommendationDto",
                                      {
                                          field<&R::id>("id"),
                                          field<&R::key>("key"),
                                          field<&R::name>("name"),
                                          field<&R::tier>("tier"),
                                          field<&R::performance>("performance"),
                                          field<&R::popular>("popular"),
                                      },
                                      Form::ObjectOrArray);
  return record;
}

const json::Record<MayhemChampionRecommendationsDto>& record_of(
    json::Tag<MayhemChampionRecommendationsDto>) {
  using R = MayhemChampionRecommendationsDto;
  // The augments share their element table with the overlay payload, so a key added to or renamed
  // in MayhemAugmentRecommendationDto changes the champion files, the replies and the overlay's
  // data together.
  static const json::Record<R> record("MayhemChampionRecommendationsDto",
                                      {
                                          field<&R::champion_key>("championKey"),
                                          field<&R::augments>("augments"),
                                          field<&R::updated_at>("updatedAt"),
                                          field<&R::stale>("stale"),
                                      },
                                      Form::ObjectOrArray);
  return record;
}

const json::Record<MayhemOverlayPayload>& record_of(json::Tag<MayhemOverlayPayload>) {
  using R = MayhemOverlayPayload;
  // Alone among these tables it names no form and takes the constructor's default; the record is
  // only written, so no reader depends on it here.
  static const json::Record<R> record("MayhemOverlayPayload",
                                      {
                                          field<&R::champion_id>("championId"),
                                          field<&R::champion_key>("championKey"),
                                          field<&R::champion_name>("championName"),
                                          field<&R::loading>("loading"),
                                          field<&R::message>("message"),
                                          field<&R::augments>("augments"),
                                      });
  return record;
}

std::string MayhemOverlayPayload::serialize() const {
  return json::compact_text(json::write(*this));
}

std::string ranking_reply(const MayhemRankingDto& ranking) {
  // The stale mark is written like the other fields, so it must be set on the record before this
  // call.
  return json::compact_text(json::write(ranking));
}

std::string champion_reply(const MayhemChampionRecommendationsDto& recommendations) {
  return json::compact_text(json::write(recommendations));
}

}  // namespace vorn::modes::aram::mayhem::recommendations
