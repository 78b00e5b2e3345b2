/*
 * Maps the page's key names to struct fields for the JSON reader, with one static record per entry
 * type. A field without Optional must be present, or reading that entry fails; an absent optional
 * one keeps the struct's default, which the parsers then judge.
 */
#include "modes/aram/mayhem/recommendations/page_entries.h"

namespace vorn::modes::aram::mayhem::recommendations {

using json::field;
using json::Form;
using json::Optional;

// An absent rank stays 0, and champion_ranking_from_flight drops such an entry later. A missing
// key, name or champion_id is harsher: the list is read as a whole, so one such entry rules out
// its array.
const json::Record<RawChampionRank>& record_of(json::Tag<RawChampionRank>) {
  using R = RawChampionRank;
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const json::Record<R> record("RawChampionRank",
                                      {
                                          field<&R::key>("key"),
                                          field<&R::name>("name"),
                                          field<&R::champion_id>("champion_id"),
                                          field<&R::rank>("rank", Optional),
                                          field<&R::tier>("tier", Optional),
                                      },
                                      Form::ObjectOrArray);
  return record;
}

// An absent key stays empty, and the suitability parser then skips that champion; an absent name
// is kept as empty text.
const json::Record<RawSuitableChampion>& record_of(json::Tag<RawSuitableChampion>) {
  using R = RawSuitableChampion;
  static const json::Record<R> record("RawSuitableChampion",
                                      {
                                          field<&R::id>("id"),
                                          field<&R::key>("key", Optional),
                                          field<&R::name>("name", Optional),
                                      },
                                      Form::ObjectOrArray);
  return record;
}

// Without champion_ids the list is empty: the entry does not count towards the 20 usable ones and
// gives no row.
const json::Record<RawAugmentSuitability>& record_of(json::Tag<RawAugmentSuitability>) {
  using R = RawAugmentSuitability;
  static const json::Record<R> record("RawAugmentSuitability",
                                      {
                                          field<&R::id>("id"),
                                          field<&R::champion_ids>("champion_ids", Optional),
                                      },
                                      Form::ObjectOrArray);
  return record;
}

// The spelling of "largeIcon" matters: if it did not match the page, large_icon would stay empty,
// no array would be recognized and parsing would end in kRecommendationChanged.
const json::Record<RawAugmentRecommendation>& record_of(json::Tag<RawAugmentRecommendation>) {
  using R = RawAugmentRecommendation;
  static const json::Record<R> record("RawAugmentRecommendation",
                                      {
                                          field<&R::id>("id"),
                                          field<&R::key>("key", Optional),
                                          field<&R::name>("name", Optional),
                                          field<&R::tier>("tier", Optional),
                                          field<&R::performance>("performance", Optional),
                                          field<&R::popular>("popular", Optional),
                                          field<&R::large_icon>("largeIcon", Optional),
                                      },
                                      Form::ObjectOrArray);
  return record;
}

}  // namespace vorn::modes::aram::mayhem::recommendations
