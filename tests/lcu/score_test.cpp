/*
 * Pins exact scores for fixed stat lines, and the order in which the best winner and the best
 * loser of a match are chosen. The score cases run raw stats JSON through performance_score. The
 * award cases set that score by hand, so a change to the formula leaves them untouched.
 */
#include "lcu/api/score.h"

#include <gtest/gtest.h>

#include "lcu/career_store/awards.h"

namespace vorn::lcu::api {
namespace {

using nlohmann::json;

// The parameters are doubles, so even whole counts enter the JSON as floating-point numbers and
// performance_score has to accept those.
json stats(double k, double d, double a, double dmg, double gold, double minions, double neutral,
           double vision) {
  return {{"kills", k},
          {"deaths", d},
          {"assists", a},
          {"totalDamageDealtToChampions", dmg},
          {"goldEarned", gold},
          {"totalMinionsKilled", minions},
          {"neutralMinionsKilled", neutral},
          {"visionScore", vision}};
}

TEST(PerformanceScore, Examples) {
  struct Case {
    std::string name;
    std::int64_t queue;
    std::int64_t seconds;
    bool win;
    bool remake;
    json stats;
    double want;
  };
  const json ranked = stats(10, 2, 5, 21000, 12000, 180, 20, 24);
  const json aram = stats(12, 0, 30, 45000, 16000, 60, 0, 5);
  const json arena = stats(3, 5, 7, 9000, 8000, 120, 4, 15);
  // Below 300 seconds, or for a remake, the score is 0 whatever the stats say. From 300 seconds
  // on, empty stats still give 4.0, and a win adds 0.6: 4.6 against 4.0, and 10.1 against 9.5 for
  // the ranked line. The queue matters too, as the same aram line gives 12.9 in queue 450 and 10.8
  // in queue 2400.
  const Case cases[] = {
      {"299 seconds", 420, 299, true, false, ranked, 0.0},
      {"remake", 420, 1800, true, true, ranked, 0.0},
      {"empty stats, loss, 300 s", 420, 300, false, false, json::object(), 4.0},
      {"empty stats, win, 300 s", 420, 300, true, false, json::object(), 4.6},
      {"ranked win", 420, 1800, true, false, ranked, 10.1},
      {"ranked loss", 420, 1800, false, false, ranked, 9.5},
      {"aram win at caps", 450, 1200, true, false, aram, 12.9},
      {"mayhem constants", 2400, 1200, true, false, aram, 10.8},
      {"arena loss", 1700, 900, false, false, arena, 7.4},
      {"flex loss", 440, 1500, false, false, arena, 6.7},
      {"far above caps", 420, 600, true, false, stats(100, 0, 100, 1e9, 1e9, 1e6, 0, 1e6), 13.0},
      {"stats not an object", 420, 600, true, false, json("x"), 4.6},
      {"deaths as text count as 1", 420, 600, false, false, json{{"kills", 8}, {"deaths", "9"}},
       6.8},
  };
  // The comparison allows only a few units in the last place, so a small shift in a weight or in
  // rounding fails here.
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(performance_score(c.queue, c.seconds, c.win, c.remake, c.stats), c.want)
        << c.name;
}

MatchParticipantDto player(std::string puuid, bool win, double score, std::int64_t damage = 0,
                           std::int64_t k = 0, std::int64_t d = 0, std::int64_t a = 0) {
  MatchParticipantDto p;
  p.puuid = std::move(puuid);
  p.win = win;
  p.performance_score = score;
  p.damage_to_champions = damage;
  p.kills = k;
  p.deaths = d;
  p.assists = a;
  return p;
}

TEST(AwardPicks, TieBreaks) {
  struct Case {
    std::string name;
    std::vector<MatchParticipantDto> players;
    std::optional<std::string> mvp;
    std::optional<std::string> svp;
  };
  // Ties are settled by damage, then by kda, then by list order. Deaths of 0 are divided as 1: in
  // the last case a has 3 / 1 = 3 and b has 5 / 2 = 2.5, so a wins despite fewer kills. A score of
  // 0 rules a player out, even when nobody else is left.
  const Case cases[] = {
      {"higher score",
       {player("a", true, 8), player("b", true, 9), player("c", false, 7)},
       "b",
       "c"},
      {"equal score, more damage",
       {player("a", true, 9, 100), player("b", true, 9, 200)},
       "b",
       std::nullopt},
      {"equal damage, better kda",
       {player("a", true, 9, 100, 2, 2, 2), player("b", true, 9, 100, 5, 0, 0)},
       "b",
       std::nullopt},
      {"all equal: first listed",
       {player("a", false, 9, 1, 1, 1, 1), player("b", false, 9, 1, 1, 1, 1)},
       std::nullopt,
       "a"},
      {"zero scores take no part",
       {player("a", true, 0), player("b", false, 0)},
       std::nullopt,
       std::nullopt},
      {"deaths 0 count as 1",
       {player("a", true, 9, 1, 3, 0, 0), player("b", true, 9, 1, 5, 2, 0)},
       "a",
       std::nullopt},
  };
  for (const auto& c : cases) {
    auto mvp = career_store::pick_mvp(c.players);
    auto svp = career_store::pick_svp(c.players);
    // The puuid is read only when somebody was picked; no pick compares as nullopt.
    EXPECT_EQ(mvp ? std::optional(mvp->puuid) : std::nullopt, c.mvp) << c.name;
    EXPECT_EQ(svp ? std::optional(svp->puuid) : std::nullopt, c.svp) << c.name;
  }
}

}  // namespace
}  // namespace vorn::lcu::api
