#include "app/website_storage.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <set>
#include <string_view>
#include <system_error>

#include "db/database.h"
#include "platform/folders.h"
#include "platform/shared_mapping.h"
#include "util/files.h"
#include "util/private_dirs.h"
#include "util/write_atomic.h"

namespace vorn::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSnapshotSuffix = ".snapshot";

// SQLite's files beside a database: its log (WAL) or journal, which hold
// committed or half-done changes, and the log's index in shared memory, which
// SQLite builds again from the log.
bool log_or_journal(std::string_view name) {
  return name.ends_with("-wal") || name.ends_with("-journal");
}

bool log_index(std::string_view name) {
  return name.ends_with("-shm");
}

bool is_database(const fs::path& file) {
  auto bytes = util::read_file(file);
  return bytes && std::string_view(*bytes).starts_with(std::string_view("SQLite format 3\0", 16));
}

// A name for `kept` that stays the same from start to start: FNV-1a of its path.
std::string folder_key(const fs::path& kept) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const unsigned char c : fs::absolute(kept).lexically_normal().string()) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key(16, '0');
  for (auto it = key.rbegin(); it != key.rend(); ++it, hash >>= 4) *it = kHex[hash & 0xf];
  return key;
}

// <root>/local.quor.app-UID, made for this user alone, or the reason it is not
// (another account may have made the name first in a folder open to all).
Result<fs::path> own_local_folder(const fs::path& root) {
  const fs::path folder =
      root / (std::string(platform::kAppIdentifier) + "-" + std::to_string(::geteuid()));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected("cannot make " + folder.string() + ": " + util::os_error_text(errno));
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0)
    return std::unexpected(folder.string() + ": " + util::os_error_text(errno));
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    return std::unexpected(folder.string() + " is not a folder of this user's alone");
  return folder;
}

Result<void> usable(const fs::path& dir) {
  VORN_TRY_VOID(util::create_private_dirs(dir));
  if (auto mapped = platform::can_map_shared(dir); !mapped)
    return std::unexpected(dir.string() + ": " + mapped.error());
  return {};
}

// The regular files under `dir` by their paths relative to it, links not
// followed; logs' indexes and this module's own temporaries left out, and with
// `whole_databases` the logs and journals too (each database is copied whole).
Result<std::set<fs::path>> files_under(const fs::path& dir, bool whole_databases) {
  std::set<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const auto status = it->symlink_status(ec);
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (status.type() != fs::file_type::regular || log_index(name) ||
        (whole_databases && log_or_journal(name)) || name.ends_with(kSnapshotSuffix))
      continue;
    files.insert(it->path().lexically_relative(dir));
  }
  if (ec)
    return std::unexpected("cannot list " + dir.string() + ": " + util::os_error_text(ec.value()));
  return files;
}

// The committed state of the database `file` in one file's bytes, read through
// SQLite beside whatever connection WebKit holds.
Result<std::string> database_bytes(const fs::path& file) {
  const fs::path snapshot = file.string() + std::string(kSnapshotSuffix);
  std::error_code ec;
  fs::remove(snapshot, ec);
  {
    VORN_TRY(db, db::Database::open(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX));
    VORN_TRY_VOID(db.exec("PRAGMA busy_timeout = 2000"));
    if (auto copied = db.run("VACUUM INTO ?1", snapshot.string()); !copied)
      return std::unexpected("cannot copy " + file.string() + ": " + copied.error());
  }
  auto bytes = util::read_file(snapshot);
  fs::remove(snapshot, ec);
  return bytes;
}

}  // namespace

Result<WebsiteStorage> choose_website_storage(const fs::path& kept, const fs::path& cache_dir,
                                              const fs::path& local_root) {
  VORN_TRY_VOID(util::create_private_dirs(kept));
  auto mapped = platform::can_map_shared(kept);
  if (mapped) return WebsiteStorage{kept, kept, {}};
  const std::string why = kept.string() + " cannot map shared memory (" + mapped.error() + ")";
  const fs::path in_cache = cache_dir / "website-data";
  auto cache_maps = usable(in_cache);
  if (cache_maps) return WebsiteStorage{kept, in_cache, why};
  std::string tried = cache_maps.error();
  auto own = own_local_folder(local_root);
  if (!own)
    return std::unexpected(why + ", and no local folder can: " + tried + "; " + own.error());
  const fs::path local = *own / folder_key(kept);
  auto local_maps = usable(local);
  if (local_maps) return WebsiteStorage{kept, local, why};
  tried += "; " + local_maps.error();
  return std::unexpected(why + ", and no local folder can: " + tried);
}

Result<void> copy_website_data_in(const WebsiteStorage& storage) {
  if (!storage.local_copy()) return {};
  std::error_code ec;
  fs::remove_all(storage.working, ec);  // the program's own folder, from an earlier run
  if (ec)
    return std::unexpected("cannot empty " + storage.working.string() + ": " +
                           util::os_error_text(ec.value()));
  VORN_TRY_VOID(util::create_private_dirs(storage.working));
  VORN_TRY(files, files_under(storage.kept, false));
  for (const auto& rel : files) {
    VORN_TRY(bytes, util::read_file(storage.kept / rel));
    VORN_TRY_VOID(util::write_atomic(storage.working / rel, bytes, {.mode = 0600}));
  }
  return {};
}

Result<void> store_website_data_back(const WebsiteStorage& storage) {
  if (!storage.local_copy()) return {};
  VORN_TRY(files, files_under(storage.working, true));
  for (const auto& rel : files) {
    const fs::path from = storage.working / rel;
    VORN_TRY(bytes, is_database(from) ? database_bytes(from) : util::read_file(from));
    VORN_TRY_VOID(util::write_atomic(storage.kept / rel, bytes, {.mode = 0600}));
  }
  // Every file is in place: what the working folder no longer holds goes, the
  // companions of the databases above with it, and then the working folder.
  std::error_code ec;
  std::set<fs::path> stale;
  for (fs::recursive_directory_iterator it(storage.kept, ec), end; !ec && it != end;
       it.increment(ec)) {
    const auto rel = it->path().lexically_relative(storage.kept);
    const auto type = it->symlink_status(ec).type();
    if (ec) break;
    if (type == fs::file_type::directory) {
      if (!fs::is_directory(fs::symlink_status(storage.working / rel))) {
        stale.insert(it->path());
        it.disable_recursion_pending();
      }
    } else if (!files.contains(rel)) {
      stale.insert(it->path());
    }
  }
  if (ec)
    return std::unexpected("cannot list " + storage.kept.string() + ": " +
                           util::os_error_text(ec.value()));
  for (const auto& path : stale) {
    fs::remove_all(path, ec);
    if (ec)
      return std::unexpected("cannot remove " + path.string() + ": " +
                             util::os_error_text(ec.value()));
  }
  fs::remove_all(storage.working, ec);
  if (ec)
    return std::unexpected("stored, but cannot remove " + storage.working.string() + ": " +
                           util::os_error_text(ec.value()));
  return {};
}

}  // namespace vorn::app
