// The career database's connection: opening it with its journal (a damaged
// file kept aside for a fresh one), and closing it at the end.
#include <fmt/chrono.h>

#include <ctime>
#include <optional>
#include <system_error>

#include "lcu/career_store/internal.h"
#include "logging/log.h"
#include "platform/network_file_system.h"
#include "platform/shared_mapping.h"
#include "util/system_error.h"

namespace vorn::lcu::career_store {
namespace {

namespace fs = std::filesystem;

// How long a statement waits for another connection's lock (another process
// opening or writing the same file) before it answers "database is locked".
// Set first, so that every statement after it waits.
constexpr std::chrono::milliseconds kBusyWait{5000};

// The switch to WAL (once per file) cannot wait through the time-out: it is
// run again while it answers busy, for as long. The read after it is the first
// use of the log's index in shared memory: where the file system cannot map it
// (FUSE with direct_io), the switch itself succeeds and this read fails. Such
// folders are told beforehand (the switch would show the file in WAL mode to
// other openers meanwhile); the read catches what that missed.
constexpr const char* kWal = "PRAGMA journal_mode=WAL; SELECT COUNT(*) FROM sqlite_master;";
// A file already in WAL mode (made where the log works, or by an older
// version) opens here too: in exclusive locking mode SQLite keeps the log's
// index in the process's own memory, so the switch back to the rollback
// journal never maps the shared one. Normal locking comes back at the next
// transaction's end.
constexpr const char* kRollback =
    "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=DELETE; PRAGMA locking_mode=NORMAL;";

Result<db::Database> connect(const fs::path& path) {
  VORN_TRY(db, db::Database::open(path, db::Database::kDefaultFlags));
  VORN_TRY_VOID(db.exec(
      fmt::format("PRAGMA busy_timeout={}; PRAGMA foreign_keys=ON;", kBusyWait.count()).c_str()));
  return db;
}

Result<std::string> journal_mode(db::Database& db) {
  VORN_TRY(stmt, db.prepare("PRAGMA journal_mode"));
  VORN_TRY(row, stmt.step());
  if (!row) return std::string();
  return stmt.column_text(0);
}

// Why the write-ahead log cannot work in `dir`, or nothing when it may.
std::optional<std::string> why_no_wal(const fs::path& dir) {
  if (auto network = platform::network_file_system(dir))
    return fmt::format("the folder is on a network file system ({})", *network);
  if (auto mapped = platform::can_map_shared(dir); !mapped)
    return fmt::format("the folder cannot map shared memory ({})", mapped.error());
  return std::nullopt;
}

// WAL where the folder is local and the log works there; else the rollback
// journal. Two openers of one file agree: the choice depends on where the
// file lies, told without touching the file, and either way a file in the
// other mode opens. `conn` holds the connection; after a failure it is still
// open (see CareerStore::open). Returns which journal, and why, for the log.
Result<std::string> set_journal(const fs::path& path, std::optional<db::Database>& conn) {
  auto why = why_no_wal(path.parent_path());
  if (!why) {
    VORN_TRY(db, connect(path));
    conn = std::move(db);
    auto switched = conn->exec_retrying_busy(kWal, kBusyWait);
    if (!switched && (conn->last_error_is_busy() || db::is_corruption(switched.error())))
      return std::unexpected(switched.error());
    if (switched) {
      VORN_TRY(mode, journal_mode(*conn));
      if (mode == "wal") return std::string("write-ahead log (WAL)");
      why = fmt::format("the file system keeps no write-ahead log (journal mode {})", mode);
    } else {
      why = fmt::format("the write-ahead log fails here: {}", switched.error());
    }
  }
  // A fresh connection: the one whose log failed may keep state of it.
  conn.reset();
  VORN_TRY(db, connect(path));
  conn = std::move(db);
  VORN_TRY_VOID(conn->exec_retrying_busy(kRollback, kBusyWait));
  return fmt::format("rollback journal (journal_mode=DELETE): {}", *why);
}

Result<std::string> open_and_update(const fs::path& path, std::optional<db::Database>& conn) {
  VORN_TRY(journal, set_journal(path, conn));
  VORN_TRY_VOID(update_schema(*conn));
  return journal;
}

fs::path with_suffix(fs::path path, std::string_view suffix) {
  path += std::string(suffix);
  return path;
}

// Renames the damaged file to "<name>.corrupt-<UTC time>" and returns that
// name. Its log and its journal go with it under the same name (SQLite pairs
// them by name, so the kept file opens with them): left beside a fresh file of
// the old name, SQLite would play their pages into it. (A journal SQLite
// found invalid when it read the file, it has removed already.) The
// shared-memory index holds nothing that the log does not and is removed.
Result<fs::path> keep_aside(const fs::path& path, const util::Clock& clock) {
  const std::time_t now = static_cast<std::time_t>(std::max<std::int64_t>(0, clock.wall_seconds()));
  const std::string base =
      fmt::format("{}.corrupt-{:%Y%m%d-%H%M%S}", path.filename().string(), fmt::gmtime(now));
  fs::path kept = path.parent_path() / base;
  std::error_code ec;
  for (int n = 2; fs::exists(kept, ec) || fs::exists(with_suffix(kept, "-wal"), ec); ++n)
    kept = path.parent_path() / fmt::format("{}-{}", base, n);
  fs::rename(path, kept, ec);
  if (ec)
    return std::unexpected(fmt::format("cannot keep the damaged career database {} aside: {}",
                                       path.string(), util::system_error_text(ec)));
  for (std::string_view companion : {"-wal", "-journal"}) {
    const fs::path from = with_suffix(path, companion);
    if (!fs::exists(from, ec)) continue;
    fs::rename(from, with_suffix(kept, companion), ec);
    if (ec) fs::remove(from, ec);
    if (ec)
      return std::unexpected(
          fmt::format("cannot move {} aside: {}", from.string(), util::system_error_text(ec)));
  }
  fs::remove(with_suffix(path, "-shm"), ec);
  return kept;
}

}  // namespace

Result<std::shared_ptr<CareerStore>> CareerStore::open(const fs::path& data_dir,
                                                       const util::Clock& clock) {
  try {
    fs::path path = data_dir / kFileName;
    std::optional<db::Database> conn;
    auto journal = open_and_update(path, conn);
    if (!journal && db::is_corruption(journal.error())) {
      // Aside before the failed connection closes: closing it, SQLite removes
      // the -wal beside the file.
      auto kept = keep_aside(path, clock);
      conn.reset();
      if (!kept) return std::unexpected(kept.error());
      VORN_LOG_WARN("VORN",
                    "The career database {} is damaged ({}); it is kept as {} (with its -wal "
                    "and -journal files, if any) and a new one is made",
                    path.string(), journal.error(), kept->string());
      journal = open_and_update(path, conn);
    }
    if (!journal) return std::unexpected(journal.error());
    VORN_LOG_INFO("VORN", "Career database {}: {}", path.string(), *journal);
    return std::make_shared<CareerStore>(std::move(path), std::move(*conn), clock);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

void CareerStore::close(std::chrono::milliseconds wait) {
  std::unique_lock lock(conn_.mutex, std::defer_lock);
  if (!lock.try_lock_for(wait)) {
    VORN_LOG_WARN("VORN", "Career database left open at quit: an operation still runs");
    return;
  }
  db_.close();
}

}  // namespace vorn::lcu::career_store
