#include <fmt/format.h>

#include <future>
#include <thread>

#include "app/command_table.h"
#include "host/dispatcher.h"
#include "lcu/career_store_fixture.h"

namespace vorn::lcu::career_store {
namespace {

using U64s = std::vector<std::uint64_t>;

TEST_F(CareerStoreTest, FindsPlayersByNameAndCurrent) {
  EXPECT_EQ(store->find_cached_player(std::nullopt).value(), std::nullopt);
  ASSERT_TRUE(store->save_career(summary("a", {}, "Ann"), false));
  clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(store->save_career(summary("b", {}, "ann"), false));
  EXPECT_EQ(store->find_cached_player(std::nullopt).value(), std::nullopt);

  struct Case {
    std::string name;
    std::optional<std::string> want;
  };
  const Case cases[] = {{"ANN", "b"}, {"Ann#EUW", "b"}, {"ann#euw", "b"}, {"Bob", std::nullopt}};
  for (const auto& c : cases) {
    auto found = store->find_cached_player(c.name).value();
    EXPECT_EQ(found ? std::optional(found->profile.puuid) : std::nullopt, c.want) << c.name;
  }
  auto a = store->get_player("a").value();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->profile, profile("a", "Ann"));
  EXPECT_EQ(a->rank.solo.tier, "GOLD");
  EXPECT_EQ(a->updated_at, 1'700'000'000'000);
  EXPECT_EQ(store->get_player("zz").value(), std::nullopt);
}

TEST_F(CareerStoreTest, CurrentPlayerIsOnlyOne) {
  ASSERT_TRUE(store->save_career(summary("a"), true));
  ASSERT_TRUE(store->save_career(summary("b"), true));
  ASSERT_TRUE(store->save_career(summary("a"), false));
  auto db = raw();
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM players WHERE is_current=1"), 1);
  EXPECT_EQ(store->find_cached_player(std::nullopt).value()->profile.puuid, "b");
  ASSERT_TRUE(store->set_current_player("a"));
  EXPECT_EQ(store->find_cached_player(std::nullopt).value()->profile.puuid, "a");
  ASSERT_TRUE(store->set_current_player("nobody"));
  EXPECT_EQ(store->find_cached_player(std::nullopt).value(), std::nullopt);
}

TEST_F(CareerStoreTest, UnreadableRanksReadAsUnranked) {
  ASSERT_TRUE(store->save_career(summary("a"), false));
  auto db = raw();
  for (const char* rank : {"{}", "not json", "{\"solo\":1}"}) {
    auto set = db.prepare("UPDATE players SET rank_json=?1");
    ASSERT_TRUE(set->bind(1, rank) && set->run());
    auto a = store->get_player("a").value();
    ASSERT_TRUE(a) << rank;
    EXPECT_EQ(a->rank, api::RankInfoDto{}) << rank;
  }
}

TEST_F(CareerStoreTest, SyncStateAndLeases) {
  ASSERT_TRUE(store->save_career(summary("a"), false));
  EXPECT_EQ(store->read_sync_state("a").value(), (SyncState{"idle", false, std::nullopt}));
  ASSERT_TRUE(store->write_sync_state("a", "complete", true, std::nullopt));
  ASSERT_TRUE(store->save_career(summary("a"), false));  // keeps the existing row
  EXPECT_EQ(store->read_sync_state("a").value(), (SyncState{"complete", true, std::nullopt}));

  EXPECT_TRUE(store->begin_sync("a").value());
  EXPECT_FALSE(store->begin_sync("a").value());
  EXPECT_EQ(store->read_sync_state("a").value()->status, "syncing");
  ASSERT_TRUE(store->finish_sync("a", false, std::string("boom")));
  EXPECT_EQ(store->read_sync_state("a").value(), (SyncState{"error", true, "boom"}));
  EXPECT_TRUE(store->begin_sync("a").value());
  ASSERT_TRUE(store->finish_sync("a", false, std::nullopt));
  EXPECT_EQ(store->read_sync_state("a").value(), (SyncState{"complete", true, std::nullopt}));

  {
    auto lease = store->begin_sync_lease("a").value();
    ASSERT_TRUE(lease);
    EXPECT_FALSE(store->begin_sync_lease("a").value());
    auto copy = *lease;  // the sync task may hold a copy
  }  // abandoned without finish: the player is free again, and no "syncing" stays behind
  EXPECT_EQ(store->read_sync_state("a").value(), (SyncState{"error", true, kSyncStopped}));
  auto again = store->begin_sync_lease("a").value();
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->finish(true, std::nullopt));
  EXPECT_TRUE(store->begin_sync("a").value());
}

