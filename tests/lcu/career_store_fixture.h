#pragma once
// A career store in its own temporary folder, plus a second raw connection to
// the same file for setting up what the store's own operations cannot write.
#include <gtest/gtest.h>

#include "db/database.h"
#include "lcu/career_store.h"
#include "support/test_app.h"
#include "util/files.h"

namespace vorn::lcu::career_store {

struct CareerStoreTestAccess {
  // Runs a failing operation under the connection mutex, as a fault would.
  static Result<void> throw_under_db_lock(CareerStore& store);
  // How many page totals the store keeps now.
  static std::size_t kept_totals(CareerStore& store);
  // Holds the connection mutex, as a running operation does.
  static std::unique_lock<std::timed_mutex> hold_db(CareerStore& store);
  // The store's own connection, for SQLite's hooks.
  static sqlite3* handle(CareerStore& store);
};

inline db::Database raw_connection(const std::filesystem::path& dir) {
  auto db = db::Database::open(dir / CareerStore::kFileName, db::Database::kDefaultFlags);
  EXPECT_TRUE(db) << db.error();
  EXPECT_TRUE(db->exec("PRAGMA busy_timeout=5000; PRAGMA foreign_keys=ON;"));
  return std::move(*db);
}

// SQLite's header byte 18 of the file: 1 for the rollback journal, 2 for the
// write-ahead log; -1 where the file cannot be read or is shorter.
inline int journal_byte(const std::filesystem::path& db) {
  auto bytes = util::read_file(db);
  return bytes && bytes->size() > 18 ? static_cast<unsigned char>((*bytes)[18]) : -1;
}

inline std::int64_t count(db::Database& db, const char* sql) {
  auto v = db.query_i64(sql);
  EXPECT_TRUE(v) << sql << ": " << (v ? "" : v.error());
  return v && *v ? **v : -1;
}

inline api::SummonerProfileDto profile(std::string puuid, std::string game_name = "Ann",
                                       std::string tag = "EUW") {
  api::SummonerProfileDto p;
  p.puuid = std::move(puuid);
  p.game_name = game_name;
  p.tag_line = tag;
  p.display_name = game_name + "#" + tag;
  p.summoner_level = 30;
  return p;
}

inline api::CareerMatchDto match(std::uint64_t game_id, std::int64_t queue_id, bool win,
                                 bool remake = false, std::int64_t creation = 0) {
  api::CareerMatchDto m;
  m.game_id = game_id;
  m.queue_id = queue_id;
  m.queue_key = queue_id == 420    ? "solo"
                : queue_id == 450  ? "aram"
                : queue_id == 1700 ? "arena"
                                   : "other";
  m.game_creation = creation ? creation : static_cast<std::int64_t>(game_id) * 1000;
  m.game_duration = 1500;
  m.win = win;
  m.remake = remake;
  m.kills = 3;
  m.deaths = 2;
  m.assists = 1;
  m.item_ids = {1, 0, 2};
  m.augment_ids = {};
  m.performance_score = 7.5;
  return m;
}

inline api::CareerSummaryDto summary(std::string puuid,
                                     std::vector<api::CareerMatchDto> matches = {},
                                     std::string game_name = "Ann") {
  api::CareerSummaryDto s;
  s.profile = profile(std::move(puuid), std::move(game_name));
  s.rank.solo.tier = "GOLD";
  s.matches = std::move(matches);
  return s;
}

class CareerStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = CareerStore::open(dir.path(), clock);
    ASSERT_TRUE(opened) << opened.error();
    store = *opened;
  }
  db::Database raw() { return raw_connection(dir.path()); }

  vorn::testing::TempDir dir;
  util::ManualClock clock;
  std::shared_ptr<CareerStore> store;
};

}  // namespace vorn::lcu::career_store
