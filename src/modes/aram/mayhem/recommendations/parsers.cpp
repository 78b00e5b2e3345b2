#include "modes/aram/mayhem/recommendations/parsers.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_set>

#include "json/nesting.h"
#include "json/parse.h"
#include "json/record.h"
#include "json/skip.h"
#include "modes/aram/mayhem/recommendations/page_entries.h"
#include "web/flight_text.h"

namespace vorn::modes::aram::mayhem::recommendations {
namespace {

constexpr std::size_t kMinRankingEntries = 100;
constexpr std::size_t kMinSuitabilityEntries = 20;
constexpr std::size_t kMaxSuitableChampions = 5;
constexpr std::string_view kRecommendationIconMarker = "/aram-augment/";

// The whole text as a list of R, every element read strictly.
template <class R>
Result<std::vector<R>> read_list(std::string_view text) {
  return json::read_whole<std::vector<R>>(
      text, [](json::StrictReader& r) { return json::Codec<std::vector<R>>::read(r); });
}

// The array that opens at `open`, "[" to its "]", or nothing when the text ends
// first. Only the site's brackets end it; it is too deep when brackets and
// braces together nest past the readers' limit.
struct Cut {
  std::size_t end = 0;  // one past the closing "]"; 0 when the text ends first
  bool too_deep = false;
};

Cut cut_array(std::string_view text, std::size_t open) {
  const std::size_t end = json::skip_bracketed(text, open, '[', ']');
  if (end == std::string_view::npos) return Cut{};
  const auto array = text.substr(open, end - open);
  return Cut{end,
             json::find_open_at_level(array, json::kNestingLimit + 1) != std::string_view::npos};
}

}  // namespace

std::vector<std::string_view> find_json_arrays(std::string_view flight, std::string_view key) {
  std::vector<std::string_view> out;
  // The keys begin with a quote, the commonest byte of page data, which makes
  // a first-byte search crawl; the skip table jumps by the key's length.
  const std::boyer_moore_horspool_searcher searcher(key.begin(), key.end());
  std::size_t cursor = 0;
  for (;;) {
    const auto found = std::search(flight.begin() + cursor, flight.end(), searcher);
    if (found == flight.end()) break;
    const auto at = static_cast<std::size_t>(found - flight.begin());
    const auto open = flight.find('[', at + key.size());
    if (open == std::string_view::npos) break;
    const Cut cut = cut_array(flight, open);
    if (cut.end == 0) break;
    if (!cut.too_deep) out.push_back(flight.substr(open, cut.end - open));
    cursor = cut.end;
  }
  return out;
}

Result<std::vector<MayhemChampionRankDto>> champion_ranking_from_flight(std::string_view flight) {
  for (auto text : find_json_arrays(flight, "\"champions\":")) {
    auto entries = read_list<RawChampionRank>(text);
    if (!entries || entries->size() < kMinRankingEntries) continue;
    std::vector<MayhemChampionRankDto> kept;
    for (auto& e : *entries) {
      if (e.champion_id <= 0 || e.rank <= 0 || e.key.empty()) continue;
      kept.push_back(MayhemChampionRankDto{e.champion_id, std::move(e.key), std::move(e.name),
                                           e.rank, e.tier});
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.rank < b.rank; });
    std::vector<MayhemChampionRankDto> ranking;
    for (auto& e : kept) {
      // Only neighbours are compared: a champion listed twice at one rank.
      if (!ranking.empty() && ranking.back().champion_id == e.champion_id) continue;
      ranking.push_back(std::move(e));
    }
    if (ranking.size() >= kMinRankingEntries) return ranking;
  }
  return std::unexpected(std::string(kRankingChanged));
}

Result<std::vector<MayhemAugmentSuitabilityDto>> augment_suitability_from_flight(
    std::string_view flight) {
  for (auto text : find_json_arrays(flight, "\"data\":")) {
    // Any JSON array is a candidate (a doubled key keeps its last value);
    // each element is then read on its own and dropped alone when it fails.
    auto values = json::parse(text);
    if (!values || !values->is_array()) continue;
    std::vector<RawAugmentSuitability> entries;
    for (const auto& v : *values) {
      if (auto e = json::read_value<RawAugmentSuitability>(v)) entries.push_back(std::move(*e));
    }
    const auto usable = std::count_if(entries.begin(), entries.end(), [](const auto& e) {
      return e.id >= 1 && !e.champion_ids.empty();
    });
    if (static_cast<std::size_t>(usable) < kMinSuitabilityEntries) continue;
    std::unordered_set<std::int64_t> seen;
    std::vector<MayhemAugmentSuitabilityDto> table;
    for (auto& e : entries) {
      if (e.id <= 0 || !seen.insert(e.id).second) continue;
      MayhemAugmentSuitabilityDto out{e.id, {}};
      for (auto& c : e.champion_ids) {
        if (out.champions.size() == kMaxSuitableChampions) break;
        if (c.id <= 0 || c.key.empty()) continue;
        out.champions.push_back(
            MayhemSuitableChampionDto{c.id, std::move(c.key), std::move(c.name)});
      }
      if (!out.champions.empty()) table.push_back(std::move(out));
    }
    if (!table.empty()) return table;
  }
  return std::unexpected(std::string(kSuitabilityChanged));
}

Result<std::vector<MayhemAugmentRecommendationDto>> augment_recommendations_from_flight(
    std::string_view flight) {
  for (auto text : find_json_arrays(flight, "\"data\":")) {
    auto entries = read_list<RawAugmentRecommendation>(text);
    if (!entries) continue;
    const bool marked = std::any_of(entries->begin(), entries->end(), [](const auto& e) {
      return e.large_icon.find(kRecommendationIconMarker) != std::string::npos;
    });
    if (!marked) continue;
    std::unordered_set<std::int64_t> seen;
    std::vector<MayhemAugmentRecommendationDto> out;
    for (auto& e : *entries) {
      if (e.id <= 0 || !seen.insert(e.id).second) continue;
      out.push_back(MayhemAugmentRecommendationDto{e.id, std::move(e.key), std::move(e.name),
                                                   e.tier, e.performance, e.popular});
    }
    if (!out.empty()) return out;
  }
  return std::unexpected(std::string(kRecommendationChanged));
}

// The page-level parsers: each builds the flight text anew from the page.
Result<std::vector<MayhemChampionRankDto>> parse_champion_ranking(std::string_view page) {
  return champion_ranking_from_flight(web::collect_flight_text(page));
}

Result<std::vector<MayhemAugmentSuitabilityDto>> parse_augment_suitability(std::string_view page) {
  return augment_suitability_from_flight(web::collect_flight_text(page));
}

Result<std::vector<MayhemAugmentRecommendationDto>> parse_augment_recommendations(
    std::string_view page) {
  return augment_recommendations_from_flight(web::collect_flight_text(page));
}

}  // namespace vorn::modes::aram::mayhem::recommendations