TEST_F(CareerStoreTest, FailedBeginSyncLeavesPlayerSyncable) {
  auto failed = store->begin_sync("late");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "FOREIGN KEY constraint failed");
  ASSERT_TRUE(store->save_career(summary("late"), false));
  EXPECT_TRUE(store->begin_sync("late").value());
}

TEST_F(CareerStoreTest, SyncProgress) {
  ASSERT_TRUE(store->save_career(summary("a", {match(1, 420, true), match(2, 450, false)}), false));
  auto db = raw();
  ASSERT_TRUE(db.exec("DELETE FROM sync_state"));
  auto p = store->sync_progress("a").value();
  EXPECT_FALSE(p.fully_synced);
  EXPECT_EQ(p.match_count, 2);
  ASSERT_TRUE(store->finish_sync("a", true, std::nullopt));
  EXPECT_TRUE(store->sync_progress("a").value().fully_synced);
}

TEST_F(CareerStoreTest, MatchesUpsertAndKeepAwards) {
  ASSERT_TRUE(store->save_career(summary("a", {match(1, 420, true)}), false));
  auto db = raw();
  ASSERT_TRUE(db.exec("UPDATE player_matches SET award='mvp', award_checked=1"));
  auto changed = match(1, 420, false);
  changed.kills = 15;
  ASSERT_TRUE(store->save_matches("a", {changed, match(2, 450, true)}));
  auto page = store->query_career_page("a", 1, 10, "all", "all").value();
  ASSERT_EQ(page.matches.size(), 2u);
  EXPECT_EQ(page.matches[1].kills, 15);
  EXPECT_EQ(page.matches[1].award, "mvp");
  EXPECT_EQ(count(db, "SELECT award_checked FROM player_matches WHERE game_id=1"), 1);
  EXPECT_TRUE(store->has_match("a", 2).value());
  EXPECT_FALSE(store->has_match("a", 3).value());
  EXPECT_FALSE(store->has_match("b", 1).value());

  std::vector<api::CareerMatchDto> listed{match(5, 420, true), match(1, 420, true),
                                          match(6, 420, true), match(2, 420, true)};
  EXPECT_EQ(missing_game_ids(listed, *store, "a").value(), (U64s{5, 6}));
  EXPECT_TRUE(missing_game_ids({}, *store, "a").value().empty());
}

TEST_F(CareerStoreTest, GameIdsBeyondSignedRange) {
  ASSERT_TRUE(store->save_career(summary("a", {match(1, 420, true)}), false));
  const std::uint64_t huge = 9'223'372'036'854'775'808u;
  auto saved = store->save_matches("a", {match(2, 420, true), match(huge, 420, true, false, 1)});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "game id 9223372036854775808 is out of range");
  EXPECT_FALSE(store->has_match("a", 2).value());  // the whole batch was rolled back
  EXPECT_FALSE(store->has_match("a", huge).value());
  api::MatchDetailDto detail;
  detail.game_id = huge;
  EXPECT_EQ(store->save_match_detail(detail).error(),
            "game id 9223372036854775808 is out of range");
  EXPECT_EQ(store->get_match_detail(huge).value(), std::nullopt);
  EXPECT_EQ(store->unchecked_award_games("a", {huge}).value(), U64s{huge});
  EXPECT_TRUE(store->hydrate_awards(detail));
  const std::uint64_t largest = 9'223'372'036'854'775'807u;
  ASSERT_TRUE(store->save_matches("a", {match(largest, 420, true, false, 9'000'000'000'000)}));
  EXPECT_TRUE(store->has_match("a", largest).value());
  auto page = store->query_career_page("a", 1, 5, "all", "").value();
  EXPECT_EQ(page.matches.front().game_id, largest);
}

