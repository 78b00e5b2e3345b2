/*
 * Builds the ranked tier list from the champions page and keeps it in a cache file.
 * get_ranked_rift_tiers hands util::load_cached the file's reader, freshness test and writer
 * together with a refresh that fetches the page and runs tiers_from_page. That function gathers
 * candidate arrays from the flight text, chooses the largest plausible one, converts its entries
 * with tier_dtos and sorts them with tier_less. Too few surviving records fail the refresh before
 * a new list is made.
 */
#include "lcu/ranked_rift/tiers.h"

#include <algorithm>

#include "json/compact.h"
#include "json/skip.h"
#include "lcu/loadouts/helpers.h"
#include "lcu/ranked_rift/page.h"
#include "lcu/ranked_rift/rune_builds.h"
#include "util/cached_file.h"
#include "util/files.h"
#include "util/write_atomic.h"
#include "web/flight_text.h"

namespace vorn::lcu::ranked_rift {

using json::field;
using json::Optional;

// The value stays a std::optional so that a champion without an earlier rank differs from one
// ranked 0; it passes unchanged into previous_rank.
const json::Record<RawTierData>& record_of(json::Tag<RawTierData>) {
  using R = RawTierData;
  static const json::Record<R> record("RawTierData",
                                      {field<&R::rank_prev_patch>("rank_prev_patch", Optional)});
  return record;
}

// A rank of 0 or an empty key or lane marks an entry as unusable; tier_dtos filters those out
// after reading.
const json::Record<RawTierEntry>& record_of(json::Tag<RawTierEntry>) {
  using R = RawTierEntry;
  static const json::Record<R> record(
      "RawTierEntry", {
                          field<&R::key>("key", Optional),
                          field<&R::name>("name", Optional),
                          field<&R::image_url>("imageUrl", Optional),
                          field<&R::position_name>("positionName", Optional),
                          field<&R::position_win_rate>("positionWinRate", Optional),
                          field<&R::position_pick_rate>("positionPickRate", Optional),
                          field<&R::position_ban_rate>("positionBanRate", Optional),
                          field<&R::position_tier>("positionTier", Optional),
                          field<&R::position_rank>("positionRank", Optional),
                          field<&R::position_tier_data>("positionTierData", Optional),
                      });
  return record;
}

// The scan mirrors the one in parse_rune_builds but looks for arrays and returns the readable ones
// without judging them; the choice is left to tiers_from_page.
std::vector<std::vector<RawTierEntry>> find_json_arrays(std::string_view flight_text,
                                                        std::string_view marker) {
  std::vector<std::vector<RawTierEntry>> out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t at = flight_text.find(marker, pos);
    if (at == std::string_view::npos) break;
    // Takes the next bracket anywhere after the marker, so for "data":{"a":[...]} it opens the
    // inner array.
    const std::size_t open = flight_text.find('[', at + marker.size());
    if (open == std::string_view::npos) break;
    const std::size_t end = json::skip_bracketed(flight_text, open, '[', ']');
    if (end == std::string_view::npos) break;
    // The array is read as one value: an entry the strict reader rejects costs the whole array. An
    // empty array reads well and is returned too.
    auto entries = json::read_whole<std::vector<RawTierEntry>>(
        flight_text.substr(open, end - open),
        [](json::StrictReader& r) { return json::Codec<std::vector<RawTierEntry>>::read(r); });
    if (entries) out.push_back(std::move(*entries));
    pos = end;
  }
  return out;
}

// Takes the entries by value because their strings are moved into the result. The order of the
// surviving entries is kept.
std::vector<RankedChampionTierDto> tier_dtos(std::vector<RawTierEntry> entries) {
  std::vector<RankedChampionTierDto> out;
  for (auto& e : entries) {
    auto lane = normalize_position(std::string_view(e.position_name));
    // Drops entries whose lane text is unknown, whose key is empty or whose rank is not positive,
    // so later code can count on a canonical lane and a rank of at least 1.
    if (!lane || e.key.empty() || e.position_rank <= 0) continue;
    // Members are filled by position, so this list must follow the declaration order of
    // RankedChampionTierDto; swapping two rates would still compile. The rates pass through as the
    // page gives them, without the factor of 100 used for rune pages.
    out.push_back(RankedChampionTierDto{std::move(e.key), std::move(e.name), std::move(e.image_url),
                                        std::move(*lane), e.position_tier, e.position_rank,
                                        e.position_tier_data.rank_prev_patch, e.position_win_rate,
                                        e.position_pick_rate, e.position_ban_rate});
  }
  return out;
}

