// The player data cache: one connection at a time, part-by-part records, the
// freshness rules at their edges, and the four permits given back on every path.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "lcu/game/player_cache.h"

namespace vorn::lcu::game {
namespace {

using namespace std::chrono_literals;

const Instant t0 = Instant(std::chrono::hours(100));

api::SummonerProfileDto profile(const char* puuid) {
  api::SummonerProfileDto p;
  p.puuid = puuid;
  return p;
}

TEST(PlayerDataCache, BelongsToOneConnectionKey) {
  PlayerDataCache cache;
  cache.ensure_session("1:2:EUW1");
  cache.record_player("1:2:EUW1", 7, profile("a"), std::nullopt, std::nullopt, t0);
  cache.ensure_session("1:2:EUW1");
  EXPECT_TRUE(cache.cached_entry(7).profile);
  // A key that differs only in its platform part empties the map.
  cache.ensure_session("1:2:NA1");
  EXPECT_FALSE(cache.cached_entry(7).profile);
  // Writes carrying the old key are dropped.
  cache.record_player("1:2:EUW1", 7, profile("a"), std::nullopt, std::nullopt, t0);
  cache.mark_profile_failed("1:2:EUW1", 8, t0);
  EXPECT_FALSE(cache.cached_entry(7).profile);
  EXPECT_FALSE(cache.cached_entry(8).profile_failed_at);
}

TEST(PlayerDataCache, RecordsPartByPart) {
  PlayerDataCache cache;
  cache.ensure_session("k");
  EXPECT_FALSE(cache.cached_entry(1).profile_failed_at);  // reading inserts nothing
  cache.mark_profile_failed("k", 1, t0);
  auto failed = cache.cached_entry(1);
  EXPECT_EQ(failed.profile_failed_at, t0);
  EXPECT_FALSE(failed.profile);

  api::RankInfoDto rank;
  rank.solo.tier = "GOLD";
  cache.record_player("k", 1, profile("a"), rank, std::nullopt, t0);
  cache.record_player("k", 1, profile("b"), std::nullopt, std::vector<api::CareerMatchDto>(3),
                      t0 + 10s);
  auto entry = cache.cached_entry(1);
  EXPECT_EQ(entry.profile->puuid, "b");
  EXPECT_FALSE(entry.profile_failed_at);
  ASSERT_TRUE(entry.rank);
  EXPECT_EQ(entry.rank->value.solo.tier, "GOLD");
  EXPECT_EQ(entry.rank->at, t0);  // untouched by the second record
  ASSERT_TRUE(entry.recent_matches);
  EXPECT_EQ(entry.recent_matches->value.size(), 3u);
  EXPECT_EQ(entry.recent_matches->at, t0 + 10s);
}

TEST(PlayerDataCache, FreshnessRulesAtTheirEdges) {
  PlayerCacheEntry e;
  e.rank = Stamped<api::RankInfoDto>{{}, t0};
  e.recent_matches = Stamped<std::vector<api::CareerMatchDto>>{{}, t0};
  e.profile_failed_at = t0;
  struct Case {
    const char* name;
    std::chrono::milliseconds after;
    bool rank, matches, held;
  };
  const Case cases[] = {
      {"written later than now", -1000ms, true, true, true},
      {"at once", 0ms, true, true, true},
      {"4.9 s", 4900ms, true, true, true},
      {"5 s", 5000ms, true, true, false},
      {"29.9 s", 29900ms, true, true, false},
      {"30 s", 30000ms, true, false, false},
      {"119.9 s", 119900ms, true, false, false},
      {"120 s", 120000ms, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Instant now = t0 + c.after;
    EXPECT_EQ(rank_fresh(e, now), c.rank);
    EXPECT_EQ(matches_fresh(e, now), c.matches);
    EXPECT_EQ(profile_held_back(e, now), c.held);
  }
  e.profile = profile("p");  // a known profile is never held back
  EXPECT_FALSE(profile_held_back(e, t0));
  EXPECT_FALSE(rank_fresh(PlayerCacheEntry{}, t0));
}

TEST(PlayerDataCache, NeverMoreThanFourPermitsAndEachComesBack) {
  PlayerDataCache cache;
  std::atomic<int> held{0}, most{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 12; ++i) {
    threads.emplace_back([&, i] {
      auto permit = cache.acquire_fetch_permit();
      const int now = ++held;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(5ms);
      --held;
      if (i % 3 == 1) {
        FetchPermit moved = std::move(permit);  // given back once, by the new owner
        moved.release();
      } else if (i % 3 == 2) {
        try {
          FetchPermit inner = std::move(permit);
          throw std::runtime_error("load failed");
        } catch (const std::exception&) {
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_LE(most.load(), 4);
  // All twelve came back: four can be taken at once again.
  std::vector<FetchPermit> again;
  for (int i = 0; i < 4; ++i) again.push_back(cache.acquire_fetch_permit());
}

}  // namespace
}  // namespace vorn::lcu::game