TEST_F(CareerStoreTest, MatchDetails) {
  EXPECT_EQ(store->get_match_detail(9).value(), std::nullopt);
  api::MatchDetailDto d;
  d.game_id = 9;
  d.queue_id = 2400;
  d.queue_key = "aram";
  d.participants.resize(2);
  d.participants[0].puuid = "a";
  d.participants[0].item_ids = {1, 2};
  d.teams.push_back({100, 1, std::nullopt, 0, 2});
  d.has_augment_data = true;
  ASSERT_TRUE(store->save_match_detail(d));
  EXPECT_EQ(store->get_match_detail(9).value(), d);
  d.game_duration = 77;
  ASSERT_TRUE(store->save_match_detail(d));
  EXPECT_EQ(store->get_match_detail(9).value()->game_duration, 77);

  auto db = raw();
  ASSERT_TRUE(db.exec("UPDATE match_details SET detail_json='{\"gameId\":9}'"));
  EXPECT_EQ(store->get_match_detail(9).error(), "missing field `queueId` at line 1 column 12");
  ASSERT_TRUE(db.exec("UPDATE match_details SET detail_json=CAST(x'7bff' AS TEXT)"));
  auto bad_utf8 = store->get_match_detail(9);
  ASSERT_FALSE(bad_utf8);
  EXPECT_EQ(bad_utf8.error(), "Invalid UTF-8 text at index: 0, name: detail_json");
}

TEST_F(CareerStoreTest, InvalidUtf8FromTheClientIsAnErrorNotACrash) {
  auto s = summary("a");
  s.rank.solo.tier = "\xff";
  auto saved = store->save_career(s, false);
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().find("UTF-8"), std::string::npos) << saved.error();
  api::MatchDetailDto d;
  d.participants.resize(1);
  d.participants[0].riot_id = "\xc3";
  EXPECT_FALSE(store->save_match_detail(d));
  auto named = summary("\xff-puuid");
  EXPECT_EQ(store->save_career(named, false).error(), "text for parameter ?1 is not valid UTF-8");
  EXPECT_EQ(store->cache_status().value().players, 0);
}

// One player with a known mix of games, newest first by game id.
class CareerPageTest : public CareerStoreTest {
 protected:
  void SetUp() override {
    CareerStoreTest::SetUp();
    std::vector<api::CareerMatchDto> games;
    for (std::uint64_t id = 1; id <= 60; ++id) {
      std::int64_t queue = id % 3 == 0 ? 450 : id % 3 == 1 ? 420 : 1700;
      bool remake = id % 10 == 0;
      games.push_back(match(id, queue, id % 2 == 0, remake));
    }
    ASSERT_TRUE(store->save_career(summary("a", games), true));
    ASSERT_TRUE(store->save_career(summary("other", {match(1, 420, true)}), false));
  }
};

TEST_F(CareerPageTest, SizesAndPages) {
  struct Case {
    std::string name;
    std::uint32_t page;
    std::uint32_t size;
    std::size_t want_rows;
    std::uint32_t want_page;
    std::uint32_t want_size;
    std::uint64_t want_first;  // 0: no rows
  };
  const Case cases[] = {
      {"size 7 becomes 5", 1, 7, 5, 1, 5, 60},
      {"size 0 becomes 5", 1, 0, 5, 1, 5, 60},
      {"size 100 becomes 5", 1, 100, 5, 1, 5, 60},
      {"size 50", 1, 50, 50, 1, 50, 60},
      {"page 0 is page 1", 0, 10, 10, 1, 10, 60},
      {"second page", 2, 20, 20, 2, 20, 40},
      {"last partial page", 2, 50, 10, 2, 50, 10},
      {"past the end", 4, 20, 0, 4, 20, 0},
      // (page - 1) × 5 wraps to 4 in 32 bits; in 64 bits it is far past the end.
      {"offset beyond 32 bits", 858'993'461u, 5, 0, 858'993'461u, 5, 0},
      {"largest page", 4'294'967'295u, 50, 0, 4'294'967'295u, 50, 0},
  };
  for (const auto& c : cases) {
    auto page = store->query_career_page("a", c.page, c.size, "all", "all");
    ASSERT_TRUE(page) << c.name << ": " << page.error();
    EXPECT_EQ(page->matches.size(), c.want_rows) << c.name;
    EXPECT_EQ(page->page, c.want_page) << c.name;
    EXPECT_EQ(page->page_size, c.want_size) << c.name;
    EXPECT_EQ(page->total, 60) << c.name;
    if (c.want_first) {
      EXPECT_EQ(page->matches.front().game_id, c.want_first) << c.name;
    }
  }
}

