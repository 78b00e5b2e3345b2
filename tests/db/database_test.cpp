#include "db/database.h"

#include <gtest/gtest.h>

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
    auto tx = Transaction::begin(*db).value();
    ASSERT_TRUE(db->run("INSERT INTO t VALUES (?1, ?2)", "a", 1));
    EXPECT_TRUE(db->in_transaction());
  }  // left by a failure path
  EXPECT_FALSE(db->in_transaction());
  EXPECT_EQ(rows(), 0);
  {
    auto tx = Transaction::begin(*db).value();
    ASSERT_TRUE(db->run("INSERT INTO t VALUES (?1, ?2)", "a", 1));
    auto failed = db->run("INSERT INTO t VALUES (?1, NULL)", "b");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "NOT NULL constraint failed: t.v");
  }
  EXPECT_FALSE(db->in_transaction());
  EXPECT_EQ(rows(), 0);
  {
    auto tx = Transaction::begin(*db).value();
    ASSERT_TRUE(db->run("INSERT INTO t VALUES (?1, ?2)", "a", 1));
    ASSERT_TRUE(tx.commit());
  }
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

}  // namespace
}  // namespace vorn::db
