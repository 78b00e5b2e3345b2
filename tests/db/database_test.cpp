#include "db/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "support/test_app.h"

namespace vorn::db {
namespace {

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Database::open(dir.path() / "t.db", Database::kDefaultFlags);
    ASSERT_TRUE(opened) << opened.error();
    db.emplace(std::move(*opened));
    ASSERT_TRUE(db->exec("CREATE TABLE t (k TEXT, v INTEGER NOT NULL)"));
  }
  std::int64_t rows() { return db->query_i64("SELECT COUNT(*) FROM t").value().value(); }

  vorn::testing::TempDir dir;
  std::optional<Database> db;
};

TEST_F(DatabaseTest, GuardRollsBackUnlessCommitted) {
  {
    auto tx = Transaction::begin_write(*db).value();
    ASSERT_TRUE(db->run("INSERT INTO t VALUES (?1, ?2)", "a", 1));
    EXPECT_TRUE(db->in_transaction());
  }  // left by a failure path
  EXPECT_FALSE(db->in_transaction());
  EXPECT_EQ(rows(), 0);
  {
    auto tx = Transaction::begin_write(*db).value();
    ASSERT_TRUE(db->run("INSERT INTO t VALUES (?1, ?2)", "a", 1));
    auto failed = db->run("INSERT INTO t VALUES (?1, NULL)", "b");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "NOT NULL constraint failed: t.v");
  }
  EXPECT_FALSE(db->in_transaction());
  EXPECT_EQ(rows(), 0);
  {
    auto tx = Transaction::begin_write(*db).value();
    ASSERT_TRUE(db->run("INSERT INTO t VALUES (?1, ?2)", "a", 1));
    ASSERT_TRUE(tx.commit());
  }
  EXPECT_EQ(rows(), 1);
}

// A transaction that writes holds the write lock from its start, so no other
// connection commits between its first read and its first write. Begun
// deferred, that write would fail at once ("database is locked") after the other
// connection's commit, busy time-out or not. Here the other connection has no
// time-out, so it is told at once rather than waiting.
TEST_F(DatabaseTest, WriteTransactionHoldsTheLockFromItsStart) {
  ASSERT_TRUE(db->exec("PRAGMA journal_mode=WAL"));
  auto other = Database::open(dir.path() / "t.db", Database::kDefaultFlags).value();
  {
    auto tx = Transaction::begin_write(*db).value();
    EXPECT_EQ(rows(), 0);
    auto meanwhile = other.run("INSERT INTO t VALUES (?1, ?2)", "other", 1);
    ASSERT_FALSE(meanwhile);
    EXPECT_EQ(meanwhile.error(), "database is locked");
    ASSERT_TRUE(db->run("INSERT INTO t VALUES (?1, ?2)", "mine", 2));
    ASSERT_TRUE(tx.commit());
  }
  EXPECT_TRUE(other.run("INSERT INTO t VALUES (?1, ?2)", "other", 1));
  EXPECT_EQ(rows(), 2);
}

// The switch to WAL reads the file's header before it takes the write lock,
// so it does not wait for another connection's lock, busy time-out or not.
// Tried again, it passes once the other connection has committed (here: as
// soon as the second try has begun, after the read of the connection's
// time-out and the first try).
TEST_F(DatabaseTest, WalSwitchIsTriedAgainWhileAnotherConnectionWrites) {
  ASSERT_TRUE(db->exec("PRAGMA busy_timeout=5000"));
  auto other = Database::open(dir.path() / "t.db", Database::kDefaultFlags).value();
  ASSERT_TRUE(
      other.exec("PRAGMA busy_timeout=5000; BEGIN IMMEDIATE; INSERT INTO t VALUES ('o', 1)"));
  EXPECT_EQ(db->exec("PRAGMA journal_mode=WAL").error(), "database is locked");

  std::atomic<int> tries{0};
  sqlite3_trace_v2(
      db->handle(), SQLITE_TRACE_STMT,
      [](unsigned, void* count, void*, void*) {
        auto& n = *static_cast<std::atomic<int>*>(count);
        n.fetch_add(1);
        n.notify_all();
        return 0;
      },
      &tries);
  std::thread committer([&] {
    for (int seen = tries.load(); seen < 3; seen = tries.load()) tries.wait(seen);
    EXPECT_TRUE(other.exec("COMMIT"));
  });
  auto switched = db->exec_retrying_busy("PRAGMA journal_mode=WAL", std::chrono::seconds(5));
  sqlite3_trace_v2(db->handle(), 0, nullptr, nullptr);
  tries.fetch_add(3);  // a committer still waiting ends too
  tries.notify_all();
  committer.join();
  ASSERT_TRUE(switched) << switched.error();
  auto mode = db->prepare("PRAGMA journal_mode").value();
  ASSERT_TRUE(mode.step().value());
  EXPECT_EQ(mode.column_text(0).value(), "wal");
  EXPECT_EQ(rows(), 1);
  // Other failures are not tried again.
  EXPECT_EQ(db->exec_retrying_busy("SELEC 1", std::chrono::seconds(5)).error(),
            "near \"SELEC\": syntax error");
}

