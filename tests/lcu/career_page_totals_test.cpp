// Page totals kept between career pages: the cache itself, and that every
// write of the store leaves no page with totals that disagree with the file.
#include <functional>

#include "lcu/career_store/internal.h"
#include "lcu/career_store_fixture.h"

namespace vorn::lcu::career_store {

// Tests that totals kept in memory never differ from what the match rows add up to. The first
// tests drive the cache alone: lookup by key, removal by player, eviction and version changes. The
// later ones load pages to fill the cache, write through the store or a second connection, load
// the pages again and compare them with sums computed by separate SQL. This accessor shows how
// many entries are kept, which proves that the cache was in play.
std::size_t CareerStoreTestAccess::kept_totals(CareerStore& store) {
  return store
      .with_db([&](db::Database&) -> Result<std::size_t> { return store.page_totals_.size(); })
      .value();
}

namespace {

// One number in all six fields lets a test tell from the result which put an entry came from.
PageTotals totals_of(std::int64_t n) {
  return PageTotals{n, n, n, n, n, n};
}

TEST(PageTotalsCacheTest, FindPutForget) {
  PageTotalsCache cache;
  cache.put("a", "", "", totals_of(1));
  cache.put("a", "solo", "win", totals_of(2));
  // Guards forget_player against matching by prefix: forgetting "a" must leave "ab" in place.
  cache.put("ab", "", "", totals_of(3));  // a longer puuid with the same start
  cache.put("b", "", "", totals_of(4));
  cache.put("a", "", "", totals_of(5));  // replaces
  // Five puts leave four entries, because the last one reuses the key of the first.
  EXPECT_EQ(cache.size(), 4u);
  EXPECT_EQ(cache.find("a", "", ""), totals_of(5));
  // Queue and result are both part of the key, so the entry for solo wins must not answer for solo
  // with any result.
  EXPECT_EQ(cache.find("a", "solo", ""), std::nullopt);

  cache.forget_player("a");
  EXPECT_EQ(cache.find("a", "", ""), std::nullopt);
  EXPECT_EQ(cache.find("a", "solo", "win"), std::nullopt);
  EXPECT_EQ(cache.find("ab", "", ""), totals_of(3));
  EXPECT_EQ(cache.find("b", "", ""), totals_of(4));

  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
}

TEST(PageTotalsCacheTest, DropsTheLeastRecentlyUsedWhenFull) {
  PageTotalsCache cache;
  // Fills the cache exactly to its capacity, so nothing has been dropped yet and p0 is the oldest
  // entry.
  for (std::size_t i = 0; i < PageTotalsCache::kCapacity; ++i)
    cache.put("p" + std::to_string(i), "", "", totals_of(static_cast<std::int64_t>(i)));
  // A successful find counts as a use, not just a put; otherwise the next put would drop p0
  // instead of p1.
  ASSERT_TRUE(cache.find("p0", "", ""));  // p0 used last now; p1 is the oldest
  cache.put("new", "", "", totals_of(-1));
  EXPECT_EQ(cache.size(), PageTotalsCache::kCapacity);
  EXPECT_EQ(cache.find("p1", "", ""), std::nullopt);
  EXPECT_EQ(cache.find("p0", "", ""), totals_of(0));
  EXPECT_EQ(cache.find("new", "", ""), totals_of(-1));
  EXPECT_EQ(cache.find("p2", "", ""), totals_of(2));
}

TEST(PageTotalsCacheTest, AnotherDataVersionDropsEverything) {
  PageTotalsCache cache;
  cache.track_version(7);
  cache.put("a", "", "", totals_of(1));
  // Tracking the same version again must keep the entries, or the cache would never serve a second
  // page.
  cache.track_version(7);
  EXPECT_EQ(cache.find("a", "", ""), totals_of(1));
  cache.track_version(8);
  EXPECT_EQ(cache.find("a", "", ""), std::nullopt);
}

// The filters the tests page with; "ALL" and "?" mean no filter, and the cache
// must not give them totals of another filter.
const std::pair<const char*, const char*> kFilters[] = {
    {"all", "all"},  {"solo", "all"},   {"aram", "all"}, {"all", "win"},
    {"all", "loss"}, {"all", "remake"}, {"solo", "win"}, {"", "?"}};

// The totals straight from the file, with the plain aggregate of every row.
PageTotals file_totals(db::Database& db, const std::string& puuid, std::string_view queue,
                       std::string_view result) {
  // An empty string switches a filter off in the SQL below. The pair "" and "?" therefore ends up
  // as two empty strings and counts every row, as "all" and "all" do.
  const std::string q = queue == "all" ? "" : std::string(queue);
  const std::string r =
      result == "win" || result == "loss" || result == "remake" ? std::string(result) : "";
  // Remakes are left out of the five sums but counted in COUNT(*). After reset(), player "a" has
  // games 1 and 3 won, 2 lost and 4 a remake, which gives 2 wins, 1 loss and a total of 4.
  // COALESCE is needed because SUM over no rows is NULL, as for the remakes of player "b", who has
  // none.
  auto stmt = db.prepare(
      "SELECT COALESCE(SUM(CASE WHEN win=1 AND remake=0 THEN 1 ELSE 0 END),0), "
      "COALESCE(SUM(CASE WHEN win=0 AND remake=0 THEN 1 ELSE 0 END),0), "
      "COALESCE(SUM(CASE WHEN remake=0 THEN kills ELSE 0 END),0), "
      "COALESCE(SUM(CASE WHEN remake=0 THEN deaths ELSE 0 END),0), "
      "COALESCE(SUM(CASE WHEN remake=0 THEN assists ELSE 0 END),0), COUNT(*) "
      "FROM player_matches WHERE puuid=?1 AND (?2='' OR queue_key=?2) AND (?3='' OR "
      "(?3='win' AND win=1 AND remake=0) OR (?3='loss' AND win=0 AND remake=0) OR "
      "(?3='remake' AND remake=1))");
  EXPECT_TRUE(stmt) << stmt.error();
  EXPECT_TRUE(stmt->bind_all(puuid, q, r));
  // An aggregate without GROUP BY gives one row even when nothing matches, so a missing row is a
  // failure here.
  EXPECT_TRUE(stmt->step().value_or(false));
  return PageTotals{stmt->column_i64(0).value(), stmt->column_i64(1).value(),
                    stmt->column_i64(2).value(), stmt->column_i64(3).value(),
                    stmt->column_i64(4).value(), stmt->column_i64(5).value()};
}

// The field order must match the column order in file_totals, because the two results are compared
// as whole values.
PageTotals page_totals(const CareerPageDto& p) {
  return PageTotals{p.wins, p.losses, p.kills, p.deaths, p.assists, p.total};
}

class KeptTotalsTest : public CareerStoreTest {
 protected:
  // Two players with a mix of solo and ARAM games, wins, losses and a remake.
  void reset() {
    // The cases share one store, so the rows left by the previous case have to go first.
    ASSERT_TRUE(store->clear());
    ASSERT_TRUE(store->save_career(summary("a", {match(1, 420, true), match(2, 420, false),
                                                 match(3, 450, true), match(4, 450, false, true)}),
                                   true));
    ASSERT_TRUE(
        store->save_career(summary("b", {match(1, 420, true), match(5, 450, false)}), false));
  }
  // Loading the pages both fills the cache and reads from it: a call before a write keeps the
  // totals, and a call after it would reveal stale ones. A page that fails is left out of the map,
  // so the comparison with file_of fails too.
  std::map<std::string, PageTotals> pages_of(const std::string& puuid) {
    std::map<std::string, PageTotals> out;
    for (const auto& [queue, result] : kFilters) {
      auto page = store->query_career_page(puuid, 1, 5, queue, result);
      EXPECT_TRUE(page) << page.error();
      if (page) out[std::string(queue) + "/" + result] = page_totals(*page);
    }
    return out;
  }
  // Reads through a raw connection, past the store and its kept totals, under the same map keys as
  // pages_of.
  std::map<std::string, PageTotals> file_of(const std::string& puuid) {
    auto db = raw();
    std::map<std::string, PageTotals> out;
    for (const auto& [queue, result] : kFilters)
      out[std::string(queue) + "/" + result] = file_totals(db, puuid, queue, result);
    return out;
  }
};

// The detail of game 1 with `puuid` its only, winning, scored player.
api::MatchDetailDto mvp_of_game_1(std::string puuid) {
  api::MatchDetailDto d;
  d.game_id = 1;
  // Long enough to qualify: games shorter than five minutes get no award, and this one lasts 25.
  d.game_duration = 1500;
  api::MatchParticipantDto p;
  p.puuid = std::move(puuid);
  p.win = true;
  p.performance_score = 9;
  d.participants = {p};
  return d;
}

api::CareerMatchDto with_kills(api::CareerMatchDto m, std::int64_t kills) {
  m.kills = kills;
  return m;
}

TEST_F(KeptTotalsTest, EveryWriteLeavesPagesThatAgreeWithTheFile) {
  struct Case {
    std::string name;
    std::function<void(CareerStore&)> write;
    bool a_changes;  // the totals of player "a" without filter differ afterwards
    bool b_changes;
  };
  // The flags cover only the unfiltered totals. Moving game 2 from solo to ARAM leaves those at 4
  // games, so its flag is false, yet solo drops from 2 games to 1 and ARAM rises from 2 to 3.
  // Stale totals there are caught by comparing all filters with the file.
  const Case cases[] = {
      {"new match saved",
       [](CareerStore& s) { ASSERT_TRUE(s.save_matches("a", {match(9, 420, true)})); }, true,
       false},
      {"stored match with other statistics",
       [](CareerStore& s) {
         ASSERT_TRUE(s.save_matches("a", {with_kills(match(1, 420, true), 20)}));
       },
       true, false},
      {"stored match turned into a remake",
       [](CareerStore& s) { ASSERT_TRUE(s.save_matches("a", {match(1, 420, true, true)})); }, true,
       false},
      {"stored match moved to another queue",
       [](CareerStore& s) { ASSERT_TRUE(s.save_matches("a", {match(2, 450, false)})); }, false,
       false},
      {"loss turned into a win",
       [](CareerStore& s) { ASSERT_TRUE(s.save_matches("a", {match(2, 420, true)})); }, true,
       false},
      {"save_career with matches",
       [](CareerStore& s) {
         ASSERT_TRUE(
             s.save_career(summary("a", {match(10, 450, false), match(11, 420, true)}), false));
       },
       true, false},
      {"save_career without matches",
       [](CareerStore& s) { ASSERT_TRUE(s.save_career(summary("a"), true)); }, false, false},
      {"other player's matches",
       [](CareerStore& s) { ASSERT_TRUE(s.save_matches("b", {match(3, 420, true)})); }, false,
       true},
      {"failed save of a player without a row",
       [](CareerStore& s) { ASSERT_FALSE(s.save_matches("nobody", {match(1, 420, true)})); }, false,
       false},
      {"awards of a shared game",
       [](CareerStore& s) { ASSERT_TRUE(s.hydrate_awards(mvp_of_game_1("a"))); }, false, false},
      {"match detail, sync state and current player",
       [](CareerStore& s) {
         api::MatchDetailDto d;
         d.game_id = 1;
         ASSERT_TRUE(s.save_match_detail(d));
         ASSERT_TRUE(s.write_sync_state("a", "complete", true, std::nullopt));
         ASSERT_TRUE(s.set_current_player("b"));
       },
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    const auto a_before = pages_of("a");
    const auto b_before = pages_of("b");
    // With nothing kept before the write, the later comparison would pass without testing the
    // cache.
    ASSERT_GT(CareerStoreTestAccess::kept_totals(*store), 0u);
    c.write(*store);
    const auto a_after = pages_of("a");
    const auto b_after = pages_of("b");
    // All filters are compared for both players, since game 1 belongs to both and a write for one
    // must not leave the other's pages wrong.
    EXPECT_EQ(a_after, file_of("a"));
    EXPECT_EQ(b_after, file_of("b"));
    // Agreement with the file would also hold if the write had done nothing, so this checks that
    // it had the stated effect.
    EXPECT_EQ(a_after.at("all/all") != a_before.at("all/all"), c.a_changes);
    EXPECT_EQ(b_after.at("all/all") != b_before.at("all/all"), c.b_changes);
  }
}

TEST_F(KeptTotalsTest, PageRowsAreReadEveryTime) {
  reset();
  ASSERT_TRUE(store->query_career_page("a", 1, 5, "solo", "win"));
  // The award changes a row but none of the totals, so the second page may reuse kept totals but
  // must read its rows again.
  ASSERT_TRUE(store->hydrate_awards(mvp_of_game_1("a")));
  auto page = store->query_career_page("a", 1, 5, "solo", "win");
  ASSERT_TRUE(page) << page.error();
  // Game 1 is the only solo win of player "a".
  ASSERT_EQ(page->matches.size(), 1u);
  EXPECT_EQ(page->matches[0].award, std::optional<std::string>("mvp"));
}

TEST_F(KeptTotalsTest, WritesOfAnotherConnectionAreSeen) {
  reset();
  const auto before = pages_of("a");
  auto db = raw();
  // This update does not pass through the store, so no write method of the store can drop the kept
  // totals; the next page has to notice the change itself. The unfiltered kills rise by 300, not
  // 400, because the remake is not summed.
  ASSERT_TRUE(db.exec("UPDATE player_matches SET kills=kills+100 WHERE puuid='a'"));
  const auto after = pages_of("a");
  EXPECT_EQ(after, file_of("a"));
  // Confirms that the update reached rows the pages count; without it, equal totals could mean
  // that nothing changed.
  EXPECT_NE(after, before);
}

TEST_F(KeptTotalsTest, ClearForgetsEverything) {
  reset();
  pages_of("a");
  pages_of("b");
  ASSERT_GT(CareerStoreTestAccess::kept_totals(*store), 0u);
  ASSERT_TRUE(store->clear());
  EXPECT_EQ(CareerStoreTestAccess::kept_totals(*store), 0u);
  // Once its player is gone, a page must fail instead of being answered from totals kept earlier.
  auto gone = store->query_career_page("a", 1, 5, "all", "all");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "cached player not found");
}

}  // namespace
}  // namespace vorn::lcu::career_store
