// The history sync against an in-process scripted client: which pages it reads,
// what it stores and how it ends.
#include "lcu/api/career_sync.h"

#include <gtest/gtest.h>

#include <set>

#include "lcu/api/answer_readers.h"
#include "lcu/career_store_fixture.h"
#include "lcu/scripted_league.h"
#include "support/test_app.h"

namespace vorn::lcu::api {
namespace {

using testing::ScriptedLeague;
using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
constexpr const char* kPuuid = "p-1";

// A store of its own and a scripted client, one per case.
struct SyncBench {
  SyncBench() {
    auto opened = career_store::CareerStore::open(app.dir.path(), app.clock);
    EXPECT_TRUE(opened) << opened.error();
    store = *opened;
  }

  // Stores the player with the history entries at `indices` of `history`.
  void store_player(const std::vector<nlohmann::json>& history, const std::set<std::size_t>& indices,
                    bool fully_synced) {
    CareerSummaryDto s;
    s.profile = career_store::profile(kPuuid);
    for (std::size_t i : indices) {
      auto m = parse_history_game(history.at(i));
      ASSERT_TRUE(m);
      s.matches.push_back(*m);
    }
    ASSERT_TRUE(store->save_career(s, false));
    if (fully_synced) ASSERT_TRUE(store->finish_sync(kPuuid, true, std::nullopt));
  }

  std::set<std::uint64_t> stored_ids() {
    auto db = career_store::raw_connection(app.dir.path());
    auto stmt = db.prepare("SELECT game_id FROM player_matches WHERE puuid=?1");
    EXPECT_TRUE(stmt);
    EXPECT_TRUE(stmt->bind(1, std::string_view(kPuuid)));
    std::set<std::uint64_t> ids;
    while (true) {
      auto row = stmt->step();
      if (!row || !*row) break;
      ids.insert(static_cast<std::uint64_t>(*stmt->column_i64(0)));
    }
    return ids;
  }

  static std::set<std::uint64_t> ids_of(const std::vector<nlohmann::json>& history) {
    std::set<std::uint64_t> ids;
    for (const auto& g : history)
      if (g.contains("participants")) ids.insert(g["gameId"].get<std::uint64_t>());
    return ids;
  }

  SyncOutcome run() {
    return run_history_sync(league.getter(), career_store::profile(kPuuid), kPuuid, *store);
  }

  vorn::testing::TestApp app;
  std::shared_ptr<career_store::CareerStore> store;
  ScriptedLeague league;
};



std::set<std::size_t> range(std::size_t from, std::size_t to) {
  std::set<std::size_t> out;
  for (std::size_t i = from; i < to; ++i) out.insert(i);
  return out;
}

TEST(CareerSync, PagesReadAndStored) {
  struct Case {
    std::string name;
    std::size_t history;
    std::set<std::size_t> stored;  // history indices stored before
    bool fully_synced_before;
    Ranges want_pages;
  };
  const std::vector<Case> cases = {
      {"resumes behind the newest 50", 120, range(0, 50), false, {{0, 49}, {50, 99}, {100, 149}}},
      {"short first page ends it", 30, {}, false, {{0, 49}}},
      {"empty resumed page ends it", 100, range(0, 50), false, {{0, 49}, {50, 99}, {100, 149}}},
      {"first sync reads every page", 130, {}, false, {{0, 49}, {50, 99}, {100, 149}}},
      {"fully synced without new games", 80, range(0, 80), true, {{0, 49}}},
      // 60 games played since the last sync: the newest page alone would leave 10 out.
      {"fully synced after 60 new games", 160, range(60, 160), true, {{0, 49}, {50, 99}}},
      // Stored 10..159 (a failed sync, 10 games played since): resumes at 160 at once.
      {"contiguous history resumes at the stored count",
       310,
       range(10, 160),
       false,
       {{0, 49}, {160, 209}, {210, 259}, {260, 309}, {310, 359}}},
      // The newest 50 and 20 old games met in champion select: resuming at 70
      // would skip 50..69, so the sync goes on right behind the newest page.
      {"gap behind the newest page is rescanned",
       250,
       [] {
         auto s = range(0, 50);
         s.merge(range(150, 170));
         return s;
       }(),
       false,
       {{0, 49}, {70, 119}, {50, 99}, {100, 149}, {150, 199}, {200, 249}, {250, 299}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SyncBench b;
    auto history = testing::history_of(c.history);
    b.store_player(history, c.stored, c.fully_synced_before);
    b.league.set_history(kPuuid, history);

    const SyncOutcome outcome = b.run();
    EXPECT_TRUE(outcome.fully_synced);
    EXPECT_EQ(outcome.error, std::nullopt);
    EXPECT_EQ(b.league.history_ranges(), c.want_pages);
    EXPECT_EQ(b.stored_ids(), SyncBench::ids_of(history));
  }
}

}  // namespace
}  // namespace vorn::lcu::api
