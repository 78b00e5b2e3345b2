// The history sync against an in-process scripted client: which pages it reads,
// what it stores and how it ends.
#include "lcu/api/career_sync.h"

#include <gtest/gtest.h>

#include <set>

#include "lcu/api/answer_readers.h"
#include "lcu/api/career_refresh.h"
#include "lcu/career_store_fixture.h"
#include "lcu/scripted_league.h"
#include "support/fake_lcu.h"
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
  void store_player(const std::vector<nlohmann::json>& history,
                    const std::set<std::size_t>& indices, bool fully_synced) {
    CareerSummaryDto s;
    s.profile = career_store::profile(kPuuid);
    for (std::size_t i : indices) {
      auto m = parse_history_game(history.at(i));
      ASSERT_TRUE(m);
      s.matches.push_back(*m);
    }
    ASSERT_TRUE(store->save_career(s, false));
    if (fully_synced) {
      ASSERT_TRUE(store->finish_sync(kPuuid, true, std::nullopt));
    }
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
      // The history ends at the stored count: the empty page there ends the sync.
      {"history of 100 ends at the stored count", 100, range(0, 100), false, {{0, 49}, {100, 149}}},
      {"history of 500 ends at the stored count", 500, range(0, 500), false, {{0, 49}, {500, 549}}},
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

// No page starts beyond index 9999; a sync that stops there stays not fully synced.
TEST(CareerSync, DepthLimit) {
  const auto history = testing::history_of(10'100);
  struct Case {
    std::string name;
    std::size_t stored;
    std::size_t want_pages;
    std::pair<std::uint32_t, std::uint32_t> want_last;
  };
  const std::vector<Case> cases = {
      {"first sync", 0, 200, {9950, 9999}},
      {"resumes above the limit: one page more", 10'001, 2, {10'001, 10'050}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SyncBench b;
    b.league.set_history(kPuuid, history);
    b.store_player(history, range(0, c.stored), false);
    const SyncOutcome outcome = b.run();
    EXPECT_FALSE(outcome.fully_synced);
    EXPECT_EQ(outcome.error, std::nullopt);
    const auto pages = b.league.history_ranges();
    ASSERT_EQ(pages.size(), c.want_pages);
    EXPECT_EQ(pages.front(), (std::pair<std::uint32_t, std::uint32_t>{0, 49}));
    EXPECT_EQ(pages.back(), c.want_last);
  }
}

// An unreadable entry among the stored games puts the stored count one short of
// the history index: the resume page then begins with a stored game and carries
// on. Each refresh of the deep history reads the newest page and one more.
TEST(CareerSync, DeepHistoryWithAnUnreadableEntryIsNotRescanned) {
  SyncBench b;
  auto history = testing::history_of(10'100);
  history[20] = testing::unreadable_game(history[20]["gameId"].get<std::uint64_t>());
  b.league.set_history(kPuuid, history);
  b.store_player(history, {}, false);
  ASSERT_FALSE(b.run().fully_synced);  // the first sync stops at the depth limit
  ASSERT_EQ(b.league.history_ranges().size(), 200u);

  struct Refresh {
    Ranges want_pages;
    bool want_fully_synced;
  };
  const Refresh refreshes[] = {
      {{{0, 49}, {9999, 10048}}, false},
      {{{0, 49}, {10048, 10097}}, false},
      {{{0, 49}, {10097, 10146}}, true},
  };
  for (const auto& r : refreshes) {
    const auto before = b.league.history_ranges().size();
    EXPECT_EQ(b.run().fully_synced, r.want_fully_synced);
    const auto ranges = b.league.history_ranges();
    EXPECT_EQ(Ranges(ranges.begin() + static_cast<std::ptrdiff_t>(before), ranges.end()),
              r.want_pages);
  }
  EXPECT_EQ(b.stored_ids(), SyncBench::ids_of(history));
}

// A rescan of a gap that ends early (here a failure) is remembered: the next
// sync resumes where the rescan stopped instead of rescanning, and skips nothing.
TEST(CareerSync, GapIsRescannedOnce) {
  using Answer = ScriptedLeague::Answer;
  SyncBench b;
  auto history = testing::history_of(250);
  auto stored = range(0, 50);
  stored.merge(range(150, 170));  // old games met in champion select
  b.store_player(history, stored, false);
  b.league.set_history(kPuuid, history);
  b.league.set_override([](const testing::LoggedRequest& r) -> std::optional<Answer> {
    if (r.path.ends_with("/matches") && r.query_value("begIndex") == "100")
      return std::unexpected(std::string("[transport] LCU request failed: reset"));
    return std::nullopt;
  });
  EXPECT_TRUE(b.run().error);
  EXPECT_EQ(b.league.history_ranges(), (Ranges{{0, 49}, {70, 119}, {50, 99}, {100, 149}}));

  b.league.set_override({});
  const auto before = b.league.history_ranges().size();
  const SyncOutcome resumed = b.run();
  EXPECT_TRUE(resumed.fully_synced);
  const auto ranges = b.league.history_ranges();
  EXPECT_EQ(Ranges(ranges.begin() + static_cast<std::ptrdiff_t>(before), ranges.end()),
            (Ranges{{0, 49}, {100, 149}, {150, 199}, {200, 249}, {250, 299}}));
  EXPECT_EQ(b.stored_ids(), SyncBench::ids_of(history));
}

TEST(CareerSync, UnreadableEntriesDoNotEndTheHistory) {
  SyncBench b;
  auto history = testing::history_of(120);
  history[10] = testing::unreadable_game(history[10]["gameId"].get<std::uint64_t>());
  history[60] = testing::unreadable_game(history[60]["gameId"].get<std::uint64_t>());
  b.league.set_history(kPuuid, history);
  b.store_player(history, {}, false);

  const SyncOutcome outcome = b.run();
  EXPECT_TRUE(outcome.fully_synced);
  EXPECT_EQ(b.league.history_ranges(), (Ranges{{0, 49}, {50, 99}, {100, 149}}));
  EXPECT_EQ(b.stored_ids(), SyncBench::ids_of(history));
  EXPECT_EQ(b.stored_ids().size(), 118u);
}

// A client that stops answering or answers garbage in the middle of a sync:
// what was read stays stored, the sync is not fully synced, and the next sync
// resumes where this one stopped instead of starting over.
TEST(CareerSync, FailureMidSyncLeavesAResumableHistory) {
  using Answer = ScriptedLeague::Answer;
  struct Case {
    std::string name;
    Answer answer_at_100;
    std::string want_error;
  };
  const std::vector<Case> cases = {
      {"stalls", std::unexpected(std::string("[timeout] LCU request timed out: stalled")),
       "[timeout] LCU request timed out: stalled"},
      {"games is no list", nlohmann::json{{"games", {{"games", "nope"}}}}, "match history missing"},
      {"answer is no object", nlohmann::json::array({1, 2}), "match history missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SyncBench b;
    auto history = testing::history_of(180);
    b.league.set_history(kPuuid, history);
    b.store_player(history, {}, false);
    b.league.set_override([&](const testing::LoggedRequest& r) -> std::optional<Answer> {
      if (r.path.ends_with("/matches") && r.query_value("begIndex") == "100")
        return c.answer_at_100;
      return std::nullopt;
    });

    const SyncOutcome failed = b.run();
    EXPECT_FALSE(failed.fully_synced);
    EXPECT_EQ(failed.error, c.want_error);
    EXPECT_EQ(b.stored_ids().size(), 100u);

    b.league.set_override({});
    const auto before = b.league.history_ranges().size();
    const SyncOutcome resumed = b.run();
    EXPECT_TRUE(resumed.fully_synced);
    EXPECT_EQ(resumed.error, std::nullopt);
    auto ranges = b.league.history_ranges();
    EXPECT_EQ(Ranges(ranges.begin() + static_cast<std::ptrdiff_t>(before), ranges.end()),
              (Ranges{{0, 49}, {100, 149}, {150, 199}}));
    EXPECT_EQ(b.stored_ids(), SyncBench::ids_of(history));
  }
}

TEST(CareerSync, StoredRanksSurviveAFailedRankRequest) {
  using Answer = ScriptedLeague::Answer;
  struct Case {
    std::string name;
    bool stored_before;
    Answer ranked;
    std::string want_tier;
  };
  const std::vector<Case> cases = {
      {"fresh ranks replace stored ones", true, testing::ranked_answer("PLATINUM"), "PLATINUM"},
      {"failed request keeps stored ranks", true,
       std::unexpected(std::string("[http_status] LCU HTTP 500")), "GOLD"},
      {"error answer keeps stored ranks", true,
       nlohmann::json{{"errorCode", "RPC_ERROR"}, {"httpStatus", 500}}, "GOLD"},
      {"garbage answer keeps stored ranks", true, nlohmann::json("x"), "GOLD"},
      {"unranked answer clears them", true, nlohmann::json{{"queueMap", nlohmann::json::object()}},
       ""},
      {"failed request for a new player gives no ranks", false,
       std::unexpected(std::string("[timeout] LCU request timed out: x")), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SyncBench b;
    b.league.set_history(kPuuid, testing::history_of(3));
    if (c.stored_before) {
      auto s = career_store::summary(kPuuid);  // ranked GOLD in solo
      ASSERT_TRUE(b.store->save_career(s, false));
    }
    b.league.set_override([&](const testing::LoggedRequest& r) -> std::optional<Answer> {
      if (r.path.starts_with("/lol-ranked/")) return c.ranked;
      return std::nullopt;
    });
    EXPECT_TRUE(b.run().fully_synced);
    auto player = b.store->get_player(kPuuid);
    ASSERT_TRUE(player && *player);
    EXPECT_EQ((*player)->rank.solo.tier, c.want_tier);
  }
}

TEST(CareerSync, TaskEndsTheSyncAndTellsThePageOnEveryPath) {
  using Answer = ScriptedLeague::Answer;
  struct Case {
    std::string name;
    bool fail;
    std::string want_status;
  };
  for (const Case& c : {Case{"complete", false, "complete"}, Case{"failed", true, "error"}}) {
    SCOPED_TRACE(c.name);
    SyncBench b;
    b.league.set_history(kPuuid, testing::history_of(70));
    b.store_player({}, {}, false);
    if (c.fail) {
      b.league.set_override([](const testing::LoggedRequest& r) -> std::optional<Answer> {
        if (r.path.ends_with("/matches"))
          return std::unexpected(std::string("[transport] LCU request failed: reset"));
        return std::nullopt;
      });
    }
    auto lease = b.store->begin_sync_lease(kPuuid);
    ASSERT_TRUE(lease && *lease);
    career_sync_task(b.app.app, b.league.getter(), career_store::profile(kPuuid), kPuuid, b.store,
                     std::move(**lease));

    auto state = b.store->read_sync_state(kPuuid);
    ASSERT_TRUE(state && *state);
    EXPECT_EQ((*state)->status, c.want_status);
    EXPECT_EQ((*state)->fully_synced, !c.fail);
    EXPECT_EQ((*state)->error.has_value(), c.fail);
    auto events = b.app.shell.events_named("career://updated");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload, kPuuid);
    // The player left the running syncs: a new one may start.
    auto again = b.store->begin_sync(kPuuid);
    ASSERT_TRUE(again);
    EXPECT_TRUE(*again);
  }
}

// A clear of the career data while a sync runs (here between two pages)
// deletes the player under it: its next write fails the player's foreign key.
// The sync ends as cancelled: no failure, no "failed" line, no state written
// for the player the clear removed, and the player may be synced again.
TEST(CareerSync, ClearDuringASyncCancelsItQuietly) {
  using Answer = ScriptedLeague::Answer;
  SyncBench b;
  b.league.set_history(kPuuid, testing::history_of(120));
  b.store_player({}, {}, false);
  b.league.set_override([&](const testing::LoggedRequest& r) -> std::optional<Answer> {
    if (r.path.ends_with("/matches") && r.query_value("begIndex") == "50") {
      EXPECT_TRUE(b.store->clear());
    }
    return std::nullopt;
  });
  vorn::testing::LogCapture log;
  auto lease = b.store->begin_sync_lease(kPuuid);
  ASSERT_TRUE(lease && *lease);
  const SyncOutcome outcome = b.run();
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.error, std::nullopt);
  EXPECT_FALSE(outcome.fully_synced);
  career_sync_task(b.app.app, b.league.getter(), career_store::profile(kPuuid), kPuuid, b.store,
                   std::move(**lease));
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.find("career sync failed"), std::string::npos) << line;
  }
  EXPECT_EQ(b.store->read_sync_state(kPuuid).value(), std::nullopt);
  EXPECT_EQ(b.app.shell.events_named("career://updated").size(), 1u);
  b.league.set_override({});
  ASSERT_TRUE(b.store->save_career(career_store::summary(kPuuid), false));
  EXPECT_TRUE(b.store->begin_sync(kPuuid).value());
}

TEST(RefreshCareer, OneSyncPerPlayerAtATime) {
  SyncBench b;
  b.league.set_history(kPuuid, testing::history_of(10));
  b.store_player({}, {}, false);
  auto running = b.store->begin_sync_lease(kPuuid);
  ASSERT_TRUE(running && *running);

  EXPECT_TRUE(refresh_career(b.app.app, b.league.source(), b.store, kPuuid));
  b.app.runtime.wait_idle();  // whatever was spawned has run
  EXPECT_TRUE(b.league.log().empty());
  EXPECT_TRUE(b.app.shell.events_named("career://updated").empty());
}

// A sync task the runtime drops (here: spawned after stop) still ends the sync
// in the store instead of leaving it "syncing".
TEST(RefreshCareer, DroppedTaskEndsTheSync) {
  SyncBench b;
  b.league.set_history(kPuuid, testing::history_of(10));
  b.store_player({}, {}, true);
  b.app.runtime.stop();
  ASSERT_TRUE(refresh_career(b.app.app, b.league.source(), b.store, kPuuid));
  EXPECT_TRUE(b.league.log().empty());
  auto state = b.store->read_sync_state(kPuuid);
  ASSERT_TRUE(state && *state);
  EXPECT_EQ(**state, (career_store::SyncState{"error", true, career_store::kSyncStopped}));
  auto again = b.store->begin_sync(kPuuid);
  ASSERT_TRUE(again);
  EXPECT_TRUE(*again);
}

TEST(RefreshCareer, TrimsTheTargetAndSyncsIt) {
  SyncBench b;
  b.league.set_history(kPuuid, testing::history_of(10));
  b.store_player({}, {}, false);
  ASSERT_TRUE(
      refresh_career(b.app.app, b.league.source(), b.store, std::string("\u3000") + kPuuid + " "));
  b.app.runtime.wait_idle();
  EXPECT_EQ(b.stored_ids().size(), 10u);
  auto events = b.app.shell.events_named("career://updated");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload, kPuuid);
}

}  // namespace
}  // namespace vorn::lcu::api
