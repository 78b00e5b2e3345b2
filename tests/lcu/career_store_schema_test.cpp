#include <fstream>
#include <memory>
#include <vector>

#include "lcu/career_store/internal.h"
#include "lcu/career_store_fixture.h"
#include "support/fake_lcu.h"
#include "support/forked_child.h"

namespace vorn::lcu::career_store {

Result<void> CareerStoreTestAccess::throw_under_db_lock(CareerStore& store) {
  return store.with_db([](db::Database&) -> Result<void> { throw std::runtime_error("fault"); });
}

namespace {

// The tables of an earlier version: player_matches without the later columns.
constexpr const char* kOldSchema = R"sql(
CREATE TABLE players (puuid TEXT PRIMARY KEY, game_name TEXT NOT NULL, tag_line TEXT NOT NULL,
  display_name TEXT NOT NULL, summoner_level INTEGER NOT NULL, profile_icon_id INTEGER NOT NULL,
  xp_since_last_level INTEGER NOT NULL, xp_until_next_level INTEGER NOT NULL,
  rank_json TEXT NOT NULL, is_current INTEGER NOT NULL DEFAULT 0, updated_at INTEGER NOT NULL);
CREATE TABLE player_matches (puuid TEXT NOT NULL, game_id INTEGER NOT NULL,
  queue_id INTEGER NOT NULL, queue_key TEXT NOT NULL, game_creation INTEGER NOT NULL,
  game_duration INTEGER NOT NULL, win INTEGER NOT NULL, remake INTEGER NOT NULL,
  champion_id INTEGER NOT NULL, kills INTEGER NOT NULL, deaths INTEGER NOT NULL,
  assists INTEGER NOT NULL, cs INTEGER NOT NULL, spell1_id INTEGER NOT NULL,
  spell2_id INTEGER NOT NULL, item_ids_json TEXT NOT NULL %s,
  PRIMARY KEY (puuid, game_id), FOREIGN KEY (puuid) REFERENCES players(puuid) ON DELETE CASCADE);
CREATE TABLE match_details (game_id INTEGER PRIMARY KEY, detail_json TEXT NOT NULL, updated_at INTEGER NOT NULL);
CREATE TABLE sync_state (puuid TEXT PRIMARY KEY, status TEXT NOT NULL DEFAULT 'idle',
  fully_synced INTEGER NOT NULL DEFAULT 0, last_synced_at INTEGER, error TEXT,
  FOREIGN KEY (puuid) REFERENCES players(puuid) ON DELETE CASCADE);
INSERT INTO players VALUES ('p', 'Ann', 'EUW', 'Ann#EUW', 1, 2, 3, 4, '{}', 1, 5);
INSERT INTO sync_state VALUES ('p', 'complete', 1, 9, NULL);
INSERT INTO match_details VALUES (1, '{}', 1);
)sql";

void build_old(const std::filesystem::path& dir, const std::string& extra_columns,
               const std::string& rows) {
  auto db = raw_connection(dir);
  char buf[8192];
  std::snprintf(buf, sizeof buf, kOldSchema, extra_columns.c_str());
  ASSERT_TRUE(db.exec(buf));
  ASSERT_TRUE(db.exec(rows.c_str()));
}

bool has_column(db::Database& db, MatchColumn c) {
  return column_exists(db, c).value();
}

TEST(CareerSchema, NewFileHasEveryTableAndIndex) {
  vorn::testing::TempDir dir;
  auto store = CareerStore::open(dir.path());
  ASSERT_TRUE(store) << store.error();
  EXPECT_EQ((*store)->db_path(), dir.path() / "quor-career.db");
  auto db = raw_connection(dir.path());
  EXPECT_EQ(
      count(db,
            "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name IN ('players',"
            "'player_matches','match_details','champions','items','summoner_spells','sync_state')"),
      7);
  EXPECT_EQ(
      count(db,
            "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name IN "
            "('idx_players_display_name','idx_player_matches_history','idx_player_matches_queue')"),
      3);
  for (auto c : {MatchColumn::AugmentIdsJson, MatchColumn::PerformanceScore, MatchColumn::Award,
                 MatchColumn::AwardChecked})
    EXPECT_TRUE(has_column(db, c)) << column_name(c);
  auto mode = db.prepare("PRAGMA journal_mode");
  ASSERT_TRUE(mode && mode->step().value());
  EXPECT_EQ(mode->column_text(0).value(), "wal");
}

TEST(CareerSchema, UpgradesOldDatabases) {
  struct Case {
    std::string name;
    std::string extra_columns;
    std::int64_t want_fully_synced;
    std::int64_t want_details;
  };
  const Case cases[] = {
      {"lacks all four columns", "", 0, 0},
      {"lacks award columns only",
       ", augment_ids_json TEXT NOT NULL DEFAULT '[]', performance_score REAL NOT NULL DEFAULT 0",
       1, 1},
  };
  for (const auto& c : cases) {
    vorn::testing::TempDir dir;
    build_old(dir.path(), c.extra_columns,
              "INSERT INTO player_matches(puuid,game_id,queue_id,queue_key,game_creation,"
              "game_duration,win,remake,champion_id,kills,deaths,assists,cs,spell1_id,spell2_id,"
              "item_ids_json) VALUES ('p',1,2400,'other',1,1,1,0,1,1,1,1,1,1,1,'[]'),"
              "('p',2,1700,'arena',1,1,1,0,1,1,1,1,1,1,1,'[]')");
    auto store = CareerStore::open(dir.path());
    ASSERT_TRUE(store) << c.name << ": " << store.error();
    auto db = raw_connection(dir.path());
    EXPECT_EQ(count(db,
                    "SELECT COUNT(*) FROM player_matches WHERE augment_ids_json='[]' AND "
                    "performance_score=0 AND award IS NULL AND award_checked=0"),
              2)
        << c.name;
    EXPECT_EQ(count(db, "SELECT fully_synced FROM sync_state"), c.want_fully_synced) << c.name;
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sync_state WHERE resume_offset=0"), 1) << c.name;
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM match_details"), c.want_details) << c.name;
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM player_matches WHERE game_id=1 AND queue_key='aram'"),
              1);
    EXPECT_EQ(
        count(db, "SELECT COUNT(*) FROM player_matches WHERE game_id=2 AND queue_key='arena'"), 1);
  }
}