TEST_F(CareerPageTest, Filters) {
  struct Case {
    std::string name;
    std::string queue;
    std::string result;
    std::int64_t total;
    std::int64_t wins;
    std::int64_t losses;
  };
  // 60 games: even ids won, and ids 10, 20, ... (all won) are remakes.
  const Case cases[] = {
      {"all", "all", "all", 60, 24, 30},
      {"empty queue is all", "", "", 60, 24, 30},
      {"capital queue matches nothing", "ARAM", "", 0, 0, 0},
      {"aram", "aram", "", 20, 8, 10},
      {"arena", "arena", "", 20, 8, 10},
      {"wins leave remakes out", "all", "win", 24, 24, 0},
      {"losses", "all", "loss", 30, 0, 30},
      {"remakes only", "all", "remake", 6, 0, 0},
      {"capital result is no filter", "all", "WIN", 60, 24, 30},
      {"unknown result is no filter", "all", "draw", 60, 24, 30},
      {"solo remakes", "solo", "remake", 2, 0, 0},
  };
  for (const auto& c : cases) {
    auto page = store->query_career_page("a", 1, 50, c.queue, c.result);
    ASSERT_TRUE(page) << c.name;
    EXPECT_EQ(page->total, c.total) << c.name;
    EXPECT_EQ(page->wins, c.wins) << c.name;
    EXPECT_EQ(page->losses, c.losses) << c.name;
    for (const auto& m : page->matches) {
      if (!c.queue.empty() && c.queue != "all") {
        EXPECT_EQ(m.queue_key, c.queue) << c.name;
      }
      if (c.result == "remake") {
        EXPECT_TRUE(m.remake) << c.name;
      }
      if (c.result == "win") {
        EXPECT_TRUE(m.win && !m.remake) << c.name;
      }
    }
    if (c.result == "remake") {
      EXPECT_EQ(page->kills + page->deaths + page->assists, 0) << c.name;
    }
  }
  auto all = store->query_career_page("a", 1, 5, "all", "all").value();
  EXPECT_EQ(all.kills, 54 * 3);
  EXPECT_EQ(all.deaths, 54 * 2);
  EXPECT_EQ(all.assists, 54);
}

TEST_F(CareerPageTest, ReplyShapeAndSyncFields) {
  auto db = raw();
  ASSERT_TRUE(db.exec("DELETE FROM sync_state WHERE puuid='a'"));
  auto page = store->query_career_page("a", 1, 5, "aram", "").value();
  EXPECT_EQ(page.sync_status, "idle");
  EXPECT_FALSE(page.fully_synced);
  EXPECT_EQ(page.sync_error, std::nullopt);
  EXPECT_EQ(page.cached_at, 1'700'000'000'000);
  auto json = nlohmann::ordered_json(page);
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"profile", "rank", "matches", "wins", "losses", "kills",
                                            "deaths", "assists", "total", "page", "pageSize",
                                            "cachedAt", "syncStatus", "fullySynced", "syncError"}));
  EXPECT_TRUE(json["syncError"].is_null());
  EXPECT_EQ(
      json["matches"][0].dump(),
      R"({"gameId":60,"queueId":450,"queueKey":"aram","gameCreation":60000,"gameDuration":1500,)"
      R"("win":true,"remake":true,"championId":0,"kills":3,"deaths":2,"assists":1,"cs":0,)"
      R"("spell1Id":0,"spell2Id":0,"itemIds":[1,0,2],"augmentIds":[],"performanceScore":7.5,"award":null})");
  EXPECT_EQ(store->query_career_page("nobody", 1, 5, "all", "").error(), "cached player not found");
}

TEST_F(CareerPageTest, DamagedRows) {
  auto db = raw();
  ASSERT_TRUE(
      db.exec("UPDATE player_matches SET item_ids_json='[1.5]', augment_ids_json='oops' "
              "WHERE game_id=60 AND puuid='a'"));
  auto page = store->query_career_page("a", 1, 5, "all", "").value();
  EXPECT_TRUE(page.matches[0].item_ids.empty());
  EXPECT_TRUE(page.matches[0].augment_ids.empty());
  ASSERT_TRUE(
      db.exec("UPDATE player_matches SET champion_id='many' WHERE game_id=59 AND puuid='a'"));
  auto broken = store->query_career_page("a", 1, 5, "all", "");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "Invalid column type Text at index: 7, name: champion_id");
}