// One try can itself wait the connection's whole busy time-out (a read while
// another connection holds the exclusive lock): the retrying call gives each
// try only what is left of its budget, and then the connection has its own
// time-out again.
TEST_F(DatabaseTest, RetryingNeverWaitsPastItsBudget) {
  struct Case {
    const char* name;
    std::chrono::milliseconds budget;
  };
  const Case cases[] = {{"no budget", std::chrono::milliseconds(0)},
                        {"a short budget", std::chrono::milliseconds(300)}};
  ASSERT_TRUE(db->exec("PRAGMA busy_timeout=20000"));
  auto other = Database::open(dir.path() / "t.db", Database::kDefaultFlags).value();
  ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE; INSERT INTO t VALUES ('o', 1)"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    auto read = db->exec_retrying_busy("SELECT COUNT(*) FROM t", c.budget);
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "database is locked");
    // Far below the time-out, far above the budget: a bound, not a speed.
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_EQ(db->query_i64("PRAGMA busy_timeout").value(), 20000);
  }
  ASSERT_TRUE(other.exec("COMMIT"));
  EXPECT_EQ(rows(), 1);
}

TEST_F(DatabaseTest, BindsAndReadsByType) {
  ASSERT_TRUE(db->run("INSERT INTO t VALUES (?1, ?2)", std::string_view(), std::int64_t{7}));
  EXPECT_EQ(db->query_i64("SELECT COUNT(*) FROM t WHERE k=''").value(), 1);  // a text, not NULL
  ASSERT_TRUE(db->run("INSERT INTO t VALUES (?1, ?2)", std::optional<std::string>(), 2.5));
  auto stmt = db->prepare("SELECT k, v FROM t ORDER BY v").value();
  ASSERT_TRUE(stmt.step().value());
  EXPECT_EQ(stmt.column_optional_text(0).value(), std::nullopt);
  EXPECT_EQ(stmt.column_text(0).error(), "Invalid column type Null at index: 0, name: k");
  EXPECT_EQ(stmt.column_i64(1).error(), "Invalid column type Real at index: 1, name: v");
  EXPECT_EQ(stmt.column_f64(1).value(), 2.5);
  ASSERT_TRUE(stmt.step().value());
  EXPECT_EQ(stmt.column_text(0).value(), "");
  EXPECT_EQ(stmt.column_f64(1).value(), 7.0);
  EXPECT_FALSE(stmt.step().value());
  EXPECT_EQ(db->prepare("SELEC 1").error(), "near \"SELEC\": syntax error");
  auto bad = db->run("INSERT INTO t VALUES (?1, ?2)", "\xc3(", 1);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "text for parameter ?1 is not valid UTF-8");
}

// A failed call to the system carries the system's reason, in English:
// "unable to open database file" or "disk I/O error" alone reads as a failing
// disk.
TEST(DatabaseErrors, SystemReasonOfAFailedCall) {
  vorn::testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "folder.db");
  struct Case {
    std::string name;
    std::filesystem::path file;
    std::string want;
  };
  const Case cases[] = {
      {"a folder that does not exist", dir.path() / "no" / "t.db",
       "unable to open database file (No such file or directory)"},
      {"a folder in the file's place", dir.path() / "folder.db",
       "unable to open database file (Is a directory)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto db = Database::open(c.file, Database::kDefaultFlags);
    auto read = db ? db->query_i64("SELECT COUNT(*) FROM sqlite_master")
                   : Result<std::optional<std::int64_t>>(std::unexpect, db.error());
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.want);
  }
}

// The connection tells a failure for a damaged file apart from every other
// failure, also after a rollback changed its last code; quick_check agrees.
TEST(DatabaseErrors, DamageIsToldByItsCode) {
  vorn::testing::TempDir dir;
  { std::ofstream(dir.path() / "bad.db", std::ios::binary) << std::string(4096, 'x'); }
  auto bad = Database::open(dir.path() / "bad.db", Database::kDefaultFlags).value();
  {
    auto tx = Transaction::begin_write(bad);
    EXPECT_FALSE(tx);
  }
  EXPECT_FALSE(bad.exec("SELECT 1 FROM sqlite_master"));
  EXPECT_EQ(bad.take_damage(), "file is not a database");
  EXPECT_EQ(bad.take_damage(), std::nullopt);
  EXPECT_EQ(quick_check(bad).verdict, Verdict::Damaged);

  auto good = Database::open(dir.path() / "good.db", Database::kDefaultFlags).value();
  ASSERT_TRUE(good.exec("CREATE TABLE t (n INTEGER NOT NULL)"));
  EXPECT_FALSE(good.exec("INSERT INTO t VALUES (NULL)"));
  EXPECT_FALSE(good.prepare("SELEC 1"));
  EXPECT_EQ(good.take_damage(), std::nullopt);
  const CheckResult check = quick_check(good);
  EXPECT_EQ(check.verdict, Verdict::Whole);
  EXPECT_EQ(check.detail, "ok");
}

TEST(DatabaseErrors, NewerFormatIsNotDamage) {
  struct Case {
    std::string text;
    bool newer;
  };
  const Case cases[] = {
      {"malformed database schema (v) - near \"ORDER\": syntax error", true},
      {"unsupported file format", true},
      {"malformed database schema (t) - invalid rootpage", false},
      {"database disk image is malformed", false},
      {"file is not a database", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_newer_format(c.text), c.newer) << c.text;
}

}  // namespace
}  // namespace vorn::db