// Orders by tier, then lane, then rank, then key. The last part is a view into `r.key`, so the
// tuple must not outlive the record.
std::tuple<std::int64_t, int, std::int64_t, std::string_view> tier_sort_key(
    const RankedChampionTierDto& r) {
  static constexpr std::string_view kLanes[] = {"TOP", "JUNGLE", "MIDDLE", "BOTTOM", "UTILITY"};
  // 5 puts a record with a non-canonical lane behind the five known lanes. In tier 1, MIDDLE at
  // rank 3 gives (1, 2, 3) and comes before BOTTOM at rank 1 with (1, 3, 1).
  int lane = 5;
  for (int i = 0; i < 5; ++i)
    if (r.position == kLanes[i]) lane = i;
  return {r.tier, lane, r.rank, r.key};
}

bool tier_less(const RankedChampionTierDto& a, const RankedChampionTierDto& b) {
  return tier_sort_key(a) < tier_sort_key(b);
}

Result<std::vector<RankedChampionTierDto>> tiers_from_page(std::string_view page) {
  const std::string flight = web::collect_flight_text(page);
  auto candidates = find_json_arrays(flight, "\"data\":");
  std::vector<RawTierEntry>* choice = nullptr;
  for (auto& c : candidates) {
    // Only a strictly larger array replaces the choice, so a tie keeps the earlier one: with
    // qualifying sizes 50, 170 and 170 the second is used.
    if (choice && c.size() <= choice->size()) continue;
    if (c.empty()) continue;
    // A single entry with a lane text and a positive rank is enough here. The stricter test in
    // tier_dtos comes later, so the chosen array may still shrink.
    const bool qualifies = std::any_of(c.begin(), c.end(), [](const RawTierEntry& e) {
      return !e.position_name.empty() && e.position_rank > 0;
    });
    if (qualifies) choice = &c;
  }
  // `choice` points into `candidates`, which must stay unchanged until its entries are moved out
  // here. With no choice the empty list fails the count below.
  auto records = choice ? tier_dtos(std::move(*choice)) : std::vector<RankedChampionTierDto>{};
  std::stable_sort(records.begin(), records.end(), tier_less);
  // Counts what is left after filtering: 99 records fail and 100 pass, however long the raw array
  // was.
  if (records.size() < kMinTierRecords) return std::unexpected(std::string(kTiersChanged));
  return records;
}

// An unreadable file and a text that is not a valid list both come back as an error, not as an
// empty list.
Result<RankedChampionTierListDto> read_tier_cache(const std::filesystem::path& path) {
  VORN_TRY(text, util::read_file(path));
  return json::read_text<RankedChampionTierListDto>(text);
}

std::string serialize_tiers(const RankedChampionTierListDto& list) {
  return json::compact_text(json::write(list));
}

Result<void> write_tier_cache(const std::filesystem::path& path,
                              const RankedChampionTierListDto& list) {
  return util::write_atomic(path, serialize_tiers(list));
}

Result<RankedChampionTierListDto> get_ranked_rift_tiers(const RankedCall& call) {
  // Static, so all calls in the process share it; one made per call could not see a refresh
  // already under way.
  static util::Refreshes<RankedChampionTierListDto> refreshes;
  VORN_TRY(dir, cache_dir(call.data_dir));
  // The lambdas here and in the load_cached call hold `call` by reference, so they must not be
  // kept beyond this function.
  const util::CachedFile<RankedChampionTierListDto> file{
      .path = dir / "ranked-champions.json",
      .read = read_tier_cache,
      .is_fresh =
          [&](const RankedChampionTierListDto& cached) {
            return is_fresh(loadouts::now_ms(call.clock), cached.updated_at);
          },
      .write = write_tier_cache,
      .refreshes = &refreshes};
  return util::load_cached<RankedChampionTierListDto>(
      file, [&]() -> Result<RankedChampionTierListDto> {
        VORN_TRY(page, fetch_page(call.site, "/zh-cn/lol/champions?type=ranked"));
        VORN_TRY(records, tiers_from_page(page));
        // The time is taken after the page was fetched and parsed, so the record's age counts from
        // the end of the refresh. The record starts out as not stale.
        return RankedChampionTierListDto{std::move(records), loadouts::now_ms(call.clock), false};
      });
}

}  // namespace vorn::lcu::ranked_rift