TEST_F(CareerStoreTest, CacheStatusAndClear) {
  auto empty = store->cache_status().value();
  EXPECT_EQ(empty.players, 0);
  EXPECT_EQ(empty.last_synced_at, std::nullopt);
  EXPECT_GT(empty.bytes, 0u);
  ASSERT_TRUE(store->save_career(summary("a", {match(1, 420, true), match(2, 420, true)}), true));
  ASSERT_TRUE(store->finish_sync("a", true, std::nullopt));
  ASSERT_TRUE(store->upsert_champions({{1, "安妮"}}));
  ASSERT_TRUE(store->save_match_detail(api::MatchDetailDto{}));
  auto full = store->cache_status().value();
  // The write-ahead log holds what was written since its last move into the file.
  const auto file = dir.path() / CareerStore::kFileName;
  ASSERT_TRUE(std::filesystem::exists(file.string() + "-wal"));
  EXPECT_EQ(full.bytes,
            std::filesystem::file_size(file) + std::filesystem::file_size(file.string() + "-wal"));
  EXPECT_EQ(full.players, 1);
  EXPECT_EQ(full.matches, 2);
  EXPECT_EQ(full.last_synced_at, 1'700'000'000'000);
  EXPECT_EQ(nlohmann::ordered_json(full).dump(),
            fmt::format(R"({{"bytes":{},"players":1,"matches":2,"lastSyncedAt":1700000000000}})",
                        full.bytes));

  ASSERT_TRUE(store->clear());
  auto cleared = store->cache_status().value();
  EXPECT_EQ(cleared.players, 0);
  EXPECT_EQ(cleared.matches, 0);
  EXPECT_EQ(cleared.last_synced_at, std::nullopt);
  EXPECT_EQ(store->list_champions().value().size(), 1u);
  EXPECT_EQ(store->get_match_detail(0).value(), std::nullopt);
}

// The vacuum of a clear writes the file anew into the write-ahead log; the
// size shown is of the file and its log, and must drop after a clear.
TEST_F(CareerStoreTest, SizeShownDropsAfterAClear) {
  std::vector<api::CareerMatchDto> matches;
  for (std::uint64_t id = 1; id <= 400; ++id) matches.push_back(match(id, 420, id % 2 == 0));
  ASSERT_TRUE(store->save_career(summary("a", matches), true));
  auto db = raw();
  ASSERT_TRUE(db.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
  const auto before = store->cache_status().value().bytes;
  ASSERT_TRUE(store->clear());
  const auto after = store->cache_status().value();
  EXPECT_EQ(after.matches, 0);
  EXPECT_LT(after.bytes, before);
}

TEST_F(CareerStoreTest, FailedClearRollsBackAndLaterWritesWork) {
  ASSERT_TRUE(store->save_career(summary("a", {match(1, 420, true)}), true));
  auto db = raw();
  ASSERT_TRUE(
      db.exec("CREATE TRIGGER block BEFORE DELETE ON players BEGIN "
              "SELECT RAISE(ABORT, 'blocked'); END;"));
  auto failed = store->clear();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "blocked");
  // Not stuck inside the failed transaction: the next write commits, and the
  // deletes that ran before the failure were undone.
  ASSERT_TRUE(store->save_career(summary("b"), false));
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM players"), 2);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM player_matches"), 1);
  ASSERT_TRUE(db.exec("DROP TRIGGER block"));
  ASSERT_TRUE(store->clear());
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM players"), 0);
}

TEST_F(CareerStoreTest, Catalogues) {
  EXPECT_TRUE(store->list_champions().value().empty());
  EXPECT_TRUE(store->list_catalog_rows(Catalog::Items).value().empty());
  ASSERT_TRUE(store->upsert_champions({{2, "b"}, {1, "a"}, {3, "B"}}));
  ASSERT_TRUE(store->upsert_champions({{2, "c"}}));
  ASSERT_TRUE(store->upsert_champions({}));
  EXPECT_EQ(store->list_champions().value(),
            (std::vector<ChampionRow>{{3, "B"}, {1, "a"}, {2, "c"}}));
  ASSERT_TRUE(store->upsert_catalog_rows(Catalog::Items, {{3006, "鞋", "u1"}, {1001, "靴", "u2"}}));
  ASSERT_TRUE(store->upsert_catalog_rows(Catalog::SummonerSpells, {{4, "闪现", "s4"}}));
  EXPECT_EQ(store->list_catalog_rows(Catalog::Items).value().size(), 2u);
  EXPECT_EQ(store->list_catalog_rows(Catalog::SummonerSpells).value(),
            (std::vector<CatalogRow>{{4, "闪现", "s4"}}));
  auto db = raw();
  ASSERT_TRUE(db.exec("INSERT INTO items VALUES (7, x'41', 'u', 0)"));
  auto broken = store->list_catalog_rows(Catalog::Items);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "Invalid column type Blob at index: 1, name: zh_name");
}

