#include "app/website_storage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "db/database.h"
#include "support/files.h"
#include "support/fuse_mount.h"
#include "support/test_app.h"

namespace vorn::app {
namespace {

namespace fs = std::filesystem;

// The value WebKit's local storage holds for `key` in the database `file`.
std::string stored_value(const fs::path& file, const std::string& key) {
  auto db = db::Database::open(file, SQLITE_OPEN_READONLY);
  if (!db) return "cannot open: " + db.error();
  auto stmt = db->prepare("SELECT value FROM ItemTable WHERE key = ?1");
  if (!stmt || !stmt->bind(1, key) || !stmt->step().value_or(false)) return "";
  return stmt->column_text(0).value_or("");
}

// WebKit's local storage as a connection of WebKit's leaves it: WAL mode, the
// connection still open and the last value in the log alone.
db::Database open_storage(const fs::path& file) {
  auto db = db::Database::open(file, db::Database::kDefaultFlags).value();
  EXPECT_TRUE(
      db.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
              "CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE, value TEXT)"));
  return db;
}

std::string user_folder(const fs::path& root) {
  return (root / ("local.quor.app-" + std::to_string(::geteuid()))).string();
}

// The data folder's own where it maps shared memory; else the cache folder's,
// else a folder of this user's alone under the local root, checked for owner,
// mode and link; else none.
TEST(WebsiteStorage, WorksWhereSharedMemoryMaps) {
  testing::TempDir home;
  testing::BindfsMount fuse(home.path(), "direct_io");
  if (!fuse.mounted()) GTEST_SKIP() << fuse.why_not();
  const fs::path local = home.path() / "local";
  const fs::path remote = fuse.path() / "remote";
  const fs::path tmp = home.path() / "var-tmp";
  fs::create_directories(tmp);

  auto here = choose_website_storage(local / "data" / "webkit", local / "cache", tmp);
  ASSERT_TRUE(here) << here.error();
  EXPECT_FALSE(here->local_copy());
  EXPECT_EQ(here->working, local / "data" / "webkit");

  auto in_cache = choose_website_storage(remote / "data" / "webkit", local / "cache", tmp);
  ASSERT_TRUE(in_cache) << in_cache.error();
  EXPECT_EQ(in_cache->working, local / "cache" / "website-data");
  EXPECT_NE(in_cache->why.find("cannot map shared memory (No such device)"), std::string::npos)
      << in_cache->why;
  EXPECT_TRUE(fs::is_directory(remote / "data" / "webkit"));

  auto in_tmp = choose_website_storage(remote / "data" / "webkit", remote / "cache", tmp);
  ASSERT_TRUE(in_tmp) << in_tmp.error();
  EXPECT_EQ(in_tmp->working.parent_path(), user_folder(tmp));
  EXPECT_EQ(testing::file_mode(user_folder(tmp)), 0700u);
  auto other = choose_website_storage(remote / "other" / "webkit", remote / "cache", tmp);
  ASSERT_TRUE(other) << other.error();
  EXPECT_NE(other->working, in_tmp->working) << "two data folders share a working folder";

  struct Case {
    const char* name;
    void (*plant)(const fs::path& folder);
  };
  const Case refused[] = {
      {"open to others",
       [](const fs::path& f) {
         fs::create_directory(f);
         ::chmod(f.c_str(), 0777);
       }},
      {"a link", [](const fs::path& f) { fs::create_directory_symlink("/tmp", f); }},
      {"a file", [](const fs::path& f) { testing::write_text(f, ""); }},
  };
  for (const auto& c : refused) {
    testing::TempDir root;
    c.plant(user_folder(root.path()));
    auto none = choose_website_storage(remote / "data" / "webkit", remote / "cache", root.path());
    ASSERT_FALSE(none) << c.name;
    EXPECT_NE(none.error().find("no local folder can"), std::string::npos) << none.error();
  }
}

// In at the start: the folders and files, not a log's index. Back at
// the quit: each database whole in its one file with what was committed, though
// still open with its log; what WebKit removed goes; the working folder goes.
TEST(WebsiteStorage, CopiedInAndStoredBack) {
  testing::TempDir home;
  const fs::path kept = home.path() / "data" / "webkit";
  const WebsiteStorage storage{kept, home.path() / "work", "test"};
  const fs::path db_name = fs::path("localstorage") / "vorn_localhost_0.localstorage";
  fs::create_directories(kept / "localstorage");
  {
    auto db = open_storage(kept / db_name);
    ASSERT_TRUE(db.run("INSERT INTO ItemTable VALUES ('quor-language', 'zh-CN')"));
    db.close();
  }
  testing::write_text(kept / "localstorage" / "vorn_localhost_0.localstorage-shm", "stale");
  testing::write_text(kept / "storage" / "salt", "s");
  testing::write_text(kept / "deviceidhashsalts" / "1" / "x", "x");
  testing::write_text(storage.working / "left-by-a-crash", "old");

  ASSERT_TRUE(copy_website_data_in(storage));
  EXPECT_FALSE(fs::exists(storage.working / "localstorage" / "vorn_localhost_0.localstorage-shm"));
  EXPECT_EQ(stored_value(storage.working / db_name, "quor-language"), "zh-CN");
  EXPECT_EQ(testing::read_text(storage.working / "storage" / "salt"), "s");
  EXPECT_FALSE(fs::exists(storage.working / "left-by-a-crash"));

  {
    auto db = open_storage(storage.working / db_name);
    ASSERT_TRUE(db.run("UPDATE ItemTable SET value = 'en' WHERE key = 'quor-language'"));
    ASSERT_TRUE(fs::exists(storage.working / "localstorage" / "vorn_localhost_0.localstorage-wal"));
    fs::remove(storage.working / "storage" / "salt");
    fs::remove_all(storage.working / "deviceidhashsalts");
    testing::write_text(storage.working / "mediakeys" / "k", "k");
    ASSERT_TRUE(store_website_data_back(storage));  // WebKit's connection still open
  }
  EXPECT_EQ(stored_value(kept / db_name, "quor-language"), "en");
  EXPECT_FALSE(fs::exists(kept / "localstorage" / "vorn_localhost_0.localstorage-wal"));
  EXPECT_FALSE(fs::exists(kept / "localstorage" / "vorn_localhost_0.localstorage-shm"));
  EXPECT_FALSE(fs::exists(kept / "storage" / "salt"));
  EXPECT_FALSE(fs::exists(kept / "deviceidhashsalts"));
  EXPECT_EQ(testing::read_text(kept / "mediakeys" / "k"), "k");
  EXPECT_EQ(testing::file_mode(kept / db_name), 0600u);
  EXPECT_FALSE(fs::exists(storage.working));
}

// Where the data folder maps, nothing is copied: WebKit works in it.
TEST(WebsiteStorage, NoCopyWhereTheDataFolderIsUsed) {
  testing::TempDir home;
  const fs::path kept = home.path() / "webkit";
  testing::write_text(kept / "storage" / "salt", "s");
  const WebsiteStorage storage{kept, kept, {}};
  EXPECT_TRUE(copy_website_data_in(storage));
  EXPECT_TRUE(store_website_data_back(storage));
  EXPECT_EQ(testing::read_text(kept / "storage" / "salt"), "s");
}

}  // namespace
}  // namespace vorn::app
