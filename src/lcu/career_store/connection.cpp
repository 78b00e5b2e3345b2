// The career database's connection: opening it with its locking and its
// journal (a damaged file kept aside for a fresh one, at the start or when an
// operation finds it), and closing it at the end.
#include <fmt/chrono.h>

#include <fmt/ranges.h>

#include <array>
#include <ctime>
#include <optional>
#include <system_error>
#include <vector>

#include "lcu/career_store/internal.h"
#include "logging/log.h"
#include "platform/network_file_system.h"
#include "platform/record_locks.h"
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

Result<db::Database> connect(const fs::path& path, const char* vfs) {
  VORN_TRY(db, db::Database::open(path, db::Database::kDefaultFlags, vfs));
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

// How SQLite locks the file: its default VFS takes fcntl record locks; where
// the file system refuses them (NFS without its lock daemon), the
// "unix-dotfile" VFS locks by making a folder beside the file, which such a
// file system does atomically. Every opener of the file (this program's
// start, vorn-invoke, a second copy) comes here, so that all lock the same way:
// locks of the two kinds do not see each other.
struct Locking {
  const char* vfs = nullptr;
  std::string why;  // why not the default
};

Locking locking_for(const fs::path& dir) {
  auto records = platform::can_lock_records(dir);
  if (records) return {};
  return {"unix-dotfile", fmt::format("the folder refuses record locks ({})", records.error())};
}

// Why the write-ahead log cannot work in `dir` with `locking`, or nothing
// when it may.
std::optional<std::string> why_no_wal(const fs::path& dir, const Locking& locking) {
  // Its readers share their index under record locks of the -shm file.
  if (locking.vfs) return fmt::format("{}: locked by SQLite's {} VFS", locking.why, locking.vfs);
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
Result<std::string> set_journal(const fs::path& path, const Locking& locking,
                                std::optional<db::Database>& conn) {
  const char* vfs = locking.vfs;
  auto why = why_no_wal(path.parent_path(), locking);
  if (!why) {
    VORN_TRY(db, connect(path, vfs));
    conn = std::move(db);
    auto switched = conn->exec_retrying_busy(kWal, kBusyWait);
    if (!switched && (conn->last_error_is_busy() || conn->damage_seen()))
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
  VORN_TRY(db, connect(path, vfs));
  conn = std::move(db);
  VORN_TRY_VOID(conn->exec_retrying_busy(kRollback, kBusyWait));
  return fmt::format("rollback journal (journal_mode=DELETE): {}", *why);
}

fs::path with_suffix(fs::path path, std::string_view suffix) {
  path += std::string(suffix);
  return path;
}

// The files SQLite keeps beside a database under its name and pairs with it
// by that name.
constexpr std::array<std::string_view, 2> kCompanions{"-wal", "-journal"};

struct KeptAside {
  fs::path path;
  std::vector<std::string_view> companions;  // those moved with it
};

// Renames the damaged file to "<name>.corrupt-<UTC time>". Its log and its
// journal go with it under the same name (SQLite pairs them by name, so the
// kept file opens with them): left beside a fresh file of the old name,
// SQLite would play their pages into it. Where one of them cannot be moved,
// everything goes back to its name and nothing is deleted: a log may hold
// committed rows that stand nowhere else. (A journal SQLite found invalid
// when it read the file, it has removed already.) The shared-memory index
// holds nothing that the log does not and is removed.
Result<KeptAside> keep_aside(const fs::path& path, const util::Clock& clock) {
  const std::time_t now = static_cast<std::time_t>(std::max<std::int64_t>(0, clock.wall_seconds()));
  const std::string base =
      fmt::format("{}.corrupt-{:%Y%m%d-%H%M%S}", path.filename().string(), fmt::gmtime(now));
  std::error_code ec;
  auto taken = [&](const fs::path& name) {
    if (fs::exists(fs::symlink_status(name, ec))) return true;
    for (std::string_view companion : kCompanions)
      if (fs::exists(fs::symlink_status(with_suffix(name, companion), ec))) return true;
    return false;
  };
  KeptAside kept{path.parent_path() / base, {}};
  for (int n = 2; taken(kept.path); ++n)
    kept.path = path.parent_path() / fmt::format("{}-{}", base, n);
  fs::rename(path, kept.path, ec);
  if (ec)
    return std::unexpected(fmt::format("cannot keep the damaged career database {} aside: {}",
                                       path.string(), util::system_error_text(ec)));
  for (std::string_view companion : kCompanions) {
    const fs::path from = with_suffix(path, companion);
    if (!fs::exists(fs::symlink_status(from, ec))) continue;
    fs::rename(from, with_suffix(kept.path, companion), ec);
    if (!ec) {
      kept.companions.push_back(companion);
      continue;
    }
    std::string why =
        fmt::format("cannot keep the damaged career database {} aside: cannot move {}: {}",
                    path.string(), from.string(), util::system_error_text(ec));
    bool back = true;
    for (std::string_view moved : kept.companions) {
      fs::rename(with_suffix(kept.path, moved), with_suffix(path, moved), ec);
      if (ec) {
        back = false;
        why += fmt::format("; {} stays as {}", with_suffix(path, moved).string(),
                           with_suffix(kept.path, moved).string());
      }
    }
    fs::rename(kept.path, path, ec);
    if (ec) {
      back = false;
      why += fmt::format("; the file stays as {}", kept.path.string());
    }
    if (back) why += "; every file is left as it was";
    return std::unexpected(why);
  }
  fs::remove(with_suffix(path, "-shm"), ec);
  return kept;
}

Result<std::string> open_and_update(const fs::path& path, const Locking& locking,
                                    std::optional<db::Database>& conn) {
  VORN_TRY(journal, set_journal(path, locking, conn));
  VORN_TRY_VOID(update_schema(*conn));
  return journal;
}

// " with its -wal and -journal", or "" when none went along.
std::string companions_text(const std::vector<std::string_view>& companions) {
  if (companions.empty()) return "";
  return fmt::format(" with its {}", fmt::join(companions, " and "));
}

std::string newer_format_text(const fs::path& path, const std::string& what) {
  return fmt::format(
      "the career database {} was written by a newer version of the program and cannot be read "
      "by this one ({}); the file is left as it is: start the newer version, or move the file "
      "away to start with an empty career",
      path.string(), what);
}

// What quick_check made of a file SQLite answered a corruption code for.
enum class Confirmed { Damaged, Whole };

// What to do with a file SQLite answered `what` for with a corruption code,
// `conn` still open on it: a newer program's file stands; a file quick_check
// calls damaged (or cannot read for damage) is kept aside; a file it calls
// whole stays where it is (`confirmed` says so) and SQLite's failure stands,
// as it does where the check cannot run for another reason. On success,
// `conn` is closed and the kept file returned. A file that stays keeps its
// log: `conn` will not move the log into it at its close.
Result<KeptAside> set_damaged_aside(const fs::path& path, const std::string& what,
                                    std::optional<db::Database>& conn, const util::Clock& clock,
                                    Confirmed& confirmed) {
  confirmed = Confirmed::Damaged;
  if (db::is_newer_format(what)) {
    conn->keep_log_at_close();
    return std::unexpected(newer_format_text(path, what));
  }
  const db::CheckResult check = db::quick_check(*conn);
  (void)conn->take_damage();
  if (check.verdict == db::Verdict::Whole) {
    confirmed = Confirmed::Whole;
    return std::unexpected(what);
  }
  conn->keep_log_at_close();
  if (check.verdict == db::Verdict::Undecided)
    return std::unexpected(fmt::format(
        "{}; the file's check could not run ({}), so it is left as it is", what, check.detail));
  // Aside before the connection closes: SQLite, seeing the file moved, then
  // leaves its log alone.
  VORN_TRY(kept, keep_aside(path, clock));
  conn.reset();
  VORN_LOG_WARN("VORN",
                "The career database {} is damaged ({}; quick_check: {}); it is kept as {}{} and "
                "a new one is made",
                path.string(), what, check.detail, kept.path.string(),
                companions_text(kept.companions));
  return kept;
}

}  // namespace

Result<std::shared_ptr<CareerStore>> CareerStore::open(const fs::path& data_dir,
                                                       const util::Clock& clock) {
  try {
    fs::path path = data_dir / kFileName;
    const Locking locking = locking_for(data_dir);
    std::optional<db::Database> conn;
    auto journal = open_and_update(path, locking, conn);
    if (!journal) {
      auto damage = conn ? conn->take_damage() : std::nullopt;
      if (!damage) return std::unexpected(journal.error());
      Confirmed confirmed;
      VORN_TRY_VOID(set_damaged_aside(path, *damage, conn, clock, confirmed));
      journal = open_and_update(path, locking, conn);
    }
    if (!journal) return std::unexpected(journal.error());
    VORN_LOG_INFO("VORN", "Career database {}: {}", path.string(), *journal);
    return std::make_shared<CareerStore>(std::move(path), std::move(*conn), clock, locking.vfs);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

bool CareerStore::replace_damaged_locked(const std::string& what) {
  if (!damaged_) {
    VORN_LOG_WARN("VORN", "The career database {} answered that it is damaged: {}",
                  db_path_.string(), what);
    damage_cause_ = what;
  }
  std::optional<db::Database> conn(std::move(db_));
  Confirmed confirmed;
  auto kept = set_damaged_aside(db_path_, what, conn, clock_, confirmed);
  if (!kept) {
    if (conn) db_ = std::move(*conn);
    if (confirmed == Confirmed::Whole) {
      // The operation's failure stands; the file is not replaced.
      VORN_LOG_WARN("VORN", "quick_check finds the career database {} whole: it stays in use",
                    db_path_.string());
      damaged_.reset();
      return false;
    }
    const std::string text = fmt::format(
        "the career database is damaged ({}) and cannot be replaced now: {}. Clearing the "
        "career data, or the next start, tries again",
        what, kept.error());
    if (damaged_ != text) VORN_LOG_WARN("VORN", "{}", text);
    damaged_ = text;
    return false;
  }
  page_totals_.clear();
  ++resets_;
  const Locking locking{vfs_, vfs_ ? "the folder refuses record locks" : ""};
  auto journal = open_and_update(db_path_, locking, conn);
  if (conn) db_ = std::move(*conn);
  if (!journal) {
    damaged_ = fmt::format(
        "the career database was damaged and is kept as {}; a new one cannot be made: {}",
        kept->path.string(), journal.error());
    VORN_LOG_WARN("VORN", "{}", *damaged_);
    return false;
  }
  damaged_.reset();
  VORN_LOG_INFO("VORN", "Career database {}: {}", db_path_.string(), *journal);
  return true;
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
