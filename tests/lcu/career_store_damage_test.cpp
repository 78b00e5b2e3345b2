// A career database SQLite calls damaged, at the start and while the program
// runs, and the files that look damaged and are not: a newer program's file,
// a file whose log cannot go along with it.
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "lcu/api/career_sync.h"
#include "lcu/career_store/internal.h"
#include "lcu/career_store_fixture.h"
#include "lcu/scripted_league.h"
#include "support/fake_lcu.h"
#include "support/files.h"
#include "support/rename_fault.h"

namespace vorn::lcu::career_store {
namespace {

namespace fs = std::filesystem;
constexpr const char* kPuuid = "p-1";
// 2023-11-14 22:13:20 UTC, the test clock's time.
constexpr const char* kKeptName = "quor-career.db.corrupt-20231114-221320";

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void overwrite(const fs::path& file, std::int64_t at, const std::string& bytes) {
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(at);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<fs::path> kept_files(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
      out.push_back(entry.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<fs::path> kept_with_log() {
  return {kKeptName, std::string(kKeptName) + "-wal"};
}

std::size_t lines_with(const vorn::testing::LogCapture& log, std::string_view needle) {
  std::size_t n = 0;
  for (const auto& line : log.lines())
    if (line.find(needle) != std::string::npos) ++n;
  return n;
}

api::SyncOutcome sync(CareerStore& store, std::size_t games) {
  api::testing::ScriptedLeague league;
  league.set_history(kPuuid, api::testing::history_of(games));
  return api::run_history_sync(league.getter(), profile(kPuuid), kPuuid, store);
}

// Overwrites the first page of every index of the games with bytes no page
// starts with, the rest of the file left whole: the file opens, its schema
// reads, and a query through an index answers SQLITE_CORRUPT.
void damage_match_indexes(const fs::path& dir) {
  auto db = raw_connection(dir);
  ASSERT_TRUE(db.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
  const auto page_size = count(db, "PRAGMA page_size");
  auto stmt = db.prepare(
                    "SELECT rootpage FROM sqlite_master WHERE type='index' AND "
                    "tbl_name='player_matches'")
                  .value();
  std::vector<std::int64_t> roots;
  while (stmt.step().value()) roots.push_back(stmt.column_i64(0).value());
  ASSERT_FALSE(roots.empty());
  for (auto root : roots)
    overwrite(dir / CareerStore::kFileName, (root - 1) * page_size,
              std::string(static_cast<std::size_t>(page_size), '\xff'));
  // A commit by another connection: the store's connection reads the file
  // anew rather than from the pages it holds.
  ASSERT_TRUE(db.exec("INSERT INTO champions VALUES (1, 'x', 0)"));
}

// A file written by a newer SQLite (here a view whose text this one cannot
// compile) is not damaged: the open fails saying a newer program wrote it,
// and the file keeps its bytes and its name.
TEST(CareerDamage, NewerProgramsFileIsLeftAsItIs) {
  vorn::testing::TempDir dir;
  { auto store = CareerStore::open(dir.path()).value(); }
  {
    auto db = raw_connection(dir.path());
    ASSERT_TRUE(db.exec("PRAGMA journal_mode=DELETE"));
    ASSERT_TRUE(
        db.exec("PRAGMA writable_schema=ON; INSERT INTO sqlite_master VALUES ('view', 'v', 'v', 0, "
                "'CREATE VIEW v AS SELECT 1 ORDER BY ORDER'); PRAGMA writable_schema=OFF;"));
  }
  const auto file = dir.path() / CareerStore::kFileName;
  const std::string before = bytes_of(file);
  util::ManualClock clock;
  auto store = CareerStore::open(dir.path(), clock);
  ASSERT_FALSE(store);
  EXPECT_NE(store.error().find("was written by a newer version of the program"), std::string::npos)
      << store.error();
  EXPECT_NE(store.error().find("syntax error"), std::string::npos) << store.error();
  EXPECT_EQ(bytes_of(file), before);
  EXPECT_TRUE(kept_files(dir.path()).empty());
}

// The log of a damaged file must go along with it or the file stays: here the
// -wal (holding committed rows that stand nowhere else) cannot be renamed.
// The file is renamed back, nothing is deleted, the open fails naming the
// -wal, and the rows read back once the file's header is whole again.
TEST(CareerDamage, FileWhoseLogCannotMoveStaysWithItsLog) {
  vorn::testing::TempDir dir;
  const auto file = dir.path() / CareerStore::kFileName;
  const fs::path wal = file.string() + "-wal";
  std::string header;
  {
    auto db = raw_connection(dir.path());
    ASSERT_TRUE(db.exec("PRAGMA journal_mode=WAL; CREATE TABLE kept (n INTEGER);"));
    ASSERT_TRUE(db.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    ASSERT_EQ(sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr),
              SQLITE_OK);
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(db.run("INSERT INTO kept VALUES (?1)", i));
    header = bytes_of(file).substr(0, 16);
  }
  ASSERT_TRUE(fs::exists(wal));
  overwrite(file, 0, std::string(16, 'x'));
  const std::string file_before = bytes_of(file);
  const std::string wal_before = bytes_of(wal);

  vorn::testing::LogCapture log;
  util::ManualClock clock;
  {
    vorn::testing::RenameFault fault("-wal", EIO);
    auto store = CareerStore::open(dir.path(), clock);
    ASSERT_FALSE(store);
    EXPECT_NE(store.error().find("cannot move " + wal.string()), std::string::npos)
        << store.error();
    EXPECT_EQ(fault.refused(), 1);
  }
  EXPECT_EQ(bytes_of(file), file_before);
  EXPECT_EQ(bytes_of(wal), wal_before);
  EXPECT_TRUE(kept_files(dir.path()).empty());
  EXPECT_FALSE(log.contains("kept as")) << ::testing::PrintToString(log.lines());

  overwrite(file, 0, header);
  auto db = raw_connection(dir.path());
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM kept"), 50);
}

// An index's pages damaged after a sync, found by the next page read while
// the store is open, or by the next start's schema update (the file opens;
// a statement through the index fails). The damage is logged once with the
// file; the file is kept aside and a fresh one takes its place at once; the
// read that met it says so; the games sync again.
TEST(CareerDamage, DamageFoundLaterIsKeptAsideAndGamesSyncAgain) {
  struct Case {
    std::string name;
    bool reopened;           // the store opened after the damage
    std::string log_needle;  // the one line that tells of the damage
    std::string read_error;  // what the first page read answers
  };
  const Case cases[] = {
      {"while running", false, "answered that it is damaged", kDamagedReplaced},
      {"at the next start", true, "is damaged (database disk image is malformed",
       "cached player not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vorn::testing::TempDir dir;
    util::ManualClock clock;
    auto store = CareerStore::open(dir.path(), clock).value();
    ASSERT_TRUE(sync(*store, 60).fully_synced);
    if (c.reopened) store.reset();
    damage_match_indexes(dir.path());
    const std::string damaged = bytes_of(dir.path() / CareerStore::kFileName);

    vorn::testing::LogCapture log;
    if (c.reopened) store = CareerStore::open(dir.path(), clock).value();
    auto page = store->query_career_page(kPuuid, 1, 20, "all", "all");
    ASSERT_FALSE(page);
    EXPECT_TRUE(page.error().starts_with(c.read_error)) << page.error();
    EXPECT_EQ(lines_with(log, c.log_needle), 1u) << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(log.contains((dir.path() / CareerStore::kFileName).string()));
    // With its log: the file was in WAL mode.
    EXPECT_EQ(kept_files(dir.path()), kept_with_log());
    // Kept as it was found: SQLite moves no log into a file thought damaged.
    if (!c.reopened) {
      EXPECT_EQ(bytes_of(dir.path() / kKeptName), damaged);
    }

    EXPECT_EQ(store->cache_status().value().matches, 0);
    ASSERT_TRUE(sync(*store, 60).fully_synced);
    EXPECT_EQ(store->query_career_page(kPuuid, 1, 20, "all", "all").value().total, 60);
    EXPECT_EQ(lines_with(log, c.log_needle), 1u);
  }
}

// Where the damaged file cannot be kept aside when the damage is found, every
// operation says what happened and what will be done, and nothing reads the
// damaged file on; the clear then keeps it aside and makes a fresh one rather
// than failing.
TEST(CareerDamage, ClearOfADamagedFileMakesAFreshOne) {
  vorn::testing::TempDir dir;
  util::ManualClock clock;
  auto store = CareerStore::open(dir.path(), clock).value();
  ASSERT_TRUE(sync(*store, 60).fully_synced);
  damage_match_indexes(dir.path());
  vorn::testing::LogCapture log;
  {
    vorn::testing::RenameFault fault(CareerStore::kFileName, EACCES);
    for (int i = 0; i < 2; ++i) {
      auto page = store->query_career_page(kPuuid, 1, 20, "all", "all");
      ASSERT_FALSE(page);
      EXPECT_NE(page.error().find("cannot be replaced now"), std::string::npos) << page.error();
      EXPECT_NE(page.error().find("Clearing the career data, or the next start, tries again"),
                std::string::npos);
    }
    auto status = store->cache_status();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), store->query_career_page(kPuuid, 1, 20, "all", "all").error());
  }
  EXPECT_EQ(lines_with(log, "answered that it is damaged"), 1u);
  EXPECT_TRUE(kept_files(dir.path()).empty());

  ASSERT_TRUE(store->clear());
  EXPECT_EQ(kept_files(dir.path()), kept_with_log());
  EXPECT_EQ(store->cache_status().value().matches, 0);
  ASSERT_TRUE(sync(*store, 60).fully_synced);
  EXPECT_EQ(store->cache_status().value().matches, 60);
}

}  // namespace
}  // namespace vorn::lcu::career_store