api::MatchParticipantDto participant(std::string puuid, bool win, double score) {
  api::MatchParticipantDto p;
  p.puuid = std::move(puuid);
  p.win = win;
  p.performance_score = score;
  return p;
}

class AwardTest : public CareerStoreTest {
 protected:
  void SetUp() override {
    CareerStoreTest::SetUp();
    for (const char* who : {"w", "l", "x"})
      ASSERT_TRUE(store->save_career(summary(who, {match(1, 420, true)}), false));
  }
  std::string awards() {
    auto db = raw();
    auto s = db.prepare(
        "SELECT puuid||':'||COALESCE(award,'-')||award_checked FROM player_matches ORDER BY puuid");
    std::string out;
    while (s->step().value()) out += s->column_text(0).value() + " ";
    return out;
  }
  api::MatchDetailDto detail(std::int64_t seconds = 1500) {
    api::MatchDetailDto d;
    d.game_id = 1;
    d.game_duration = seconds;
    d.participants = {participant("w", true, 9), participant("l", false, 8),
                      participant("x", true, 5)};
    return d;
  }
};

TEST_F(AwardTest, WritesMvpAndSvp) {
  struct Case {
    std::string name;
    std::function<void(api::MatchDetailDto&, db::Database&)> setup;
    std::string want;
  };
  const Case cases[] = {
      {"mvp and svp", [](auto&, auto&) {}, "l:svp1 w:mvp1 x:-1 "},
      {"short game", [](auto& d, auto&) { d.game_duration = 299; }, "l:-1 w:-1 x:-1 "},
      {"remake stored by one player",
       [](auto&, auto& db) { db.exec("UPDATE player_matches SET remake=1 WHERE puuid='x'"); },
       "l:-1 w:-1 x:-1 "},
      {"mvp without puuid", [](auto& d, auto&) { d.participants[0].puuid.clear(); },
       "l:svp1 w:-1 x:-1 "},
      {"all zero scores",
       [](auto& d, auto&) {
         for (auto& p : d.participants) p.performance_score = 0;
       },
       "l:-1 w:-1 x:-1 "},
  };
  for (const auto& c : cases) {
    auto db = raw();
    ASSERT_TRUE(db.exec("UPDATE player_matches SET award='svp', award_checked=0, remake=0"));
    auto d = detail();
    c.setup(d, db);
    ASSERT_TRUE(store->hydrate_awards(d)) << c.name;
    EXPECT_EQ(awards(), c.want) << c.name;
  }
  api::MatchDetailDto unknown;
  unknown.game_id = 777;
  EXPECT_TRUE(store->hydrate_awards(unknown));
}

TEST_F(AwardTest, FailureRollsBackTheGame) {
  auto db = raw();
  ASSERT_TRUE(
      db.exec("CREATE TRIGGER block BEFORE UPDATE OF award ON player_matches "
              "WHEN NEW.award IS NOT NULL BEGIN SELECT RAISE(ABORT, 'blocked'); END;"));
  auto failed = store->hydrate_awards(detail());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "blocked");
  EXPECT_EQ(awards(), "l:-0 w:-0 x:-0 ");
  EXPECT_EQ(store->unchecked_award_games("w", {1, 2}).value(), (U64s{1, 2}));
  ASSERT_TRUE(db.exec("DROP TRIGGER block"));
  ASSERT_TRUE(store->hydrate_awards(detail()));
  EXPECT_EQ(store->unchecked_award_games("w", {1, 2}).value(), (U64s{2}));
}

TEST_F(CareerStoreTest, Claims) {
  EXPECT_EQ(store->claim_award_hydration({5, 6, 5}).value(), (U64s{5, 6}));
  EXPECT_EQ(store->claim_award_hydration({6, 7}).value(), (U64s{7}));
  store->release_award_hydration(6);
  EXPECT_EQ(store->claim_award_hydration({6, 7}).value(), (U64s{6}));

  std::set<std::uint64_t> set{8};
  EXPECT_EQ(claim_new_ids({7, 8, 7}, set), (U64s{7}));
  EXPECT_EQ(set, (std::set<std::uint64_t>{7, 8}));

  {
    auto claim = store->claim_awards({20, 21, 5}).value();
    EXPECT_EQ(claim.ids(), (U64s{20, 21}));
    claim.release(20);
    EXPECT_EQ(store->claim_award_hydration({20}).value(), (U64s{20}));
    auto copy = claim;
    // A task that fails part-way drops its claim without releasing.
  }
  EXPECT_EQ(store->claim_award_hydration({21}).value(), (U64s{21}));
}

