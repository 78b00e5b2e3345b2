#pragma once
// Whether a folder's file system takes fcntl(2) record locks, as SQLite's
// default VFS locks its files: NFS without a reachable lock daemon (or
// mounted so that locks go to it) answers ENOLCK, and SQLite turns that into
// "database is locked" on every open.
#include <filesystem>

#include "util/result.h"

namespace vorn::platform {

// Makes a small file in `dir`, takes and gives back a write lock on it and
// removes it; the system's text when the file system refuses record locks
// (ENOLCK, EOPNOTSUPP, ENOSYS). Any other failure (the file cannot be made,
// the lock is held) says nothing about the file system and is success here.
Result<void> can_lock_records(const std::filesystem::path& dir);

}  // namespace vorn::platform