TEST(CareerSchema, FailedUpgradeStepRunsAgainWhole) {
  vorn::testing::TempDir dir;
  build_old(dir.path(), "", "");
  {
    auto db = raw_connection(dir.path());
    ASSERT_TRUE(
        db.exec("CREATE TRIGGER block BEFORE UPDATE ON sync_state BEGIN "
                "SELECT RAISE(ABORT, 'blocked'); END;"));
  }
  auto failed = CareerStore::open(dir.path());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "blocked");
  {
    auto db = raw_connection(dir.path());
    EXPECT_FALSE(has_column(db, MatchColumn::AugmentIdsJson));  // the step left nothing behind
    ASSERT_TRUE(db.exec("DROP TRIGGER block;"));
  }
  ASSERT_TRUE(CareerStore::open(dir.path()));
  auto db = raw_connection(dir.path());
  EXPECT_TRUE(has_column(db, MatchColumn::AugmentIdsJson));
  EXPECT_EQ(count(db, "SELECT fully_synced FROM sync_state"), 0);
}

TEST(CareerSchema, ReopeningChangesNothing) {
  vorn::testing::TempDir dir;
  {
    auto store = CareerStore::open(dir.path()).value();
    ASSERT_TRUE(store->save_career(summary("p", {match(1, 420, true)}), true));
    ASSERT_TRUE(store->finish_sync("p", true, std::nullopt));
  }
  auto dump = [&] {
    auto db = raw_connection(dir.path());
    auto s = db.prepare("SELECT puuid||game_id||queue_key||award_checked FROM player_matches");
    std::string out;
    while (s->step().value()) out += s->column_text(0).value();
    return out + std::to_string(count(db, "SELECT fully_synced FROM sync_state"));
  };
  auto before = dump();
  ASSERT_TRUE(CareerStore::open(dir.path()));
  ASSERT_TRUE(CareerStore::open(dir.path()));
  EXPECT_EQ(dump(), before);
}

