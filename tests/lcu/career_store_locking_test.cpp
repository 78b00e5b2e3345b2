// The career database where the file system refuses record locks (NFS
// without its lock daemon): SQLite's default locks would answer "database is
// locked" to every open, so the store locks with SQLite's dot-file VFS and
// keeps the rollback journal, and several processes still share the file.
#include <cerrno>
#include <memory>
#include <vector>

#include "lcu/api/career_sync.h"
#include "lcu/career_store_fixture.h"
#include "lcu/scripted_league.h"
#include "support/fake_lcu.h"
#include "support/forked_child.h"
#include "support/record_lock_fault.h"

namespace vorn::lcu::career_store {
namespace {

namespace fs = std::filesystem;
constexpr const char* kPuuid = "p-1";

// A second process's work: its own store on the file, its own player written
// in rounds. "" when every call answered, else the first failure.
std::string write_rounds(const fs::path& dir, const std::string& puuid, int rounds) {
  auto store = CareerStore::open(dir);
  if (!store) return "open: " + store.error();
  for (int i = 0; i < rounds; ++i) {
    const auto id = static_cast<std::uint64_t>(i + 1);
    if (auto saved = (*store)->save_career(summary(puuid, {match(id, 420, true)}), false); !saved)
      return "save_career: " + saved.error();
  }
  return "";
}

TEST(CareerLocking, RecordLocksRefusedOpensWithDotFileLocks) {
  struct Case {
    std::string name;
    bool made_in_wal;  // the file made first where record locks work, in WAL mode
  };
  const Case cases[] = {{"a new file", false}, {"a file already in WAL", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vorn::testing::TempDir dir;
    const fs::path file = dir.path() / CareerStore::kFileName;
    if (c.made_in_wal) {
      auto local = CareerStore::open(dir.path()).value();
      ASSERT_TRUE(local->save_career(summary("old", {match(1, 420, true)}), false));
    }
    vorn::testing::RecordLockFault refused(ENOLCK);
    vorn::testing::LogCapture log;
    {
      auto opened = CareerStore::open(dir.path());
      ASSERT_TRUE(opened) << opened.error();
      auto store = *opened;
      EXPECT_GT(refused.refused(), 0);
      api::testing::ScriptedLeague league;
      league.set_history(kPuuid, api::testing::history_of(120));
      EXPECT_TRUE(
          api::run_history_sync(league.getter(), profile(kPuuid), kPuuid, *store).fully_synced);

      // Two more processes beside the open store, each writing its own player.
      vorn::testing::StartGate go;
      std::vector<std::unique_ptr<vorn::testing::ForkedChild>> writers;
      for (int i = 0; i < 2; ++i) {
        writers.push_back(std::make_unique<vorn::testing::ForkedChild>(
            [&dir, i] { return write_rounds(dir.path(), "w" + std::to_string(i), 20); }, &go));
        ASSERT_TRUE(writers.back()->started());
      }
      go.open();
      for (const auto& writer : writers) {
        const auto result = writer->finish();
        EXPECT_TRUE(result.exited_ok);
        EXPECT_EQ(result.text, "");
      }
    }
    std::size_t said = 0;
    for (const auto& line : log.lines())
      if (line.find("Career database") != std::string::npos &&
          line.find("the folder refuses record locks") != std::string::npos &&
          line.find("unix-dotfile") != std::string::npos)
        ++said;
    EXPECT_EQ(said, 1u) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(journal_byte(file), 1);
    EXPECT_FALSE(fs::exists(file.string() + "-wal"));

    // Across a restart: every game of the sync and of both writers is there.
    auto again = CareerStore::open(dir.path());
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ((*again)->sync_progress(kPuuid).value().match_count, 120);
    for (const char* writer : {"w0", "w1"})
      EXPECT_EQ((*again)->sync_progress(writer).value().match_count, 20) << writer;
  }
}

}  // namespace
}  // namespace vorn::lcu::career_store
