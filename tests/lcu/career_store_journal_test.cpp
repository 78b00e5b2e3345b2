// The career database's journal on the homes people have: the write-ahead log
// where it works, the rollback journal where it cannot (a FUSE home whose
// files cannot be mapped, a network file system).
#include <gtest/gtest.h>

#include <fstream>

#include "lcu/api/career_sync.h"
#include "lcu/career_store_fixture.h"
#include "lcu/scripted_league.h"
#include "platform/network_file_system.h"
#include "support/fuse_mount.h"
#include "support/invoke.h"

namespace vorn::lcu::career_store {
namespace {

namespace fs = std::filesystem;
constexpr const char* kPuuid = "p-1";

TEST(CareerJournal, LocalFolderKeepsTheWriteAheadLog) {
  vorn::testing::TempDir dir;
  ASSERT_EQ(platform::network_file_system(dir.path()), std::nullopt);
  auto store = CareerStore::open(dir.path()).value();
  ASSERT_TRUE(store->save_career(summary(kPuuid, {match(1, 420, true)}), true));
  EXPECT_EQ(journal_byte(dir.path() / CareerStore::kFileName), 2);
}

// bindfs -o direct_io: the switch to WAL succeeds and the first use of the
// log's shared memory fails ("disk I/O error"). The store opens with the
// rollback journal, also on a file that is already in WAL mode (made where the
// log works), and a history sync stores its pages there; a second opener of
// the same file, while the first is open, agrees.
TEST(CareerJournal, FuseHomeWithoutSharedMemoryOpensAndSyncs) {
  struct Case {
    std::string name;
    bool made_in_wal;  // the file made first on the local folder, in WAL mode
  };
  const Case cases[] = {{"a new file", false}, {"a file already in WAL", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vorn::testing::TempDir source;
    if (c.made_in_wal) {
      auto local = CareerStore::open(source.path()).value();
      ASSERT_TRUE(local->save_career(summary(kPuuid, {match(1, 420, true)}), true));
    }
    vorn::testing::BindfsMount mount(source.path(), "direct_io");
    if (!mount.mounted()) GTEST_SKIP() << mount.why_not();
    const fs::path file = source.path() / CareerStore::kFileName;
    if (c.made_in_wal) {
      ASSERT_EQ(journal_byte(file), 2);
    }

    auto opened = CareerStore::open(mount.path());
    ASSERT_TRUE(opened) << opened.error();
    auto store = *opened;
    ASSERT_TRUE(store->save_career(summary(kPuuid), true));
    api::testing::ScriptedLeague league;
    league.set_history(kPuuid, api::testing::history_of(120));
    const auto synced = api::run_history_sync(league.getter(), profile(kPuuid), kPuuid, *store);
    EXPECT_TRUE(synced.fully_synced);
    EXPECT_EQ(synced.error, std::nullopt);
    EXPECT_EQ(store->sync_progress(kPuuid).value().match_count, 120 + (c.made_in_wal ? 1 : 0));

    auto second = CareerStore::open(mount.path());
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ((*second)->cache_status().value().matches, 120 + (c.made_in_wal ? 1 : 0));
    EXPECT_EQ(journal_byte(file), 1);
    EXPECT_FALSE(fs::exists(source.path() / "quor-career.db-wal"));
  }
}

// The whole start (vorn-invoke's set-up) on such a home: it runs, and the log
// says once which journal the database uses.
TEST(CareerJournal, StartOnAFuseHomeWithoutSharedMemory) {
  vorn::testing::TempDir source;
  vorn::testing::BindfsMount mount(source.path(), "direct_io");
  if (!mount.mounted()) GTEST_SKIP() << mount.why_not();
  auto run = vorn::testing::run_vorn_invoke(
      {"--data-dir", (mount.path() / "data").string(), "get_career_cache_status"});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  std::ifstream log(source.path() / "data" / "logs" / "quor.log");
  const std::string text((std::istreambuf_iterator<char>(log)), {});
  std::size_t said = 0;
  for (auto at = text.find("Career database"); at != std::string::npos;
       at = text.find("Career database", at + 1))
    ++said;
  EXPECT_EQ(said, 1u) << text;
  EXPECT_NE(text.find("rollback journal (journal_mode=DELETE): the folder cannot map shared "
                      "memory (No such device)"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace vorn::lcu::career_store