TEST(CareerSchema, ForeignKeys) {
  vorn::testing::TempDir dir;
  auto store = CareerStore::open(dir.path()).value();
  auto orphan = store->save_matches("nobody", {match(1, 420, true)});
  ASSERT_FALSE(orphan);
  EXPECT_EQ(orphan.error(), "FOREIGN KEY constraint failed");
  auto orphan_sync = store->write_sync_state("nobody", "syncing", false, std::nullopt);
  ASSERT_FALSE(orphan_sync);
  EXPECT_EQ(orphan_sync.error(), "FOREIGN KEY constraint failed");
  ASSERT_TRUE(store->save_career(summary("p", {match(1, 420, true), match(2, 450, false)}), false));
  auto db = raw_connection(dir.path());
  ASSERT_TRUE(db.exec("DELETE FROM players WHERE puuid='p'"));
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM player_matches"), 0);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sync_state"), 0);
}

// A file SQLite calls damaged is kept aside under a name with the time, with
// its log (left beside a fresh file, SQLite would play its pages into it); the
// shared-memory index goes, and a journal SQLite found invalid it removed
// itself; a fresh file is made, the start goes on and the log names the kept
// file.
TEST(CareerSchema, DamagedFileIsKeptAsideAndANewOneMade) {
  struct Case {
    std::string name;
    std::string bytes;
    bool companions;  // a -wal, -journal and -shm beside it
    std::string error;
  };
  const Case cases[] = {
      {"not a database", std::string(4096, 'x'), false, "file is not a database"},
      {"damaged header", std::string("SQLite format 3\0", 16) + std::string(4080, '\xff'), true,
       "file is not a database"},
  };
  // 2023-11-14 22:13:20 UTC.
  const std::string kept_name = "quor-career.db.corrupt-20231114-221320";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vorn::testing::TempDir dir;
    const auto file = dir.path() / "quor-career.db";
    std::ofstream(file, std::ios::binary) << c.bytes;
    if (c.companions)
      for (const char* suffix : {"-wal", "-journal", "-shm"})
        std::ofstream(dir.path() / ("quor-career.db" + std::string(suffix))) << suffix;
    vorn::testing::LogCapture log;
    util::ManualClock clock;
    auto store = CareerStore::open(dir.path(), clock);
    ASSERT_TRUE(store) << store.error();
    EXPECT_TRUE((*store)->save_career(summary("p"), true));
    EXPECT_EQ((*store)->cache_status().value().players, 1);

    const auto kept = dir.path() / kept_name;
    std::ifstream in(kept, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes);
    EXPECT_TRUE(log.contains(kept.string())) << "log: " << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(log.contains(c.error));
    EXPECT_EQ(std::filesystem::exists(dir.path() / (kept_name + "-wal")), c.companions);
    std::ifstream wal(dir.path() / (kept_name + "-wal"));
    if (c.companions) {
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(wal), {}), "-wal");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / (kept_name + "-shm")));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "quor-career.db-journal"));
  }
}

// A second damaged file in the same second gets a name of its own.
TEST(CareerSchema, DamagedFilesKeptInOneSecondKeepApart) {
  vorn::testing::TempDir dir;
  util::ManualClock clock;
  for (int i = 0; i < 2; ++i) {
    { auto store = CareerStore::open(dir.path(), clock).value(); }
    std::ofstream(dir.path() / "quor-career.db", std::ios::binary) << std::string(4096, 'a' + i);
    ASSERT_TRUE(CareerStore::open(dir.path(), clock));
  }
  std::ifstream first(dir.path() / "quor-career.db.corrupt-20231114-221320", std::ios::binary);
  std::ifstream second(dir.path() / "quor-career.db.corrupt-20231114-221320-2", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), std::string(4096, 'a'));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(second), {}), std::string(4096, 'b'));
}

