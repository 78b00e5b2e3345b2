#include "lcu/career_store/page_totals.h"

#include <algorithm>

namespace vorn::lcu::career_store {

std::optional<PageTotals> PageTotalsCache::find(std::string_view puuid, std::string_view queue,
                                                std::string_view result) {
  auto it = entries_.find(Key{std::string(puuid), std::string(queue), std::string(result)});
  if (it == entries_.end()) return std::nullopt;
  it->second.last_used = ++tick_;
  return it->second.totals;
}

void PageTotalsCache::put(std::string_view puuid, std::string_view queue, std::string_view result,
                          const PageTotals& totals) {
  Key key{std::string(puuid), std::string(queue), std::string(result)};
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second = Entry{totals, ++tick_};
    return;
  }
  if (entries_.size() >= kCapacity) {
    // A linear scan over a few hundred entries, only when a new one comes in full.
    auto oldest = std::min_element(
        entries_.begin(), entries_.end(),
        [](const auto& a, const auto& b) { return a.second.last_used < b.second.last_used; });
    entries_.erase(oldest);
  }
  entries_.emplace(std::move(key), Entry{totals, ++tick_});
}

void PageTotalsCache::forget_player(std::string_view puuid) {
  // Keys order by puuid first, and "" is the smallest filter: one run of entries.
  auto it = entries_.lower_bound(Key{std::string(puuid), "", ""});
  while (it != entries_.end() && it->first.puuid == puuid) it = entries_.erase(it);
}

void PageTotalsCache::clear() {
  entries_.clear();
}

void PageTotalsCache::track_version(std::int64_t data_version) {
  if (version_ != data_version) entries_.clear();
  version_ = data_version;
}

}  // namespace vorn::lcu::career_store
