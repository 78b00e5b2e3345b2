#pragma once
// Whole-file replacement. Each call writes its bytes to a temporary file of its
// own beside the target (".NAME.XXXXXX.tmp", created anew and never opened
// through a link), forces it to disk, renames it over the target in one step and
// then forces the folder to disk. A reader sees the old or the new whole file,
// never part of one; the target ends up a regular file and is never written in
// place.
//
// No lock, inside this process or across processes: writers of one target each
// rename a whole file of their own, and the last rename stands. A caller that
// needs an order among its own writers of a target keeps it (ConfigState's save
// lock, the image cache's lock per image). Nothing another account or a network
// file system does with locks can hold a write or fail it.
//
// Temporary files: a failed call removes its own. A writer killed between its
// write and its rename leaves one behind (one per kill), which a later write of
// the same target removes. The rule: the first write of a target NAME in each
// process (so each start clears what the last one left as it first saves), and
// again at most every kStaleSweepInterval, lists the folder once and removes
// NAME's own leftovers alone: ".NAME.XXXXXX.tmp" (six letters or digits, this
// writer's form) and ".NAME.tmp" (the form of older versions), that are regular
// files of this user untouched for kStaleTemporaryAge. Nothing else in the
// folder is looked at: another program's ".x.tmp" stays, also in a folder the
// data folder links to, and so do links, other accounts' files and the
// temporaries of other targets (each goes with its own target's next write).
// The age is far beyond any write, so that a write in flight (another copy's)
// survives a jump of the wall clock (a resume, the first time sync at boot).
// remove_stale_leftovers does the same for a target written once and read often
// (the key file).
//
// The folder's sync: where the file system does not offer it (EINVAL, EOPNOTSUPP:
// VirtualBox shared folders, several FUSE file systems) the write succeeds, and
// the first such folder of the process is reported once (util/failure_report.h).
// Any other failure of it comes after the rename: the new bytes are in place but
// may not outlive a crash. write_atomic_detailed says so with `replaced`;
// write_atomic's error text then begins with kReplacedNotSynced.
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace vorn::util {

struct WriteOptions {
  // Permission bits of the written file, set from its creation on; nullopt: 0666
  // less the umask.
  std::optional<mode_t> mode;
  // True: the file is linked into place (link(2), atomic on NFS too) instead of
  // renamed over the target, so that a target that exists, whoever wrote it, is
  // never replaced: the call then fails with `existed` and the target as it is.
  // Where the file system makes no hard links (EPERM, EOPNOTSUPP, ENOSYS: FAT,
  // VirtualBox shared folders, CIFS without unix extensions) it is renamed with
  // RENAME_NOREPLACE, and where that flag is refused too the target is created
  // with O_EXCL and written and synced in place: the one way in which a reader
  // can meet the target before it is whole.
  bool keep_existing = false;
};

inline constexpr const char* kReplacedNotSynced =
    "file replaced, but its folder could not be forced to disk: ";

// A temporary file untouched this long belongs to no write in flight: a write of
// a few megabytes takes well under a second, even on a network home, and the
// wall clock's jumps at a resume or a boot's first time sync stay well below it.
inline constexpr std::chrono::hours kStaleTemporaryAge{1};
// How long a file left by a tool killed while the program runs can stay.
inline constexpr std::chrono::minutes kStaleSweepInterval{5};

struct WriteFailure {
  std::string text;
  // The target already holds the new bytes: only the folder's sync after the
  // rename failed (the text begins with kReplacedNotSynced). False: the target is
  // as it was.
  bool replaced = false;
  // With keep_existing: the target was there already and stays as it is.
  bool existed = false;
};

std::expected<void, WriteFailure> write_atomic_detailed(const std::filesystem::path& path,
                                                        std::string_view bytes,
                                                        WriteOptions options = {});

// The same write, for callers to whom any failure is one: the failure's text.
// Thread rule for both: any thread; no call waits for another.
Result<void> write_atomic(const std::filesystem::path& path, std::string_view bytes,
                          WriteOptions options = {});

// The sweep a write of `path` makes (see above), without a write, when it is
// due. `mkstemp_names` adds ".NAME.XXXXXX", the form mkstemp(3) made for the key
// file in earlier versions. Best effort, any thread.
void remove_stale_leftovers(const std::filesystem::path& path, bool mkstemp_names = false);

}  // namespace vorn::util