TEST(CareerSchema, MissingFolderFailsOpen) {
  vorn::testing::TempDir dir;
  auto missing_folder = CareerStore::open(dir.path() / "no" / "such");
  ASSERT_FALSE(missing_folder);
  EXPECT_EQ(missing_folder.error(), "unable to open database file (No such file or directory)");
}

// What one process of the two does, as a vorn-invoke run would: open the store
// (its set-up), then write. "" when every call answered, else the first failure.
std::string open_and_write(const std::filesystem::path& dir, const std::string& puuid) {
  auto store = CareerStore::open(dir);
  if (!store) return "open: " + store.error();
  if (auto saved = (*store)->save_career(summary(puuid, {match(1, 420, true)}), true); !saved)
    return "save_career: " + saved.error();
  if (auto finished = (*store)->finish_sync(puuid, true, std::nullopt); !finished)
    return "finish_sync: " + finished.error();
  return "";
}

// Two processes open one database at the same moment (both wait at a start gate
// that the parent then opens) and write to it, in many rounds, on a new file and on
// an old one that needs every later column. Each must wait its turn for the
// other's lock: every call answers, none with "database is locked" (nor with
// "duplicate column name" from both adding the same column).
TEST(CareerSchema, TwoProcessesOpeningAtOnceBothAnswer) {
  struct Case {
    std::string name;
    bool old_file;
  };
  const Case cases[] = {{"a new file", false}, {"an old file", true}};
  constexpr int kRounds = 40;
  for (const auto& c : cases) {
    int failed = 0, both_failed = 0;
    std::string failures;
    for (int round = 0; round < kRounds; ++round) {
      vorn::testing::TempDir dir;
      if (c.old_file) build_old(dir.path(), "", "");  // closed again: no connection is forked
      vorn::testing::StartGate go;
      std::vector<std::unique_ptr<vorn::testing::ForkedChild>> openers;
      for (int i = 0; i < 2; ++i) {
        openers.push_back(std::make_unique<vorn::testing::ForkedChild>(
            [&dir, i] { return open_and_write(dir.path(), "p" + std::to_string(i)); }, &go));
        ASSERT_TRUE(openers.back()->started());
      }
      go.open();  // both start now
      int round_failed = 0;
      for (const auto& opener : openers) {
        const auto result = opener->finish();  // the failure text, empty when all answered
        EXPECT_TRUE(result.exited_ok) << c.name;
        if (result.text.empty()) continue;
        ++round_failed;
        if (failures.size() < 400)
          failures += "\n  round " + std::to_string(round) + ": " + result.text;
      }
      failed += round_failed;
      if (round_failed == 2) ++both_failed;
      if (round_failed == 0) {
        auto db = raw_connection(dir.path());
        EXPECT_EQ(count(db,
                        "SELECT COUNT(*) FROM sync_state WHERE status='complete' AND "
                        "puuid IN ('p0','p1')"),
                  2)
            << c.name;
      }
    }
    EXPECT_EQ(failed, 0) << c.name << ": " << failed << " of " << 2 * kRounds
                         << " calls failed, both in " << both_failed << " of " << kRounds
                         << " rounds" << failures;
  }
}

TEST(CareerSchema, PoisonedConnectionFailsEveryOperation) {
  vorn::testing::TempDir dir;
  auto store = CareerStore::open(dir.path()).value();
  EXPECT_EQ(CareerStoreTestAccess::throw_under_db_lock(*store).error(), "fault");
  EXPECT_EQ(store->cache_status().error(), "career database lock poisoned");
  EXPECT_EQ(store->get_player("p").error(), "career database lock poisoned");
  EXPECT_EQ(store->clear().error(), "career database lock poisoned");
  EXPECT_EQ(store->hydrate_awards(api::MatchDetailDto{}).error(), "career database lock poisoned");
  // The sets have mutexes of their own and still work.
  EXPECT_EQ(store->claim_award_hydration({1}).value(), std::vector<std::uint64_t>{1});
}

}  // namespace
}  // namespace vorn::lcu::career_store