TEST_F(CareerStoreTest, ClaimsFromManyThreadsFillEachGameOnce) {
  U64s ids;
  for (std::uint64_t i = 0; i < 200; ++i) ids.push_back(i);
  std::vector<std::future<U64s>> claims;
  for (int t = 0; t < 4; ++t)
    claims.push_back(
        std::async(std::launch::async, [&] { return store->claim_award_hydration(ids).value(); }));
  std::size_t total = 0;
  for (auto& f : claims) total += f.get().size();
  EXPECT_EQ(total, ids.size());
}

class CareerCommandsTest : public ::testing::Test {
 protected:
  host::Reply call(const std::string& cmd) {
    std::promise<host::Reply> promise;
    auto future = promise.get_future();
    bool handled = host::invoke_handler(
        t.app, table, host::Call{cmd, nlohmann::json::object(), "main", [&](host::Reply r) {
                                   promise.set_value(std::move(r));
                                 }});
    EXPECT_TRUE(handled) << cmd;
    return future.get();
  }
  vorn::testing::TestApp t;
  host::CommandTable table = app::build_command_table();
};

TEST_F(CareerCommandsTest, StatusAndClearOnARealFile) {
  EXPECT_EQ(
      call("get_career_cache_status").error(),
      "state not managed for field `store` on command `get_career_cache_status`. You must call "
      "`.manage()` before using this command");
  std::filesystem::create_directories(t.app.data_dir());
  auto store = CareerStore::open(t.app.data_dir(), t.clock).value();
  t.states.manage(store);
  ASSERT_TRUE(store->save_career(summary("a", {match(1, 420, true)}), true));
  auto status = nlohmann::json::parse(call("get_career_cache_status").value());
  EXPECT_EQ(status["players"], 1);
  EXPECT_EQ(status["matches"], 1);
  EXPECT_TRUE(status["lastSyncedAt"].is_null());
  EXPECT_EQ(call("clear_career_cache").value(), "null");
  EXPECT_EQ(nlohmann::json::parse(call("get_career_cache_status").value())["players"], 0);
}

// Both wait for the connection and for SQLite (a vacuum, another process's
// lock): they reply from another thread, and the calling one (the UI thread)
// goes on at once. The holder lets go when the call has returned, or after 10 s
// (so that a command run on the calling thread ends the test instead of
// hanging it).
TEST_F(CareerCommandsTest, CacheCommandsLeaveTheCallingThreadWhileTheDatabaseIsBusy) {
  struct Case {
    std::string command;
    std::string want;  // the reply's text, or "" for any object with players 0
  };
  const Case cases[] = {{"get_career_cache_status", ""}, {"clear_career_cache", "null"}};
  std::filesystem::create_directories(t.app.data_dir());
  auto store = CareerStore::open(t.app.data_dir(), t.clock).value();
  t.states.manage(store);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    std::promise<void> held, let_go;
    std::thread holder([&] {
      auto lock = CareerStoreTestAccess::hold_db(*store);
      held.set_value();
      let_go.get_future().wait_for(std::chrono::seconds(10));
    });
    held.get_future().wait();
    std::promise<host::Reply> replied;
    auto reply = replied.get_future();
    host::invoke_handler(t.app, table,
                         host::Call{c.command, nlohmann::json::object(), "main",
                                    [&](host::Reply r) { replied.set_value(std::move(r)); }});
    const bool replied_on_return =
        reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    let_go.set_value();
    holder.join();
    EXPECT_FALSE(replied_on_return) << "ran on the calling thread, waiting there for the database";
    const auto got = reply.get();
    ASSERT_TRUE(got) << got.error();
    if (c.want.empty())
      EXPECT_EQ(nlohmann::json::parse(*got)["players"], 0);
    else
      EXPECT_EQ(*got, c.want);
  }
}

}  // namespace
}  // namespace vorn::lcu::career_store
