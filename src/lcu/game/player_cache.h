#pragma once
// What the live player resolution last learned per summoner (profile, ranks,
// recent matches, a failed profile lookup), for one League client connection
// at a time, and the four fetch permits that bound player loads program-wide.
//
// Threads: the snapshot loop and any number of get_game_snapshot tasks share
// the one cache. The read-write lock is held for in-memory work only (key
// comparison, clearing, copying or updating one entry), never across a request
// or a database call. A permit is held from before a load's profile lookup
// until after its record_player, and is given back when the FetchPermit goes,
// on every path.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <semaphore>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lcu/api/records.h"
#include "util/clock.h"

namespace vorn::lcu::game {

using Instant = util::Clock::SteadyTime;

inline constexpr std::ptrdiff_t kFetchPermits = 4;
inline constexpr std::chrono::seconds kRankFresh{120};
inline constexpr std::chrono::seconds kMatchesFresh{30};
inline constexpr std::chrono::seconds kProfileHoldBack{5};

template <class T>
struct Stamped {
  T value;
  Instant at;
};

struct PlayerCacheEntry {
  std::optional<api::SummonerProfileDto> profile;
  std::optional<Stamped<api::RankInfoDto>> rank;
  std::optional<Stamped<std::vector<api::CareerMatchDto>>> recent_matches;
  std::optional<Instant> profile_failed_at;
};

// An instant after `now` (written by a load that started later) counts as young.
bool rank_fresh(const PlayerCacheEntry& entry, Instant now);
bool matches_fresh(const PlayerCacheEntry& entry, Instant now);
bool profile_held_back(const PlayerCacheEntry& entry, Instant now);

class FetchPermit {
 public:
  FetchPermit() = default;
  explicit FetchPermit(std::counting_semaphore<>* sem) : sem_(sem) {}
  FetchPermit(FetchPermit&& o) noexcept : sem_(std::exchange(o.sem_, nullptr)) {}
  FetchPermit& operator=(FetchPermit&& o) noexcept {
    if (this != &o) {
      release();
      sem_ = std::exchange(o.sem_, nullptr);
    }
    return *this;
  }
  FetchPermit(const FetchPermit&) = delete;
  FetchPermit& operator=(const FetchPermit&) = delete;
  ~FetchPermit() { release(); }
  void release() {
    if (sem_) std::exchange(sem_, nullptr)->release();
  }

 private:
  std::counting_semaphore<>* sem_ = nullptr;
};

class PlayerDataCache {
 public:
  explicit PlayerDataCache(std::ptrdiff_t permits = kFetchPermits)
      : permits_(std::make_shared<std::counting_semaphore<>>(permits)) {}

  // A different key (byte by byte) empties the map and is stored.
  void ensure_session(std::string_view session_key);
  // A deep copy, or an entry with no parts; inserts nothing.
  PlayerCacheEntry cached_entry(std::int64_t summoner_id) const;
  // Waits while all permits are taken. Blocks the calling thread: callers run
  // on threads of their own (a fan-out), never on the command pool.
  FetchPermit acquire_fetch_permit() const;
  // Both writes are dropped when `session_key` is no longer the stored one.
  void mark_profile_failed(std::string_view session_key, std::int64_t summoner_id, Instant at);
  void record_player(std::string_view session_key, std::int64_t summoner_id,
                     const api::SummonerProfileDto& profile,
                     const std::optional<api::RankInfoDto>& rank,
                     const std::optional<std::vector<api::CareerMatchDto>>& matches, Instant at);

  std::string session_key() const;

 private:
  mutable std::shared_mutex mutex_;
  std::string session_key_;
  std::unordered_map<std::int64_t, PlayerCacheEntry> players_;
  std::shared_ptr<std::counting_semaphore<>> permits_;
};

}  // namespace vorn::lcu::game
