// Readers that take several statements read one state of the file: another
// process's commit between two of their statements is not half seen.
#include <sqlite3.h>

#include <functional>
#include <string_view>

#include "lcu/career_store_fixture.h"

namespace vorn::lcu::career_store {

std::unique_lock<std::timed_mutex> CareerStoreTestAccess::hold_db(CareerStore& store) {
  return std::unique_lock(store.conn_.mutex);
}

sqlite3* CareerStoreTestAccess::handle(CareerStore& store) {
  return store.db_.handle();
}

namespace {

// Runs `write` once, as the store's connection begins the first statement
// whose text starts with `before` (SQLite's statement trace): another
// connection commits right between the reader's statements, with no timing.
class WriteBetween {
 public:
  WriteBetween(CareerStore& store, std::string before, std::function<void()> write)
      : db_(CareerStoreTestAccess::handle(store)),
        before_(std::move(before)),
        write_(std::move(write)) {
    sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &WriteBetween::on_statement, this);
  }
  ~WriteBetween() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
  bool wrote() const { return wrote_; }

 private:
  static int on_statement(unsigned, void* self, void* stmt, void*) {
    auto& me = *static_cast<WriteBetween*>(self);
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    if (!me.wrote_ && sql && std::string_view(sql).starts_with(me.before_)) {
      me.wrote_ = true;
      me.write_();
    }
    return 0;
  }
  sqlite3* db_;
  std::string before_;
  std::function<void()> write_;
  bool wrote_ = false;
};

constexpr const char* kAnotherGame =
    "INSERT INTO player_matches(puuid,game_id,queue_id,queue_key,game_creation,game_duration,win,"
    "remake,champion_id,kills,deaths,assists,cs,spell1_id,spell2_id,item_ids_json) "
    "VALUES('a',99,420,'solo',99000,1500,1,0,1,1,1,1,1,1,1,'[]');";

TEST_F(CareerStoreTest, PageCountsAndRowsAgreeWhileAnotherProcessWrites) {
  ASSERT_TRUE(store->save_career(
      summary("a", {match(1, 420, true), match(2, 420, false), match(3, 420, true)}), true));
  auto other = raw();
  WriteBetween between(*store, "SELECT game_id,", [&] { ASSERT_TRUE(other.exec(kAnotherGame)); });
  auto page = store->query_career_page("a", 1, 10, "all", "").value();
  ASSERT_TRUE(between.wrote());
  EXPECT_EQ(page.total, 3);
  EXPECT_EQ(page.wins, 2);
  EXPECT_EQ(page.matches.size(), 3u) << "the rows of a later state than the counts";
  // The next page read sees the new game in both.
  auto next = store->query_career_page("a", 1, 10, "all", "").value();
  EXPECT_EQ(next.total, 4);
  EXPECT_EQ(next.matches.size(), 4u);
}

TEST_F(CareerStoreTest, SyncProgressReadsOneStateWhileAnotherProcessWrites) {
  ASSERT_TRUE(store->save_career(summary("a", {match(1, 420, true), match(2, 420, true)}), true));
  auto other = raw();
  WriteBetween between(*store, "SELECT COUNT(*) FROM player_matches", [&] {
    ASSERT_TRUE(other.exec(
        (std::string("BEGIN;") + kAnotherGame +
         "UPDATE sync_state SET fully_synced=1, resume_offset=1 WHERE puuid='a'; COMMIT;")
            .c_str()));
  });
  auto progress = store->sync_progress("a").value();
  ASSERT_TRUE(between.wrote());
  EXPECT_FALSE(progress.fully_synced);
  EXPECT_EQ(progress.match_count, 2);
  EXPECT_EQ(progress.resume_offset, 0);
  auto next = store->sync_progress("a").value();
  EXPECT_TRUE(next.fully_synced);
  EXPECT_EQ(next.match_count, 3);
  EXPECT_EQ(next.resume_offset, 1);
}

}  // namespace
}  // namespace vorn::lcu::career_store
