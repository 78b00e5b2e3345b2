#include "lcu/game/player_cache.h"

#include <mutex>

namespace vorn::lcu::game {
namespace {

bool younger_than(Instant at, Instant now, std::chrono::seconds limit) {
  return at > now || now - at < limit;
}

}  // namespace

bool rank_fresh(const PlayerCacheEntry& entry, Instant now) {
  return entry.rank && younger_than(entry.rank->at, now, kRankFresh);
}

bool matches_fresh(const PlayerCacheEntry& entry, Instant now) {
  return entry.recent_matches && younger_than(entry.recent_matches->at, now, kMatchesFresh);
}

bool profile_held_back(const PlayerCacheEntry& entry, Instant now) {
  return !entry.profile && entry.profile_failed_at &&
         younger_than(*entry.profile_failed_at, now, kProfileHoldBack);
}

void PlayerDataCache::ensure_session(std::string_view session_key) {
  std::unique_lock lock(mutex_);
  if (session_key_ == session_key) return;
  session_key_ = std::string(session_key);
  players_.clear();
}

PlayerCacheEntry PlayerDataCache::cached_entry(std::int64_t summoner_id) const {
  std::shared_lock lock(mutex_);
  auto it = players_.find(summoner_id);
  return it == players_.end() ? PlayerCacheEntry{} : it->second;
}

FetchPermit PlayerDataCache::acquire_fetch_permit() const {
  permits_->acquire();
  return FetchPermit(permits_.get());
}

void PlayerDataCache::mark_profile_failed(std::string_view session_key, std::int64_t summoner_id,
                                          Instant at) {
  std::unique_lock lock(mutex_);
  if (session_key_ != session_key) return;
  players_[summoner_id].profile_failed_at = at;
}

void PlayerDataCache::record_player(std::string_view session_key, std::int64_t summoner_id,
                                    const api::SummonerProfileDto& profile,
                                    const std::optional<api::RankInfoDto>& rank,
                                    const std::optional<std::vector<api::CareerMatchDto>>& matches,
                                    Instant at) {
  std::unique_lock lock(mutex_);
  if (session_key_ != session_key) return;
  auto& entry = players_[summoner_id];
  entry.profile = profile;
  entry.profile_failed_at.reset();
  if (rank) entry.rank = Stamped<api::RankInfoDto>{*rank, at};
  if (matches) entry.recent_matches = Stamped<std::vector<api::CareerMatchDto>>{*matches, at};
}

std::string PlayerDataCache::session_key() const {
  std::shared_lock lock(mutex_);
  return session_key_;
}

}  // namespace vorn::lcu::game
